/*
 * Runs zenity or kdialog as a child process and turns what it prints into a ChooserAnswer. The
 * program is looked up on PATH, then RunDesktopChooser spawns it with its output and error text on
 * two pipes. While it is open, a loop alternates short polls of the pipes with PumpMessages, so
 * the thread's windows stay alive. After the child is reaped and the owner window enabled again,
 * the exit code, the first output line and the error text decide the answer.
 */
#include "platform/ui/detail/DesktopChooser.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <langinfo.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/sys/TextCodec.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/Log.h"
#include "platform/ui/Wnd.h"
#include "platform/win/Display.h"

extern char** environ;

namespace ui::detail {
namespace {

// Tested before a read is appended, so a text can run past it by most of a buffer: 4095 bytes plus
// a read of 512 gives 4607. An answer whose first line reaches the limit is refused, as it may
// have been cut.
constexpr size_t kMaxAnswerBytes = 4096;
constexpr int kPollMs = 20;

bool OnPath(const std::string& program) {
    const char* path = std::getenv("PATH");
    std::string folders = path ? path : "/usr/bin:/bin";
    size_t start = 0;
    // After the last folder start is size + 1, which ends the loop: "/a:/b" is split at 0 and 3,
    // then start is 6 against a size of 5.
    while (start <= folders.size()) {
        size_t end = folders.find(':', start);
        if (end == std::string::npos) end = folders.size();
        const std::string candidate = folders.substr(start, end - start) + "/" + program;
        // Empty entries (end == start) are skipped, though a shell would read them as the current
        // folder.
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
            // The quit belongs to the outer loop, so it is posted again. Returning at once
            // matters: another PeekMessage here would fetch the same quit without end.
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
    // The order is the preference: with both installed, zenity is used.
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
        // LC_ALL outranks LC_CTYPE and LANG, so the one entry added below is enough. The old ones
        // are left out first, because with a name listed twice the child could pick up the old
        // value.
        if (!utf8 && (text.starts_with("LC_ALL=") || text.starts_with("LC_CTYPE="))) continue;
        if (!display.empty() && text.starts_with("DISPLAY=")) continue;
        entries.push_back(text);
    }
    if (!utf8) entries.push_back("LC_ALL=C.UTF-8");
    if (!display.empty()) entries.push_back("DISPLAY=" + display);
    return entries;
}

// Says it could not open the display: GTK's "cannot open display", Qt's "could not connect to display".
bool SaysNoDisplay(std::string text) {
    // tolower is undefined for negative values, which a plain char above 0x7F can be, hence the
    // cast.
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    for (const char* phrase : {"cannot open display", "can't open display", "could not connect to display",
                               "unable to open display", "failed to open display"})
        if (text.find(phrase) != std::string::npos) return true;
    return false;
}

// The last line of what the chooser said, cut short, for the log; empty when it is no text.
std::string LastLine(std::string text) {
    constexpr size_t kMaxShown = 200;
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    // With the trailing line ends gone, what follows the last newline is the last line with text:
    // "warning\nno theme\n" gives "no theme".
    const size_t newline = text.find_last_of('\n');
    if (newline != std::string::npos) text.erase(0, newline + 1);
    // Whole characters up to the first malformed one.
    size_t kept = 0;
    for (std::string_view rest = sys::CutUtf8(text, kMaxShown); !rest.empty();) {
        const sys::Utf8Char c = sys::DecodeUtf8Char(rest);
        if (!c.valid) break;
        kept += c.length;
        rest.remove_prefix(c.length);
    }
    text.resize(kept);
    // A tab or carriage return inside the line becomes a space, which keeps the log entry on one
    // line.
    for (char& c : text)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = ' ';
    return text;
}

// An absolute path of UTF-8 text without control characters.
bool IsUsablePath(const std::string& path) {
    // An empty answer fails here too, since it does not start with a slash.
    if (!path.starts_with('/') || !sys::IsValidUtf8(path)) return false;
    return std::none_of(path.begin(), path.end(),
                        [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7F; });
}

}  // namespace

// Blocks until the chooser has ended. The result keeps its default end when the chooser could not
// be started, was killed, failed with another code or gave no usable path.
ChooserAnswer RunDesktopChooser(const std::vector<std::string>& args, HWND owner, HWND above) {
    ChooserAnswer result;
    int out[2];
    int err[2];
    // Close-on-exec keeps the original pipe ends out of the chooser; the copies that dup2 makes on
    // its descriptors 1 and 2 do not carry the flag and stay open there.
    if (args.empty() || ::pipe2(out, O_CLOEXEC) != 0) return result;
    if (::pipe2(err, O_CLOEXEC) != 0) {
        ::close(out[0]);
        ::close(out[1]);
        return result;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, err[1], STDERR_FILENO);
    std::vector<char*> argv;
    for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    std::vector<std::string> environment = ChooserEnvironment();
    std::vector<char*> envp;
    // The pointers are taken only now that the vector is complete: growing it could move the
    // strings. It has to live until the spawn returns.
    for (std::string& entry : environment) envp.push_back(entry.data());
    envp.push_back(nullptr);
    pid_t pid = -1;
    const int rc = ::posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    // The parent's write ends are closed as well. While one stayed open, the reads below would not
    // see the end of the output and the loop would not finish.
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    ::close(err[1]);
    // posix_spawnp returns the error number itself; there is no child to reap in this case.
    if (rc != 0) {
        ::close(out[0]);
        ::close(err[0]);
        Log(LogLevel::Error, "file chooser " + args[0] + " could not be started");
        return result;
    }
    // An owner that was already disabled is left alone, so that the end of this call does not
    // enable it against whoever disabled it.
    const bool disableOwner = owner && win::IsWindowEnabled(owner);
    if (disableOwner) win::EnableWindow(owner, false);
    // Its windows stand above the asking window and its desktop figures, even without a hint of their own.
    if (above) win::GetDisplayBackend().OwnProgramWindows(pid, above);
    ModalTicker ticker;
    // Read both outputs until the chooser has closed them and ended; the thread keeps going meanwhile.
    std::string answer;
    std::string complaint;
    int fds[2] = {out[0], err[0]};
    std::string* texts[2] = {&answer, &complaint};
    int status = 0;
    bool ended = false;
    // Two phases: while a pipe is open, wait on the pipes for at most kPollMs; once both are
    // closed, ask whether the process has ended. Messages are pumped in both.
    while (!ended) {
        pollfd polled[2];
        int which[2];  // the output each polled entry reads
        nfds_t count = 0;
        for (int i = 0; i < 2; ++i) {
            if (fds[i] < 0) continue;
            which[count] = i;
            polled[count++] = pollfd{fds[i], POLLIN, 0};
        }
        if (count == 0) {
            const pid_t done = ::waitpid(pid, &status, WNOHANG);
            // An error other than EINTR means there is no child left to wait for. The status is
            // then still 0, so the answer's text alone decides.
            ended = done == pid || (done < 0 && errno != EINTR);
            if (!ended) {
                PumpMessages();
                ::poll(nullptr, 0, kPollMs);
            }
            continue;
        }
        const int ready = ::poll(polled, count, kPollMs);
        // Leaves with ended still false; the blocking wait after the loop then reaps the child.
        if (ready < 0 && errno != EINTR) break;
        for (nfds_t k = 0; ready > 0 && k < count; ++k) {
            // Any event leads to a read, a hang-up too: what is left in the pipe is drained first,
            // and only then does read return 0.
            if (!polled[k].revents) continue;
            const int i = which[k];
            char buffer[512];
            const ssize_t got = ::read(fds[i], buffer, sizeof(buffer));
            if (got <= 0) {
                if (got < 0 && errno == EINTR) continue;
                ::close(fds[i]);
                fds[i] = -1;
                continue;
            }
            // Beyond the limit the bytes are still read but dropped; a chooser with much to say
            // would otherwise block on a full pipe.
            if (texts[i]->size() < kMaxAnswerBytes) texts[i]->append(buffer, static_cast<size_t>(got));
        }
        PumpMessages();
    }
    for (const int fd : fds)
        if (fd >= 0) ::close(fd);
    // The read ends are already closed here, so a chooser that goes on writing gets an error and
    // cannot hang this wait on a full pipe.
    if (!ended) {
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
    }
    if (above) win::GetDisplayBackend().OwnProgramWindows(pid, nullptr);
    if (disableOwner) win::EnableWindow(owner, true);
    const int exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    if (exitCode == 0) {
        const size_t newline = answer.find('\n');
        // "/home/a.txt\n" becomes "/home/a.txt"; further lines are ignored.
        if (newline != std::string::npos) answer.resize(newline);
        if (answer.size() < kMaxAnswerBytes && IsUsablePath(answer)) {
            result.end = ChooserAnswer::End::Chosen;
            result.path = std::move(answer);
            return result;
        }
        Log(LogLevel::Error, "file chooser " + args[0] + " answered no usable path");
        return result;
    }
    // Tested before exit code 1, because a toolkit that finds no display can end with 1 too and
    // would pass for a cancelled choice.
    if (SaysNoDisplay(complaint)) {
        result.end = ChooserAnswer::End::NoDisplay;
        Log(LogLevel::Error, "file chooser " + args[0] + " cannot open the display: " + LastLine(complaint));
        return result;
    }
    if (exitCode == 1) {
        result.end = ChooserAnswer::End::Cancelled;
        return result;
    }
    Log(LogLevel::Error,
        "file chooser " + args[0] + " ended " +
            (exitCode >= 0 ? "with " + std::to_string(exitCode) : std::string("by a signal")) + ": " +
            LastLine(complaint));
    return result;
}

}  // namespace ui::detail
