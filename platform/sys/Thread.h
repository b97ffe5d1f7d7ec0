#pragma once

#include <thread>
#include <utility>

#include "platform/sys/CrashHandler.h"

namespace sys {

// The one way the program starts a thread: the new thread first gets its own crash stack, so that
// a crash there (a stack overflow too) still leaves a report, then runs fn.
template <class Fn>
std::thread StartThread(Fn&& fn) {
    return std::thread([fn = std::forward<Fn>(fn)]() mutable {
        InstallThreadCrashStack();
        fn();
    });
}

}  // namespace sys
