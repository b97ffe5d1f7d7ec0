/*
 * Renders queued texts to bitmaps through one hidden dialog and page view. AddRequest appends to
 * the queue, and RenderFront sizes both windows and loads the markup of the front request. The
 * view reports back to OnDocumentComplete, which paints the page into an image, removes the
 * request, hands the image over and starts the next. The front entry stays queued while its page
 * loads, because GetHtmlImage reads the size from it.
 */
#include "library/client/ui/HtmlImageAchiever.h"

#include <mutex>

#include <boost/format.hpp>

#include "library/client/ui/HtmlDlg.h"
#include "library/client/ui/HtmlView.h"
#include "library/client/ui/WndMethod.h"
#include "library/common/Helper.h"
#include "library/common/Logger.h"
#include "platform/ui/DialogTemplate.h"
#include "platform/web/HtmlEscape.h"
#include "platform/win/Constants.h"

namespace tavlin {

namespace {

// Takes the glow colour, text colour, width and escaped text, in that order. RenderFront cuts off
// the six characters of the leading "about:".
constexpr const char* kSnippet =
    "about:<table style=\"FILTER: glow(color=#%08x direction=6)\"><span style=\"color:#%08x; "
    "font-family:'宋体';font-size:14px; font-weight:bolder;width:%dpx;word-break:break-all\">%s</span></table>";

// The same look for engines that read CSS, where eight digits are RRGGBBAA: the colours without
// their top byte, on a white page, and the glow as a ring of shadows on the words themselves (a
// parser of today moves the span out of the table that carries the filter).
constexpr const char* kCssLook =
    "<style>html{background:#fff}span{color:#%06x !important;text-shadow:-1px -1px 0 #%06x,1px -1px 0 #%06x,"
    "-1px 1px 0 #%06x,1px 1px 0 #%06x,0 0 3px #%06x}</style>";

void AddTemplate() {
    static std::once_flag once;
    std::call_once(once, [] {
        static const ui::DialogTemplate kTemplates[] = {
            {HtmlImageAchiever::kHostTemplateId, win::WS_POPUP, 0, "", "", 0, 0, 0, 100, 30, {}},
        };
        ui::AddDialogTemplates(kTemplates);
    });
}

}  // namespace

HtmlImageAchiever::HtmlImageAchiever() {
    // The template has to be registered before the lookup below, or the host would get no window.
    AddTemplate();
    // Delete-on-destroy is off because mHost owns the dialog; otherwise DestroyWindow would free
    // it and the unique_ptr would free it again.
    mHost = std::make_unique<HtmlDlg>(kHostTemplateId, nullptr, false);
    if (const ui::DialogTemplate* host = ui::FindDialogTemplate(kHostTemplateId)) {
        mHost->CreateIndirect(*host, Helper::GetTavlinWndHandle());
    }
    if (!mHost->GetSafeHwnd()) {
        TV_LOG_ERROR("mhtmlview create fail");
        return;
    }
    mHtmlView = HtmlView::CreateByRuntimeClass();
    // The achiever passes itself as the strategy, so page events reach its own handlers and not
    // those of the host dialog.
    if (!mHtmlView || !mHtmlView->Create(mHost->GetClientRect(), mHost.get(), this)) {
        delete mHtmlView;
        mHtmlView = nullptr;
        TV_LOG_ERROR("mhtmlview create fail");
    }
}

HtmlImageAchiever::~HtmlImageAchiever() {
    // Emptied first, so that a page event arriving during DestroyWindow finds no request and
    // returns.
    mLoadImagePropertiesQueue.clear();
    if (mHost->GetSafeHwnd()) mHost->DestroyWindow();
}

std::string HtmlImageAchiever::MakeSnippet(const Properties& properties) {
    // The width in %06x is only a minimum, so the top byte has to be masked off: 0xFF102030 would
    // print as ff102030, but now prints as 102030.
    const uint32_t text = properties.textColor & 0xFFFFFFu;
    const uint32_t glow = properties.glowColor & 0xFFFFFFu;
    return (boost::format(kSnippet) % properties.glowColor % properties.textColor % properties.width %
            web::EscapeHtml(properties.text))
               .str() +
           (boost::format(kCssLook) % text % glow % glow % glow % glow % glow).str();
}

bool HtmlImageAchiever::AddRequest(Callback callback, const Properties& properties) {
    if (!callback) {
        TV_LOG_ERROR("request without callback");
        return false;
    }
    if (properties.width < 1 || properties.width > kMaxSize || properties.height < 1 || properties.height > kMaxSize) {
        TV_LOG_ERROR("refused image size " << TV_NV(properties.width) << TV_NV(properties.height));
        return false;
    }
    mLoadImagePropertiesQueue.push_back({properties, std::move(callback)});
    RenderFront();
    return true;
}

void HtmlImageAchiever::RenderFront() {
    if (mLoadImagePropertiesQueue.empty() || !mHtmlView) return;
    const Properties& front = mLoadImagePropertiesQueue.front().properties;
    WndMethod::ResizeTo(mHost->GetSafeHwnd(), front.width, front.height);
    WndMethod::ResizeTo(mHtmlView->GetSafeHwnd(), front.width, front.height);
    // The snippet is markup held in memory: it is loaded as such, not as an "about:" address.
    mHtmlView->LoadHtml(MakeSnippet(front).substr(6), "about:blank");
}

std::unique_ptr<gdi::Image> HtmlImageAchiever::GetHtmlImage() {
    // The queue must not be empty here; OnDocumentComplete checks that before the call.
    const Properties& front = mLoadImagePropertiesQueue.front().properties;
    auto image = std::make_unique<gdi::Image>();
    // The negative height asks for rows stored from the top down.
    gdi::Dc* dc = image->Create(front.width, -front.height, 32, gdi::Image::createAlphaChannel) ? image->GetDC()
                                                                                                 : nullptr;
    if (!dc || !mHtmlView->GetEngine()) {
        if (dc) image->ReleaseDC();
        TV_LOG_ERROR("fail to BitBlt image");
        return nullptr;
    }
    mHtmlView->GetEngine()->Paint(*dc, {0, 0, front.width, front.height});
    image->ReleaseDC();
    // The copy of an opaque page: drawing into the picture leaves its alpha unset.
    gdi::Bitmap& pixels = *image->GetBitmap();
    for (int32_t y = 0; y < pixels.Height(); ++y) {
        uint32_t* row = pixels.Row(y);
        // For example, 0x00F0F0F0 becomes 0xFFF0F0F0, the same grey made opaque.
        for (int32_t x = 0; x < pixels.Width(); ++x) row[x] |= 0xFF000000u;
    }
    return image;
}

void HtmlImageAchiever::OnDocumentComplete(const std::string&) {
    if (mLoadImagePropertiesQueue.empty()) return;
    std::unique_ptr<gdi::Image> image = GetHtmlImage();
    // Moved out and popped before the callback runs, so that a callback which calls AddRequest
    // finds the next request at the front, not the finished one. Without an image the request is
    // dropped and its callback is not called.
    Request done = std::move(mLoadImagePropertiesQueue.front());
    mLoadImagePropertiesQueue.pop_front();
    if (image) done.callback(std::move(image));
    RenderFront();
}

void HtmlImageAchiever::OnNavigateError(const std::string&) {
    if (mLoadImagePropertiesQueue.empty()) return;
    mLoadImagePropertiesQueue.pop_front();
    RenderFront();
}

}  // namespace tavlin
