/*
 * Holds the process-wide application pointer and a main window handle for each thread; destroying
 * an application also drops the slots kept under it.
 */
#include "library/common/ApplicationBase.h"

#include "library/common/ApplicationSlots.h"

namespace tavlin {

namespace {
thread_local win::HWND tThreadMainWindow = nullptr;
}  // namespace

ApplicationBase* ApplicationBase::sInstance = nullptr;

ApplicationBase::~ApplicationBase() {
    DropApplicationSlots(this);
}

win::HWND ApplicationBase::GetMainWindowHandle() {
    return tThreadMainWindow;
}

void ApplicationBase::SetThreadMainWindow(win::HWND hwnd) {
    tThreadMainWindow = hwnd;
}

}  // namespace tavlin
