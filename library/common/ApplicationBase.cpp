#include "library/common/ApplicationBase.h"

namespace tavlin {

namespace {
thread_local win::HWND tThreadMainWindow = nullptr;
}  // namespace

ApplicationBase* ApplicationBase::sInstance = nullptr;

ApplicationBase::~ApplicationBase() = default;

win::HWND ApplicationBase::GetMainWindowHandle() {
    return tThreadMainWindow;
}

void ApplicationBase::SetThreadMainWindow(win::HWND hwnd) {
    tThreadMainWindow = hwnd;
}

}  // namespace tavlin
