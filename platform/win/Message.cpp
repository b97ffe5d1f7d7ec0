/*
 * Gives threads Win32-style message queues with posting, sending, peeking, dispatching and timers.
 * A post goes into the target ThreadQueue under its mutex and wakes its thread; a send to another
 * thread blocks until the receiver has run the window procedure and handed back the result. Reads
 * go through PeekOnce, which runs pending sends and then looks for posted messages, quit, hover,
 * paint and timers, in that order. Quit, paint and timer messages are not stored but built when
 * read. Window procedures run with no mutex held here, so they may call back into these functions.
 */
#include <algorithm>
#include <chrono>

#include "platform/sys/ForeignLoop.h"
#include "platform/win/Display.h"
#include "platform/win/Wait.h"
#include "platform/win/Window.h"
#include "platform/win/detail/Remote.h"
#include "platform/win/detail/State.h"

namespace win {
using namespace detail;

namespace {

WNDPROC ProcOf(HWND hwnd) {
    State& state = GetState();
    std::lock_guard<std::mutex> lock(state.mutex);
    Window* window = Find(state, hwnd);
    return window ? window->proc : nullptr;
}

// ProcOf has released the state mutex by the time the procedure runs; std::mutex is not recursive,
// so a procedure that looks up a window would otherwise deadlock. An unknown window answers 0.
LRESULT CallProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    WNDPROC proc = ProcOf(hwnd);
    return proc ? proc(hwnd, message, wParam, lParam) : 0;
}

// Runs on the receiving thread. The result is written under the sender's queue mutex, the one
// SendMessage holds when it tests `done`, so the wake cannot fall between that test and the sleep.
void HandleSent(const std::shared_ptr<ThreadQueue>& own, const std::shared_ptr<SentMessage>& sent) {
    {
        std::lock_guard<std::mutex> lock(own->mutex);
        ++own->handlingSent;
    }
    LRESULT result = CallProc(sent->msg.hwnd, sent->msg.message, sent->msg.wParam, sent->msg.lParam);
    {
        std::lock_guard<std::mutex> lock(own->mutex);
        --own->handlingSent;
    }
    std::lock_guard<std::mutex> lock(sent->sender->mutex);
    sent->result = result;
    sent->done = true;
    sent->sender->wake.notify_all();
}

// Runs every message that other threads sent to this thread.
void ProcessSent(const std::shared_ptr<ThreadQueue>& own) {
    for (;;) {
        std::shared_ptr<SentMessage> sent;
        {
            std::lock_guard<std::mutex> lock(own->mutex);
            if (own->sent.empty()) return;
            sent = own->sent.front();
            own->sent.pop_front();
        }
        HandleSent(own, sent);
    }
}

// A window filter also admits the window's children. The range is inclusive, and 0 with 0 means no
// range.
bool Matches(const MSG& msg, HWND hwnd, UINT filterMin, UINT filterMax) {
    if (hwnd && msg.hwnd != hwnd && !IsChild(hwnd, msg.hwnd)) return false;
    if (filterMin == 0 && filterMax == 0) return true;
    return msg.message >= filterMin && msg.message <= filterMax;
}

MSG MakeMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    MSG msg;
    msg.hwnd = hwnd;
    msg.message = message;
    msg.wParam = wParam;
    msg.lParam = lParam;
    msg.time = Now();
    GetCursorPos(&msg.pt);
    return msg;
}

// The caller holds the queue mutex. Missed periods collapse into one message: a 100 ms timer due
// at 1000 and read at 1350 fires once and is next due at 1450.
bool TakeTimer(ThreadQueue& queue, HWND hwnd, DWORD now, MSG* msg, bool remove) {
    for (Timer& timer : queue.timers) {
        if (hwnd && timer.hwnd != hwnd) continue;
        // The signed difference survives the wrap of the 32-bit clock: due 0xFFFFFFF0 and now 0x10
        // give 32, so the timer fires.
        if (static_cast<int32_t>(now - timer.due) < 0) continue;
        *msg = MSG{timer.hwnd, WM_TIMER, timer.id, reinterpret_cast<LPARAM>(timer.proc), now, {}};
        if (remove) timer.due = now + timer.elapse;
        return true;
    }
    return false;
}

