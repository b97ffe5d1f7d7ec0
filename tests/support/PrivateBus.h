#pragma once

#include <signal.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace tavlin::test {

// The address of a private session bus for this test program (empty when none can start), started on
// first use and ended with the program. The bus is a dbus-daemon of its own started through a shell:
// a bus helper forked from a sanitized test program ends through the sanitizer's exit check, which
// can wait for ever on a lock another thread held at the fork (and keep the test's output open).
inline const std::string& PrivateBusAddress() {
    struct Daemon {
        std::string address;
        pid_t pid = 0;
        Daemon() {
            FILE* out = ::popen("dbus-daemon --session --fork --print-address=1 --print-pid=1 2>/dev/null", "r");
            if (!out) return;
            char line[512];
            if (std::fgets(line, sizeof line, out)) address = std::string(line, std::strcspn(line, "\n"));
            if (std::fgets(line, sizeof line, out)) pid = static_cast<pid_t>(std::atoi(line));
            ::pclose(out);
            if (pid <= 0) address.clear();
        }
        ~Daemon() {
            if (pid > 0) ::kill(pid, SIGTERM);
        }
    };
    static const Daemon daemon;
    return daemon.address;
}

}  // namespace tavlin::test
