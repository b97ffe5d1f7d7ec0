#include "library/common/UIThread.h"

#include "library/common/ApplicationBase.h"
#include "library/common/Semaphore.h"
#include "platform/sys/Thread.h"
#include "platform/win/Wait.h"
#include "platform/win/Window.h"

namespace tavlin {

UIThread::~UIThread() {
    Quit();
}

bool UIThread::CreateThread() {
    if (mThread.joinable()) return false;
    Semaphore started(0);
    mEnded = false;
    mThread = sys::StartThread([this, &started] {
        mThreadId = win::GetCurrentThreadId();
        // Make the queue exist before anyone posts to it.
        win::MSG probe;
        win::PeekMessage(&probe, nullptr, 0, 0, win::PM_NOREMOVE);
        started.Post();
        Run();
        mEnded = true;
    });
    started.Wait();
    return true;
}

void UIThread::Quit() {
    if (!mThread.joinable()) return;
    win::PostThreadMessage(mThreadId, win::WM_QUIT, 0, 0);
    // The ending thread may still send to this thread's windows (activation on showing or destroying
    // its own), so sent messages run while waiting.
    win::WaitRunningSentMessages([this] { return mEnded.load(); });
    mThread.join();
}

void UIThread::Run() {
    if (InitInstance()) {
        win::MSG message;
        while (win::GetMessage(&message, nullptr, 0, 0) > 0) {
            win::TranslateMessage(&message);
            win::DispatchMessage(&message);
        }
    }
    ExitInstance();
    ApplicationBase::SetThreadMainWindow(nullptr);
}

}  // namespace tavlin
