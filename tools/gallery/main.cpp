/*
 * Opens one gallery page chosen by name and either keeps it running or writes what it shows to
 * files. Stop signals, the message queue and the signal watch are set up before the arguments are
 * read; then the page is opened and its queued messages are handled, so that it is painted.
 * --controls writes a list and lets the program go on, while --screenshot ends it. The exit code
 * is 0 on success, 1 when the page or the picture fails, 2 for wrong arguments and 3 when a
 * screenshot run finds missing skin ids.
 */
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>

#include "library/client/ui/SkinManager.h"
#include "library/common/Helper.h"
#include "platform/gdi/Dc.h"
#include "platform/gdi/ScreenShot.h"
#include "platform/sys/StopSignalWatch.h"
#include "platform/ui/ControlConstants.h"
#include "platform/ui/StringTable.h"
#include "platform/win/Constants.h"
#include "platform/win/Window.h"
#include "platform/ui/Wnd.h"
#include "platform/web/webkit/WebKitEngine.h"
#include "platform/win/Display.h"
#include "tavlin_client/resources/ProgramResources.h"
#include "tools/gallery/GalleryPages.h"

namespace {

void Usage() {
    std::fprintf(stderr,
                 "usage: tavlin_gallery [page] [--lang zh|en] [--screenshot file.png] [--controls file.txt]\n"
                 "  --controls writes the screen rectangle, caption width and caption of every visible button\n"
                 "  and static; a page that asks for a skin id the sample skin lacks exits with 3\npages:\n");
    for (const gallery::GalleryPage& page : gallery::Pages())
        std::fprintf(stderr, "  %.*s  %.*s\n", static_cast<int>(page.name.size()), page.name.data(),
                     static_cast<int>(page.description.size()), page.description.data());
}

// Handles what is queued (painting included) until nothing is left.
void PumpPending() {
    win::MSG msg;
    // PeekMessage returns false on an empty queue instead of waiting, which ends the loop. A true
    // result from WalkPreTranslateTree means that the message is already dealt with and must not
    // be dispatched again.
    while (win::PeekMessage(&msg, nullptr, 0, 0, win::PM_REMOVE)) {
        if (ui::WalkPreTranslateTree(&msg)) continue;
        win::TranslateMessage(&msg);
        win::DispatchMessage(&msg);
    }
}

// The width of a control's caption in its own font; 0 without a caption.
int32_t CaptionWidth(win::HWND hwnd, const std::string& caption) {
    if (caption.empty()) return 0;
    auto* font = reinterpret_cast<const gdi::Font*>(win::SendMessage(hwnd, ui::WM_GETFONT, 0, 0));
    // The one-pixel bitmap only provides a DC to measure with; nothing is drawn. When the control
    // reports no font, the DC's own default is used.
    gdi::Dc dc(gdi::Bitmap::Create(1, 1, true));
    if (font) dc.SelectFont(*font);
    return dc.GetTextExtent(caption).cx;
}

// Walks the children depth first. A hidden window is skipped with everything inside it, while a
// visible one of another class is not listed but still searched. The caption ends the line because
// it may contain spaces: a button from 10,20 to 110,44 with a caption 38 wide gives "Button 10 20
// 110 44 38 OK".
void ListControls(win::HWND parent, std::ofstream& out) {
    for (win::HWND child = win::GetWindow(parent, win::GW_CHILD); child; child = win::GetWindow(child, win::GW_HWNDNEXT)) {
        if (!win::IsWindowVisible(child)) continue;
        const std::string kind = win::GetClassName(child);
        if (kind == "Button" || kind == "Static") {
            win::RECT rect;
            win::GetWindowRect(child, &rect);
            const std::string caption = win::GetWindowText(child);
            out << kind << ' ' << rect.left << ' ' << rect.top << ' ' << rect.right << ' ' << rect.bottom << ' '
                << CaptionWidth(child, caption) << ' ' << caption << '\n';
        }
        ListControls(child, out);
    }
}

// Lists the skin ids the page asked for that the skin has no picture of; false when there are some.
bool ReportMissingSkinIds() {
    tavlin::SkinManager* skins = tavlin::Helper::GetSkinManager();
    if (!skins || skins->GetMissingIds().empty()) return true;
    std::fprintf(stderr, "missing skin ids:");
    for (int32_t id : skins->GetMissingIds()) std::fprintf(stderr, " %d", id);
    std::fprintf(stderr, "\n");
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    // SIGINT and SIGTERM end the page's run, so that its windows and temporary folders go as when the
    // last window closes. First: the signals are blocked in every thread started later.
    sys::BlockStopSignals();
    win::MSG probe;  // the main thread's queue exists before the watch posts to it
    win::PeekMessage(&probe, nullptr, 0, 0, win::PM_NOREMOVE);
    std::atomic<bool> stopped{false};
    const sys::StopSignalWatch stop([&stopped, mainThread = win::GetCurrentThreadId()] {
        // The flag is set before the message is posted, so a loop woken by it already sees the
        // flag. It also covers a quit message that PumpPending has taken off the queue: the run
        // loop tests the flag before it waits.
        stopped = true;
        win::PostThreadMessage(mainThread, win::WM_QUIT, 0, 0);
    });
    web::UseWebKitEngine();
    std::string pageName = "dialog";
    std::string screenshot, controls;
    uint16_t language = ui::kLanguageChinese;
    // An option counts only when a value follows it, so a trailing --lang falls through to the '-'
    // case and ends with the usage text. When several page names are given, the last one wins.
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--screenshot") == 0 && i + 1 < argc) {
            screenshot = argv[++i];
        } else if (std::strcmp(argv[i], "--controls") == 0 && i + 1 < argc) {
            controls = argv[++i];
        } else if (std::strcmp(argv[i], "--lang") == 0 && i + 1 < argc) {
            // Only "en" selects English; other values give Chinese, as "zh" does.
            language = std::strcmp(argv[++i], "en") == 0 ? ui::kLanguageEnglish : ui::kLanguageChinese;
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
    // Comes before open, because pages such as OpenStudioBoxes choose their texts while they are
    // being built.
    gallery::SetLanguage(language);
    auto windows = page->open();
    if (windows.empty()) {
        std::fprintf(stderr, "page %s opened no window\n", pageName.c_str());
        return 1;
    }
    PumpPending();
    if (!controls.empty()) {
        std::ofstream out(controls);
        // Goes through the top-level windows and not the returned list, since a page may open
        // boxes that it does not return, such as the confirm box.
        for (win::HWND top : win::GetTopLevelWindows()) {
            if (win::IsWindowVisible(top)) ListControls(top, out);
        }
    }
    if (!screenshot.empty()) {
        if (!gdi::WriteScreenPng(screenshot)) {
            std::fprintf(stderr, "cannot write %s\n", screenshot.c_str());
            return 1;
        }
        return ReportMissingSkinIds() ? 0 : 3;
    }
    if (!ReportMissingSkinIds()) std::fprintf(stderr, "(the page runs on)\n");
    // Runs until every window of the page is closed or a stop signal comes.
    win::MSG msg;
    // A closed window has a null handle. With two windows returned, closing one keeps the loop
    // going; a hidden window still counts as open.
    while (!stopped &&
           std::any_of(windows.begin(), windows.end(), [](const auto& w) { return w->GetSafeHwnd() != nullptr; })) {
        // GetMessage returns zero for WM_QUIT, which is what the signal watch posts to wake a
        // waiting loop.
        if (!win::GetMessage(&msg, nullptr, 0, 0)) break;
        if (ui::WalkPreTranslateTree(&msg)) continue;
        win::TranslateMessage(&msg);
        win::DispatchMessage(&msg);
    }
    // Locals are destroyed in reverse order, so the page's windows go, with their destructors'
    // cleanup, while the signal watch still exists.
    return 0;
}