// Makes one pass without waiting. Sent messages run whatever the filter is, as they are not
// returned through `msg`.
bool PeekOnce(const std::shared_ptr<ThreadQueue>& queue, MSG* msg, HWND hwnd, UINT filterMin, UINT filterMax,
              bool remove) {
    ProcessSent(queue);
    {
        std::lock_guard<std::mutex> lock(queue->mutex);
        for (auto it = queue->posted.begin(); it != queue->posted.end(); ++it) {
            if (!Matches(it->msg, hwnd, filterMin, filterMax)) continue;
            *msg = it->msg;
            if (remove) {
                // The thread's key states advance when input is taken out, not when it is posted,
                // so a slow thread sees the keys as they were at that input.
                if (it->keys) queue->keys = *it->keys;
                queue->posted.erase(it);
            }
            return true;
        }
        // Reached when no posted message fits, so posted work comes before the quit. A filtered
        // read leaves the flag for a later unfiltered one.
        if (queue->quit && !hwnd && filterMin == 0 && filterMax == 0) {
            *msg = MSG{nullptr, WM_QUIT, static_cast<WPARAM>(queue->exitCode), 0, Now(), {}};
            if (remove) queue->quit = false;
            return true;
        }
    }
    if (TakeHoverMessage(queue->threadId, msg, remove) && Matches(*msg, hwnd, filterMin, filterMax)) return true;
    if (HWND paint = FindPaintWindow(queue->threadId)) {
        // Nothing is cleared here, even with `remove`: WM_PAINT keeps coming until BeginPaint or
        // ValidateRect drops the update area.
        MSG candidate{paint, WM_PAINT, 0, 0, Now(), {}};
        if (Matches(candidate, hwnd, filterMin, filterMax)) {
            *msg = candidate;
            return true;
        }
    }
    if (filterMin == 0 || (WM_TIMER >= filterMin && WM_TIMER <= filterMax)) {
        DWORD now = Now();
        std::lock_guard<std::mutex> lock(queue->mutex);
        if (TakeTimer(*queue, hwnd, now, msg, remove)) return true;
    }
    return false;
}

// Appends a posted message to a thread's queue and wakes the thread; false without a queue.
bool PostTo(const std::shared_ptr<ThreadQueue>& queue, HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam,
            std::shared_ptr<const KeyStates> keys = nullptr) {
    if (!queue) return false;
    const MSG msg = MakeMessage(hwnd, message, wParam, lParam);
    {
        std::lock_guard<std::mutex> lock(queue->mutex);
        queue->posted.push_back(PostedMessage{msg, std::move(keys)});
        queue->wake.notify_all();
    }
    sys::WakeForeignLoop();
    return true;
}

// Device input and the ready work of the thread's foreign loop.
void PollInput() {
    GetDisplayBackend().Poll();
    if (sys::ForeignLoop* loop = sys::GetForeignLoop()) loop->Pump();
}

}  // namespace

DWORD GetCurrentThreadId() { return CurrentQueue()->threadId; }

bool PostMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (IsRemoteHandle(hwnd)) return RemoteSend(hwnd, message, wParam, lParam, false) != 0;
    return PostTo(hwnd ? QueueOf(ThreadOf(hwnd)) : CurrentQueue(), hwnd, message, wParam, lParam);
}

bool detail::PostInput(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    auto keys = std::make_shared<KeyStates>();
    {
        State& state = GetState();
        std::lock_guard<std::mutex> lock(state.mutex);
        *keys = state.keys;
    }
    return PostTo(QueueOf(ThreadOf(hwnd)), hwnd, message, wParam, lParam, std::move(keys));
}

// Answers from the thread's own key states while input carrying a key snapshot is still unread.
// Otherwise it returns false and leaves `down` untouched.
bool detail::QueuedKeyState(UINT virtualKey, bool* down) {
    std::shared_ptr<ThreadQueue> own = CurrentQueue();
    std::lock_guard<std::mutex> lock(own->mutex);
    if (std::none_of(own->posted.begin(), own->posted.end(), [](const PostedMessage& p) { return p.keys != nullptr; }))
        return false;
    *down = own->keys[virtualKey & 0xFF] != 0;
    return true;
}

bool PostThreadMessage(DWORD threadId, UINT message, WPARAM wParam, LPARAM lParam) {
    return PostTo(QueueOf(threadId), nullptr, message, wParam, lParam);
}

