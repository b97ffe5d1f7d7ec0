#pragma once

#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <string>
#include <sys/prctl.h>
#include <vector>
#include <unistd.h>

#include "platform/sys/Process.h"

// A private Xvfb on a display number it picks itself (-displayfd reports it once it is ready).
// screen: width x height x depth; `extra` are further options of the server. The server ends with
// the test: a test program that crashes leaves none behind holding its output open.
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
        mPid = Start(argv);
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

    // Only async-signal-safe calls between fork and exec: the test program has threads.
    static pid_t Start(const std::vector<std::string>& argv) {
        std::vector<char*> pointers;
        for (const std::string& arg : argv) pointers.push_back(const_cast<char*>(arg.c_str()));
        pointers.push_back(nullptr);
        sigset_t none;
        ::sigemptyset(&none);
        struct sigaction standard = {};
        standard.sa_handler = SIG_DFL;
        const pid_t parent = ::getpid();
        const pid_t pid = ::fork();
        if (pid != 0) return pid;
        ::prctl(PR_SET_PDEATHSIG, SIGTERM);
        if (::getppid() != parent) ::_exit(127);
        for (int signal = 1; signal < NSIG; ++signal) ::sigaction(signal, &standard, nullptr);
        ::sigprocmask(SIG_SETMASK, &none, nullptr);
        ::execv(pointers[0], pointers.data());
        ::_exit(127);
    }

    bool Readable() const {
        pollfd entry{mReady, POLLIN, 0};
        return ::poll(&entry, 1, kWaitMs) == 1;
    }

    pid_t mPid = -1;
    int mReady = -1;
    std::string mName;
};
