#include <pthread.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>

#include "library/client/ui/SkinManager.h"
#include "library/common/Helper.h"
#include "platform/gdi/Dc.h"
#include "platform/gdi/ScreenShot.h"
#include "platform/sys/Thread.h"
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

// The stop watch's thread once it waits.
std::atomic<pid_t> gWatchThread{0};

// A stop signal taken by a thread that leaves it unblocked (one a library started before main) goes on
// to the watch. Async-signal-safe: an atomic and a system call.
void ForwardStop(int signal) {
    if (const pid_t watch = gWatchThread.load(); watch > 0) syscall(SYS_tgkill, getpid(), watch, signal);
}

// Turns SIGINT and SIGTERM into the end of the page's run, so that its windows and temporary folders go
// as when the last window closes. Made first: the signals are blocked in every thread started later and
// taken by the watch's thread alone.
class StopWatch {
public:
    StopWatch() {
        sigemptyset(&mSignals);
        sigaddset(&mSignals, SIGINT);
        sigaddset(&mSignals, SIGTERM);
        sigaddset(&mSignals, SIGUSR1);  // ends the watch itself
        pthread_sigmask(SIG_BLOCK, &mSignals, nullptr);
        win::MSG probe;  // the main thread's queue exists before the watch posts to it
        win::PeekMessage(&probe, nullptr, 0, 0, win::PM_NOREMOVE);
        struct sigaction action {};
        action.sa_handler = &ForwardStop;
        sigfillset(&action.sa_mask);
        action.sa_flags = SA_RESTART;
        sigaction(SIGINT, &action, nullptr);
        sigaction(SIGTERM, &action, nullptr);
        mThread = sys::StartThread([this, mainThread = win::GetCurrentThreadId()] {
            gWatchThread = static_cast<pid_t>(syscall(SYS_gettid));
            mWatching = true;
            int signal = 0;
            const bool stopped = sigwait(&mSignals, &signal) == 0 && signal != SIGUSR1;
            gWatchThread = 0;
            if (!stopped) return;
            mStopped = true;
            win::PostThreadMessage(mainThread, win::WM_QUIT, 0, 0);
        });
        while (!mWatching) std::this_thread::yield();
    }
    ~StopWatch() {
        pthread_kill(mThread.native_handle(), SIGUSR1);
        mThread.join();
    }
    StopWatch(const StopWatch&) = delete;
    StopWatch& operator=(const StopWatch&) = delete;

    bool Stopped() const { return mStopped; }

private:
    sigset_t mSignals{};
    std::atomic<bool> mWatching{false};
    std::atomic<bool> mStopped{false};
    std::thread mThread;
};

// Handles what is queued (painting included) until nothing is left.
void PumpPending() {
    win::MSG msg;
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
    gdi::Dc dc(gdi::Bitmap::Create(1, 1, true));
    if (font) dc.SelectFont(*font);
    return dc.GetTextExtent(caption).cx;
}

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
    const StopWatch stop;
    web::UseWebKitEngine();
    std::string pageName = "dialog";
    std::string screenshot, controls;
    uint16_t language = ui::kLanguageChinese;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--screenshot") == 0 && i + 1 < argc) {
            screenshot = argv[++i];
        } else if (std::strcmp(argv[i], "--controls") == 0 && i + 1 < argc) {
            controls = argv[++i];
        } else if (std::strcmp(argv[i], "--lang") == 0 && i + 1 < argc) {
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
    gallery::SetLanguage(language);
    auto windows = page->open();
    if (windows.empty()) {
        std::fprintf(stderr, "page %s opened no window\n", pageName.c_str());
        return 1;
    }
    PumpPending();
    if (!controls.empty()) {
        std::ofstream out(controls);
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
    while (!stop.Stopped() &&
           std::any_of(windows.begin(), windows.end(), [](const auto& w) { return w->GetSafeHwnd() != nullptr; })) {
        if (!win::GetMessage(&msg, nullptr, 0, 0)) break;
        if (ui::WalkPreTranslateTree(&msg)) continue;
        win::TranslateMessage(&msg);
        win::DispatchMessage(&msg);
    }
    return 0;
}
