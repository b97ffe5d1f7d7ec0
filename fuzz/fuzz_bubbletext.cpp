// Bubble texts: any bytes wrap into lines that give the text back, of at most 23 columns for valid
// UTF-8 (20, one more where a wide character starts at the 20th, and a closing mark that hangs past
// them), and draw into a bubble's text area without touching anything outside the image.
#include <cstddef>
#include <cstdint>
#include <string>

#include "library/client/chat/BubbleFrameWnd.h"
#include "library/common/TextEncoding.h"
#include "library/common/TextHelpers.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 4096) return 0;
    const std::string text(reinterpret_cast<const char*>(data), size);
    if (text.find('\n') == std::string::npos) {
        const std::string wrapped = tavlin::BubbleFrameWnd::WrapText(20, text);
        std::string joined;
        for (size_t start = 0;;) {
            const size_t end = wrapped.find('\n', start);
            const std::string line = wrapped.substr(start, end == std::string::npos ? std::string::npos : end - start);
            if (tavlin::IsValidUtf8(text) && tavlin::CountTextBytes(line) > 23) __builtin_trap();
            joined += line;
            if (end == std::string::npos) break;
            start = end + 1;
        }
        if (joined != text) __builtin_trap();
    }
    gdi::Image image;
    if (!image.Create(160, 69, 32)) return 0;
    tavlin::BubbleFrameWnd::DrawText(image, win::RECT{15, 20, 141, 52}, text, 0x000000);
    return 0;
}
