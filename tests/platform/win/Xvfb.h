#pragma once

#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <string>
#include <vector>
#include <unistd.h>

#include "platform/sys/Process.h"

// A private Xvfb on a display number it picks itself (-displayfd reports it once it is ready).
// screen: width x height x depth; `extra` are further options of the server.
class Xvfb {
public:
    explicit Xvfb(const std::string& screen = "320x240x24", const std::vector<std::string>& extra = {}) {
        if (::access("/usr/bin/Xvfb", X_OK) != 0) return;
        int ready[2];
        if (::pipe(ready) != 0) return;
        ::fcntl(ready[0], F_SETFD, FD_CLOEXEC);
        std::vector<std::string> argv{"/usr/bin/Xvfb", "-displayfd", std::to_string(ready[1]), "-screen", "0",
                                      screen, "-nolisten", "tcp"};
        argv.insert(argv.end(), extra.begin(), extra.end());
        mPid = sys::StartProcess(argv);
        ::close(ready[1]);
        // The read end stays open while the server runs: it may write the number in pieces.
        mReady = ready[0];
        std::string text;
        char c = 0;
        while (mPid > 0 && text.size() < 16 && Readable() && ::read(mReady, &c, 1) == 1 && c != '\n') text += c;
        if (!text.empty()) mName = ":" + std::to_string(std::atoi(text.c_str()));
    }
    ~Xvfb() {
        if (mPid > 0) {
            ::kill(mPid, SIGTERM);
            sys::WaitProcess(mPid, kWaitMs);
        }
        if (mReady >= 0) ::close(mReady);
    }
    const std::string& Name() const { return mName; }
    // Ends the server at once, as a crash would.
    void Kill() {
        if (mPid <= 0) return;
        ::kill(mPid, SIGKILL);
        sys::WaitProcess(mPid, kWaitMs);
        mPid = -1;
    }

private:
    // A server that hangs on start or exit is given up on rather than stalling the test.
    static constexpr int kWaitMs = 20000;

    bool Readable() const {
        pollfd entry{mReady, POLLIN, 0};
        return ::poll(&entry, 1, kWaitMs) == 1;
    }

    pid_t mPid = -1;
    int mReady = -1;
    std::string mName;
};
