#include "platform/sys/ForeignLoop.h"

#include <atomic>
#include <thread>

namespace sys {
namespace {

std::atomic<ForeignLoop*> gLoop{nullptr};
std::atomic<std::thread::id> gThread{};

}  // namespace

void SetForeignLoop(ForeignLoop* loop) {
    gThread = std::this_thread::get_id();
    gLoop = loop;
}

ForeignLoop* GetForeignLoop() {
    ForeignLoop* loop = gLoop;
    return loop && gThread.load() == std::this_thread::get_id() ? loop : nullptr;
}

void WakeForeignLoop() {
    if (ForeignLoop* loop = gLoop) loop->Wake();
}

}  // namespace sys
