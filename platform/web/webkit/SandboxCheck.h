#pragma once

#include <string>

// Whether the engine's sandbox can start here, checked before the engine starts any process: a
// failed start is only seen once the sandboxed process is gone.
namespace web::webkit {

// The helpers the engine runs its sandbox with.
struct SandboxHelpers {
    std::string bwrap = "/usr/bin/bwrap";
    std::string dbusProxy = "/usr/bin/xdg-dbus-proxy";
};

// Empty when the sandbox can start with the X display `display`; otherwise why it cannot. The
// display must be local with a socket file (the sandbox has no network, so an abstract-only or TCP
// display is out of its reach), the helpers installed, and the sandbox helper able to make its
// namespaces and see the socket (run once, at most 5 s).
std::string SandboxBlocker(const std::string& display, const SandboxHelpers& helpers = {});

}  // namespace web::webkit
