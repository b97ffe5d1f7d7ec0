#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/gdi/ScreenShot.h"
#include "platform/ui/Wnd.h"
#include "platform/win/Display.h"
#include "tavlin_client/resources/ProgramResources.h"
#include "tools/gallery/GalleryPages.h"

namespace {

void Usage() {
    std::fprintf(stderr, "usage: tavlin_gallery [page] [--screenshot file.png]\npages:\n");
    for (const gallery::GalleryPage& page : gallery::Pages())
        std::fprintf(stderr, "  %.*s  %.*s\n", static_cast<int>(page.name.size()), page.name.data(),
                     static_cast<int>(page.description.size()), page.description.data());
}

// Handles what is queued (painting included) until nothing is left.
void PumpPending() {
    win::MSG msg;
    while (win::PeekMessage(&msg, nullptr, 0, 0, win::PM_REMOVE)) {
        if (ui::WalkPreTranslateTree(&msg)) continue;
        win::TranslateMessage(&msg);
        win::DispatchMessage(&msg);
    }
}

}  // namespace

int main(int argc, char** argv) {
    std::string pageName = "dialog";
    std::string screenshot;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--screenshot") == 0 && i + 1 < argc) {
            screenshot = argv[++i];
        } else if (argv[i][0] == '-') {
            Usage();
            return 2;
        } else {
            pageName = argv[i];
        }
    }
    const auto pages = gallery::Pages();
    auto page = std::find_if(pages.begin(), pages.end(), [&](const auto& p) { return p.name == pageName; });
    if (page == pages.end()) {
        Usage();
        return 2;
    }
    tavlin::resources::RegisterProgramResources();
    auto windows = page->open();
    if (windows.empty()) {
        std::fprintf(stderr, "page %s opened no window\n", pageName.c_str());
        return 1;
    }
    PumpPending();
    if (!screenshot.empty()) {
        if (!gdi::WriteScreenPng(screenshot)) {
            std::fprintf(stderr, "cannot write %s\n", screenshot.c_str());
            return 1;
        }
        return 0;
    }
    // Runs until every window of the page is closed.
    win::MSG msg;
    while (std::any_of(windows.begin(), windows.end(), [](const auto& w) { return w->GetSafeHwnd() != nullptr; })) {
        if (!win::GetMessage(&msg, nullptr, 0, 0)) break;
        if (ui::WalkPreTranslateTree(&msg)) continue;
        win::TranslateMessage(&msg);
        win::DispatchMessage(&msg);
    }
    return 0;
}
