/*
 * Shows a fixed notice in an HtmlView, with coloured text, a glow filter, a link and a narrow
 * wrapping box. OpenHtmlView creates the frame, puts the view in it, loads the notice from memory
 * and pumps messages until the engine has a document, so the caller does not get the page before
 * that.
 */
#include "library/client/ui/HtmlView.h"
#include "tools/gallery/GalleryPages.h"

namespace gallery {
namespace {

constexpr const char* kNotice =
    "<body bgcolor=#FFFFE0><font color=#FF0000><b>Loading</b> 积分不足</font><br>"
    "<span style=\"color:#FFFFFF;font-size:18px;filter:glow(color=#0000FF,strength=1)\">Glowing title</span><br>"
    "<p>A notice with a <a href='about:next'>link</a> and a narrow box:</p>"
    "<div style='width:120px;word-break:break-all;color:#006000'>break-all text that wraps inside 120 pixels</div>"
    "</body>";

}  // namespace

std::vector<std::unique_ptr<ui::Wnd>> OpenHtmlView() {
    auto frame = std::make_unique<ui::Wnd>();
    std::vector<std::unique_ptr<ui::Wnd>> windows;
    if (!frame->CreateEx(0, "", "Page view", win::WS_POPUP | win::WS_CAPTION | win::WS_VISIBLE, {60, 60, 380, 260},
                         nullptr, 0))
        return windows;
    // The view frees itself with its window, a child of the frame.
    auto* view = new tavlin::HtmlView();
    // Without a window nothing would free the view, so it is deleted by hand here.
    if (!view->Create(frame->GetClientRect(), frame.get(), nullptr)) {
        delete view;
        return windows;
    }
    view->LoadHtml(kNotice, "about:blank");
    PumpUntil([view] { return view->GetEngine()->GetDocument() != nullptr; });
    windows.push_back(std::move(frame));
    return windows;
}

}  // namespace gallery
