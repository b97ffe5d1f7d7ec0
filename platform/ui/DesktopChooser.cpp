#include "platform/ui/detail/DesktopChooser.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <langinfo.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/ui/Dialog.h"
#include "platform/ui/Log.h"
#include "platform/ui/Wnd.h"
#include "platform/win/Display.h"

extern char** environ;

namespace ui::detail {
namespace {

constexpr size_t kMaxAnswerBytes = 4096;
constexpr int kPollMs = 20;

bool OnPath(const std::string& program) {
    const char* path = std::getenv("PATH");
    std::string folders = path ? path : "/usr/bin:/bin";
    size_t start = 0;
    while (start <= folders.size()) {
        size_t end = folders.find(':', start);
        if (end == std::string::npos) end = folders.size();
        const std::string candidate = folders.substr(start, end - start) + "/" + program;
        if (end > start && ::access(candidate.c_str(), X_OK) == 0) return true;
        start = end + 1;
    }
    return false;
}

// Lets the thread's windows paint and answer while the chooser is open.
void PumpMessages() {
    win::MSG msg;
    while (win::PeekMessage(&msg, nullptr, 0, 0, win::PM_REMOVE)) {
        if (msg.message == win::WM_QUIT) {
            win::PostQuitMessage(static_cast<int32_t>(msg.wParam));
            return;
        }
        if (WalkPreTranslateTree(&msg)) continue;
        win::TranslateMessage(&msg);
        win::DispatchMessage(&msg);
    }
}

}  // namespace

std::optional<std::string> FindDesktopChooser() {
    for (const char* chooser : {"zenity", "kdialog"})
        if (OnPath(chooser)) return std::string(chooser);
    return std::nullopt;
}

namespace {

// The environment with a UTF-8 character type: the chooser reads its Chinese arguments as UTF-8
// whatever locale the program runs in (an uninstalled one falls back to plain ASCII). It opens on the
// program's display.
std::vector<std::string> ChooserEnvironment() {
    const char* codeset = nl_langinfo(CODESET);
    const bool utf8 = codeset && (std::string(codeset) == "UTF-8" || std::string(codeset) == "utf8");
    const std::string display = win::GetDisplayBackend().Address();
    std::vector<std::string> entries;
    for (char** entry = environ; *entry; ++entry) {
        const std::string text = *entry;
        if (!utf8 && (text.starts_with("LC_ALL=") || text.starts_with("LC_CTYPE="))) continue;
        if (!display.empty() && text.starts_with("DISPLAY=")) continue;
        entries.push_back(text);
    }
    if (!utf8) entries.push_back("LC_ALL=C.UTF-8");
    if (!display.empty()) entries.push_back("DISPLAY=" + display);
    return entries;
}

}  // namespace

std::optional<std::string> RunDesktopChooser(const std::vector<std::string>& args, HWND owner, bool* failed) {
    *failed = true;
    int out[2];
    if (args.empty() || ::pipe2(out, O_CLOEXEC) != 0) return std::nullopt;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    std::vector<char*> argv;
    for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    std::vector<std::string> environment = ChooserEnvironment();
    std::vector<char*> envp;
    for (std::string& entry : environment) envp.push_back(entry.data());
    envp.push_back(nullptr);
    pid_t pid = -1;
    const int rc = ::posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    if (rc != 0) {
        ::close(out[0]);
        Log(LogLevel::Error, "file chooser " + args[0] + " could not be started");
        return std::nullopt;
    }
    const bool disableOwner = owner && win::IsWindowEnabled(owner);
    if (disableOwner) win::EnableWindow(owner, false);
    ModalTicker ticker;
    std::string answer;
    for (;;) {
        pollfd fd{out[0], POLLIN, 0};
        const int ready = ::poll(&fd, 1, kPollMs);
        if (ready < 0 && errno != EINTR) break;
        if (ready > 0) {
            char buffer[512];
            const ssize_t count = ::read(out[0], buffer, sizeof(buffer));
            if (count <= 0) break;
            if (answer.size() < kMaxAnswerBytes) answer.append(buffer, static_cast<size_t>(count));
        }
        PumpMessages();
    }
    ::close(out[0]);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (disableOwner) win::EnableWindow(owner, true);
    *failed = !WIFEXITED(status) || (WEXITSTATUS(status) != 0 && WEXITSTATUS(status) != 1);  // 1: cancelled
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return std::nullopt;
    const size_t end = answer.find('\n');
    if (end != std::string::npos) answer.resize(end);
    if (answer.size() >= kMaxAnswerBytes) return std::nullopt;
    return answer;
}

}  // namespace ui::detail
