/*
 * Holds the one shared State, the per-thread message queues and the lookups over the window tree.
 * A thread gets its queue on its first CurrentQueue call, which registers it by thread id so that
 * QueueOf and WakeThread can reach it from other threads. Find and the functions ending in Locked
 * rely on the caller holding state.mutex, while CurrentQueue, QueueOf, Now and ThreadOf lock it
 * themselves and must not be called with it held.
 */
#include "platform/win/detail/State.h"

#include <atomic>
#include <chrono>

#include "platform/win/Display.h"

namespace win::detail {

State& GetState() {
    static State* state = new State();  // outlives every thread's queue
    return *state;
}

Window* Find(State& state, HWND hwnd) {
    auto found = state.windows.find(HandleValue(hwnd));
    return found == state.windows.end() ? nullptr : found->second.get();
}

ThreadQueue::~ThreadQueue() {
    // A thread that ends answers the messages still sent to it with 0.
    for (auto& sent : this->sent) {
        // The flag changes under the sender's mutex, so a sender that checks it under that mutex
        // before waiting cannot miss the wake-up.
        std::lock_guard<std::mutex> lock(sent->sender->mutex);
        sent->done = true;
        sent->sender->wake.notify_all();
    }
}

namespace {

// When a thread ends, its windows go first, then its queue (answering what is still sent to it).
struct ThreadEnd {
    DWORD threadId;
    ~ThreadEnd() { ForgetThreadWindows(threadId); }
};

}  // namespace

std::shared_ptr<ThreadQueue> CurrentQueue() {
    static std::atomic<DWORD> nextThreadId{1};
    thread_local std::shared_ptr<ThreadQueue> queue;
    if (!queue) {
        queue = std::make_shared<ThreadQueue>();
        queue->threadId = nextThreadId.fetch_add(1);
        {
            State& state = GetState();
            std::lock_guard<std::mutex> lock(state.mutex);
            // The map keeps only a weak reference: once the queue is gone, QueueOf gets null from
            // lock() although the entry remains.
            state.queues[queue->threadId] = queue;
        }
        // Made after the queue, so destroyed before it.
        thread_local ThreadEnd end{queue->threadId};
    }
    return queue;
}

std::shared_ptr<ThreadQueue> QueueOf(DWORD threadId) {
    State& state = GetState();
    std::lock_guard<std::mutex> lock(state.mutex);
    auto found = state.queues.find(threadId);
    return found == state.queues.end() ? nullptr : found->second.lock();
}

DWORD Now() {
    State& state = GetState();
    std::function<DWORD()> source;
    {
        std::lock_guard<std::mutex> lock(state.mutex);
        // Copied under the lock and called after it, so a time source may itself use the window
        // state.
        source = state.timeSource;
    }
    if (source) return source();
    using namespace std::chrono;
    return static_cast<DWORD>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

DWORD ThreadOf(HWND hwnd) {
    State& state = GetState();
    std::lock_guard<std::mutex> lock(state.mutex);
    Window* window = Find(state, hwnd);
    return window ? window->thread : 0;
}

RECT ScreenRectLocked(State& state, const Window& window) {
    RECT rect = window.rect;
    for (HWND parent = window.parent; parent;) {
        Window* p = Find(state, parent);
        if (!p) break;
        // Both edges move by the parent's left: a child at 10..30 in a parent at 100 becomes
        // 110..130.
        rect.left += p->rect.left;
        rect.right += p->rect.left;
        rect.top += p->rect.top;
        rect.bottom += p->rect.top;
        parent = p->parent;
    }
    return rect;
}

bool IsVisibleLocked(State& state, const Window& window) {
    // A parent handle that no longer resolves ends the walk, and the window counts as visible.
    for (const Window* w = &window; w; w = w->parent ? Find(state, w->parent) : nullptr)
        if (!w->Visible()) return false;
    return true;
}

HWND RootLocked(State& state, HWND hwnd) {
    Window* window = Find(state, hwnd);
    while (window && window->parent) {
        Window* parent = Find(state, window->parent);
        if (!parent) break;
        window = parent;
    }
    return window ? window->hwnd : nullptr;
}

void WakeThread(DWORD threadId) {
    if (auto queue = QueueOf(threadId)) {
        std::lock_guard<std::mutex> lock(queue->mutex);
        queue->wake.notify_all();
    }
}

void NotifyChanged(HWND topLevel) { GetDisplayBackend().WindowChanged(topLevel); }

void NotifyPresent(HWND topLevel, const RECT& dirty) { GetDisplayBackend().Present(topLevel, dirty); }

}  // namespace win::detail
