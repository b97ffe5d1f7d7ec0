/*
 * Turns a display name into its socket path, probes that socket with a real connection, looks for
 * both helper programs, then runs the sandbox helper once as a trial. The first check that fails
 * ends the sequence with its reason. The trial comes last because it binds the socket path and
 * runs the helper, so both must be there already.
 */
#include "platform/web/webkit/SandboxCheck.h"

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstring>
#include <vector>

#include "platform/sys/Process.h"

namespace web::webkit {
namespace {

constexpr int kRunWaitMs = 5000;

// The socket file of a local display (":N", ":N.S", "unix:N"); empty for any other name.
std::string SocketPathOf(const std::string& display) {
    std::string rest = display;
    if (rest.rfind("unix:", 0) == 0) {
        rest.erase(0, 5);
    } else if (rest.rfind(':', 0) == 0) {
        rest.erase(0, 1);
    } else {
        return {};
    }
    // Drops the screen number: ":0.1" is "0.1" by now and leaves "0", giving /tmp/.X11-unix/X0.
    const std::string number = rest.substr(0, rest.find('.'));
    // Nine digits at most keep the path within 25 characters, so it fits sun_path uncut.
    if (number.empty() || number.size() > 9) return {};
    for (char c : number) {
        if (!std::isdigit(static_cast<unsigned char>(c))) return {};
    }
    return "/tmp/.X11-unix/X" + number;
}

// Whether a server listens on the socket file.
bool Listens(const std::string& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0 || !S_ISSOCK(info.st_mode)) return false;
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) return false;
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, path.c_str(), sizeof(address.sun_path) - 1);
    // EAGAIN means the listener's queue is full, so a server is there; a stale socket file gives
    // ECONNREFUSED. errno is read before close can change it.
    const bool reached = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0 || errno == EAGAIN;
    ::close(fd);
    return reached;
}

}  // namespace

std::string SandboxBlocker(const std::string& display, const SandboxHelpers& helpers) {
    const std::string socket = SocketPathOf(display);
    if (socket.empty()) return "the display \"" + display + "\" is not a local one";
    if (!Listens(socket)) return "the display " + display + " has no socket file (" + socket + ")";
    for (const std::string* helper : {&helpers.bwrap, &helpers.dbusProxy}) {
        if (::access(helper->c_str(), X_OK) != 0) return *helper + " is not installed";
    }
    // The namespaces and mounts of the engine's sandbox, with nothing of the host but the display.
    const pid_t pid = sys::StartProcess({helpers.bwrap, "--unshare-ipc", "--unshare-net", "--unshare-pid",
                                         "--unshare-uts", "--die-with-parent", "--ro-bind", "/", "/", "--dev", "/dev",
                                         "--proc", "/proc", "--tmpfs", "/tmp", "--bind", socket, socket, "--",
                                         "/usr/bin/test", "-S", socket});
    if (pid <= 0) return helpers.bwrap + " cannot be started";
    const int status = sys::WaitProcess(pid, kRunWaitMs);
    // Mounts apply in order: --tmpfs hides the host's /tmp, then --bind puts the one socket back,
    // and test exits with 0 only if it sees it.
    if (status != 0) {
        return helpers.bwrap + " cannot make its namespaces or reach the display here (status " +
               std::to_string(status) + ")";
    }
    return {};
}

}  // namespace web::webkit
