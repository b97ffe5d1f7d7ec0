// Markup from the service and from server notices: the tokenizer and the layout must take anything.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/web/HtmlLayout.h"
#include "platform/web/HtmlTokenizer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    // The first byte picks the width, so that wrapping is reached at many widths.
    const int32_t width = 1 + data[0] * 4;
    const std::string_view html(reinterpret_cast<const char*>(data + 1), size - 1);
    const web::PageLayout page =
        web::LayOutHtml(web::TokenizeHtml(html), width, [](const std::string& text, const web::TextStyle& style) {
            return web::TextExtent{static_cast<int32_t>(text.size()) * (style.sizePx / 2 + 1), style.sizePx, 2};
        });
    return page.runs.size() > web::kMaxLayoutRuns ? 1 : 0;
}