// A window of the calling thread gets a direct call. For another thread's window the wait also
// serves messages sent to this thread, so two threads sending to each other both make progress.
LRESULT SendMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (IsRemoteHandle(hwnd)) return RemoteSend(hwnd, message, wParam, lParam, true);
    std::shared_ptr<ThreadQueue> own = CurrentQueue();
    DWORD target = ThreadOf(hwnd);
    if (target == 0) return 0;
    if (target == own->threadId) return CallProc(hwnd, message, wParam, lParam);
    std::shared_ptr<ThreadQueue> queue = QueueOf(target);
    if (!queue) return 0;
    auto sent = std::make_shared<SentMessage>();
    sent->msg = MakeMessage(hwnd, message, wParam, lParam);
    sent->sender = own;
    {
        std::lock_guard<std::mutex> lock(queue->mutex);
        queue->sent.push_back(sent);
        queue->wake.notify_all();
    }
    sys::WakeForeignLoop();
    // Not kept while waiting: a thread that ends answers with 0 when its queue goes.
    queue.reset();
    for (;;) {
        std::shared_ptr<SentMessage> incoming;
        {
            std::unique_lock<std::mutex> lock(own->mutex);
            // `done` is guarded by this mutex because `sender` is this queue. A finished answer
            // wins over incoming sends, which stay queued.
            own->wake.wait(lock, [&] { return sent->done || !own->sent.empty(); });
            if (sent->done) return sent->result;
            incoming = own->sent.front();
            own->sent.pop_front();
        }
        HandleSent(own, incoming);
    }
}

// `done` is called with no queue lock held and after the pending sends have run, since those may
// be what makes it true.
void WaitRunningSentMessages(const std::function<bool()>& done) {
    std::shared_ptr<ThreadQueue> own = CurrentQueue();
    for (;;) {
        ProcessSent(own);
        if (done()) return;
        // `done` is another thread's state and wakes nobody: looked at again every few milliseconds.
        std::unique_lock<std::mutex> lock(own->mutex);
        own->wake.wait_for(lock, std::chrono::milliseconds(2), [&] { return !own->sent.empty(); });
    }
}

bool InSendMessage() {
    std::shared_ptr<ThreadQueue> own = CurrentQueue();
    std::lock_guard<std::mutex> lock(own->mutex);
    // A count rather than a flag: a procedure that waits in SendMessage can be handed another sent
    // message, whose end must not clear the outer one.
    return own->handlingSent > 0;
}

void PostQuitMessage(int32_t exitCode) {
    std::shared_ptr<ThreadQueue> own = CurrentQueue();
    std::lock_guard<std::mutex> lock(own->mutex);
    // A flag, not a queued message: repeated calls before the read give one WM_QUIT with the last
    // exit code.
    own->quit = true;
    own->exitCode = exitCode;
    own->wake.notify_all();
}

bool PeekMessage(MSG* msg, HWND hwnd, UINT filterMin, UINT filterMax, UINT removeFlags) {
    PollInput();
    return PeekOnce(CurrentQueue(), msg, hwnd, filterMin, filterMax, (removeFlags & PM_REMOVE) != 0);
}

// Milliseconds until a read could find something: 0 for now, empty when nothing is timed. Timers
// due in 40 and 15 with a hover in 25 give 15.
std::optional<DWORD> MessageDueIn() {
    if (GetDisplayBackend().InputWaits()) return 0;
    std::shared_ptr<ThreadQueue> queue = CurrentQueue();
    std::optional<DWORD> due;
    {
        std::lock_guard<std::mutex> lock(queue->mutex);
        if (!queue->posted.empty() || !queue->sent.empty() || queue->quit) return 0;
        const DWORD now = Now();
        for (const Timer& timer : queue->timers) {
            // An overdue timer comes out negative and must become 0 before the cast, or -5 would
            // turn into a wait of about 49 days.
            const auto left = static_cast<int32_t>(timer.due - now);
            const DWORD in = left < 0 ? 0 : static_cast<DWORD>(left);
            due = due ? std::min(*due, in) : in;
        }
    }
    if (FindPaintWindow(queue->threadId)) return 0;
    if (std::optional<DWORD> hover = HoverDueIn(queue->threadId)) due = due ? std::min(*due, *hover) : *hover;
    return due;
}

