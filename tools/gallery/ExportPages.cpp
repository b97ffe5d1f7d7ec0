#include <memory>
#include <string>

#include "library/client/studio/exportflow/ExportAnimationWnd.h"
#include "library/client/studio/exportflow/ExportBox.h"
#include "platform/gdi/WindowDc.h"
#include "platform/win/Constants.h"
#include "platform/win/Window.h"
#include "tools/gallery/GalleryPages.h"

namespace gallery {

std::vector<std::unique_ptr<ui::Wnd>> OpenExportBox() {
    std::vector<std::unique_ptr<ui::Wnd>> windows;
    if (!UseSampleSkin()) return windows;
    gdi::InstallWindowDcHooks();
    auto host = std::make_unique<ui::Wnd>();
    if (!host->CreateEx(0, "", "Studio", win::WS_POPUP, {0, 0, 10, 10}, nullptr, 0)) return windows;
    // The result box frees itself with its window (and so with its owner's): an uploaded movie with
    // its three links.
    auto* uploaded = new tavlin::ExportBox(host.get());
    if (uploaded->Create(host.get())) {
        uploaded->ShowMovieUploaded(42);
        win::SetWindowPos(uploaded->GetSafeHwnd(), nullptr, 60, 60, 0, 0, win::SWP_NOSIZE | win::SWP_NOZORDER);
    }
    windows.push_back(std::move(host));
    return windows;
}

std::vector<std::unique_ptr<ui::Wnd>> OpenExportWindow() {
    std::vector<std::unique_ptr<ui::Wnd>> windows;
    if (!UseSampleSkin()) return windows;
    gdi::InstallWindowDcHooks();
    auto host = std::make_unique<ui::Wnd>();
    if (!host->CreateEx(0, "", "Studio", win::WS_POPUP, {0, 0, 10, 10}, nullptr, 0)) return windows;
    // Frees itself with its window (and so with its owner's). Uploading is allowed (no movie logic
    // answers here).
    auto* window = new tavlin::ExportAnimationWnd(host.get());
    if (window->Create(host.get())) {
        window->mUploadButton.EnableWindow(true);
        win::SetWindowPos(window->GetSafeHwnd(), nullptr, 60, 60, 0, 0, win::SWP_NOSIZE | win::SWP_NOZORDER);
        window->ShowWindow(win::SW_SHOW);
    }
    windows.push_back(std::move(host));
    return windows;
}

}  // namespace gallery
