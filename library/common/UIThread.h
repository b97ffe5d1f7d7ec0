#pragma once

#include <atomic>
#include <thread>

#include "platform/win/Types.h"

namespace tavlin {

// An extra user-interface thread with a message loop of its own. Its windows raise events only by
// posting message 1125 (WM_USER+101) to the main window, with the channel in wParam and the code in
// lParam.
class UIThread {
public:
    UIThread() = default;
    // Ends the loop and joins the thread.
    virtual ~UIThread();
    UIThread(const UIThread&) = delete;
    UIThread& operator=(const UIThread&) = delete;

    // Starts the thread: InitInstance, then the loop while InitInstance returned true, then ExitInstance.
    bool CreateThread();
    // Posts WM_QUIT to the thread's queue and waits for the thread to end, answering what it sends meanwhile.
    void Quit();
    // The thread's id in the window layer; 0 before it runs.
    win::DWORD GetThreadId() const { return mThreadId.load(); }

protected:
    // Runs on the new thread before the loop; false ends the thread at once.
    virtual bool InitInstance() { return true; }
    virtual void ExitInstance() {}

private:
    void Run();

    std::thread mThread;
    std::atomic<win::DWORD> mThreadId{0};
    std::atomic<bool> mEnded{false};
};

}  // namespace tavlin
