#pragma once

// Another library's event loop run inside the program's own loop on one thread (the web engine's):
// its ready work runs whenever that thread looks at its message queue, and the thread's idle waits
// block in it, so its events are handled as they come rather than at the next tick.
namespace sys {

class ForeignLoop {
public:
    virtual ~ForeignLoop() = default;
    // Runs the ready work without blocking.
    virtual void Pump() = 0;
    // Runs work as it comes until `fd` is readable (-1: no descriptor), `timeoutMs` passes
    // (-1: no limit) or Wake is called.
    virtual void WaitFor(int fd, int timeoutMs) = 0;
    // Ends a wait; any thread may call it.
    virtual void Wake() = 0;
};

// Runs `loop` on the calling thread from now on (null: none). The loop must outlive its use.
void SetForeignLoop(ForeignLoop* loop);
// The loop of the calling thread; null on other threads or when none is set.
ForeignLoop* GetForeignLoop();
// Ends a wait of the loop, from any thread, and the tick loop's idle wait (see LoopWakeFd).
void WakeForeignLoop();

// Readable after WakeForeignLoop until TakeLoopWake: the tick loop's idle wait watches it. -1 when
// none could be made.
int LoopWakeFd();
// Reads the wake; true when there was one.
bool TakeLoopWake();

}  // namespace sys