int32_t GetMessage(MSG* msg, HWND hwnd, UINT filterMin, UINT filterMax) {
    std::shared_ptr<ThreadQueue> queue = CurrentQueue();
    for (;;) {
        PollInput();
        if (PeekOnce(queue, msg, hwnd, filterMin, filterMax, true)) return msg->message == WM_QUIT ? 0 : 1;
        // Timers, hover and device input are checked again after a short wait; posts wake at once.
        if (sys::ForeignLoop* loop = sys::GetForeignLoop()) {
            loop->WaitFor(-1, 10);
            continue;
        }
        std::unique_lock<std::mutex> lock(queue->mutex);
        queue->wake.wait_for(lock, std::chrono::milliseconds(10),
                             [&] { return !queue->posted.empty() || !queue->sent.empty() || queue->quit; });
    }
}

// Pending characters are matched by window and virtual key. The match is removed, so repeated
// presses of one key take their characters in turn.
bool TranslateMessage(const MSG* msg) {
    if (!msg || (msg->message != WM_KEYDOWN && msg->message != WM_SYSKEYDOWN)) return false;
    std::shared_ptr<ThreadQueue> queue = CurrentQueue();
    char32_t character = 0;
    {
        std::lock_guard<std::mutex> lock(queue->mutex);
        auto it = std::find_if(queue->chars.begin(), queue->chars.end(), [&](const PendingChar& c) {
            return c.hwnd == msg->hwnd && c.virtualKey == msg->wParam;
        });
        if (it == queue->chars.end()) return false;
        character = it->character;
        queue->chars.erase(it);
    }
    // The character is the next message read, ahead of anything already queued (Win32 behaves so).
    UINT charMessage = msg->message == WM_SYSKEYDOWN ? WM_SYSCHAR : WM_CHAR;
    MSG charMsg = MakeMessage(msg->hwnd, charMessage, static_cast<WPARAM>(character), msg->lParam);
    std::lock_guard<std::mutex> lock(queue->mutex);
    queue->posted.push_front(PostedMessage{charMsg, nullptr});
    return true;
}

// A timer callback replaces the window procedure. A message for another thread's window is dropped
// with 0, so its procedure does not run on the wrong thread.
LRESULT DispatchMessage(const MSG* msg) {
    if (!msg) return 0;
    if (msg->message == WM_TIMER && msg->lParam) {  // thread timers too
        reinterpret_cast<TIMERPROC>(msg->lParam)(msg->hwnd, WM_TIMER, msg->wParam, msg->time);
        return 0;
    }
    if (!msg->hwnd) return 0;
    if (ThreadOf(msg->hwnd) != CurrentQueue()->threadId) return 0;
    return CallProc(msg->hwnd, msg->message, msg->wParam, msg->lParam);
}

// Window and id together name a timer: setting the same pair again replaces the entry and restarts
// its period.
uintptr_t SetTimer(HWND hwnd, uintptr_t id, UINT elapseMs, TIMERPROC proc) {
    std::shared_ptr<ThreadQueue> queue = hwnd ? QueueOf(ThreadOf(hwnd)) : CurrentQueue();
    if (!queue) return 0;
    static std::atomic<uintptr_t> nextThreadTimer{0x7FFF};
    if (!hwnd && id == 0) id = ++nextThreadTimer;
    DWORD now = Now();
    std::lock_guard<std::mutex> lock(queue->mutex);
    std::erase_if(queue->timers, [&](const Timer& t) { return t.hwnd == hwnd && t.id == id; });
    // Shorter periods are raised to 10 ms: 1 ms set at time 5000 is due at 5010.
    UINT elapse = std::max<UINT>(elapseMs, 10);
    queue->timers.push_back(Timer{hwnd, id, elapse, now + elapse, proc});
    queue->wake.notify_all();
    // 0 means failure, so a window timer with id 0 reports 1, although KillTimer finds it under 0.
    return id == 0 ? 1 : id;
}

// Timer messages are built from this list on reading, so removing the entry leaves none of them
// queued.
bool KillTimer(HWND hwnd, uintptr_t id) {
    std::shared_ptr<ThreadQueue> queue = hwnd ? QueueOf(ThreadOf(hwnd)) : CurrentQueue();
    if (!queue) return false;
    std::lock_guard<std::mutex> lock(queue->mutex);
    return std::erase_if(queue->timers, [&](const Timer& t) { return t.hwnd == hwnd && t.id == id; }) > 0;
}

void SetTimeSource(std::function<DWORD()> source) {
    State& state = GetState();
    std::lock_guard<std::mutex> lock(state.mutex);
    state.timeSource = std::move(source);
}

DWORD GetTickTime() { return Now(); }

}  // namespace win
