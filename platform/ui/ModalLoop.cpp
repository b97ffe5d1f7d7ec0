/*
 * Runs dialogs modally. DoModal first asks AnswerWithoutLoop for a scripted or headless answer;
 * failing that, it disables the owner, creates the window and pumps messages in RunModalLoop until
 * EndDialog sets mEndModal, the window is gone or a quit message arrives. The answerer, the
 * headless switch and the tick are shared by all threads under gMutex, while the tick timer
 * belongs to the thread whose loop is open.
 */
#include <mutex>

#include "platform/ui/Dialog.h"
#include "platform/ui/Log.h"
#include "platform/win/Display.h"

namespace ui {
namespace {

std::mutex gMutex;
ModalAnswerer gAnswerer;
bool gHeadlessLoops = false;
ModalTick gTick;
UINT gTickPeriod = 0;

thread_local int tTickers = 0;         // modal loops open on this thread
thread_local uintptr_t tTickTimer = 0;  // their thread timer

void RunModalTick(HWND, UINT, uintptr_t, DWORD) {
    // The tick is copied under the lock and called outside it, so a tick that calls SetModalTick
    // doesn't lock gMutex twice on one thread.
    ModalTick tick;
    {
        std::lock_guard<std::mutex> lock(gMutex);
        tick = gTick;
    }
    if (tick) tick();
}

// A scripted answer, or the default answer of a headless run without a script.
std::optional<intptr_t> AnswerWithoutLoop(uint32_t templateId) {
    ModalAnswerer answerer;
    bool headlessLoops = false;
    {
        std::lock_guard<std::mutex> lock(gMutex);
        answerer = gAnswerer;
        headlessLoops = gHeadlessLoops;
    }
    const std::string name = "modal dialog " + std::to_string(templateId);
    if (answerer) {
        if (std::optional<intptr_t> answer = answerer(templateId)) {
            Log(LogLevel::Info, name + " answered " + std::to_string(*answer) + " by script");
            return answer;
        }
    }
    // Also reached when an answerer is set but returns no value for this template.
    if (win::GetDisplayBackend().Name() == "headless" && !headlessLoops) {
        Log(LogLevel::Info, name + " has no one to answer it: default answer " + std::to_string(IDCANCEL));
        return IDCANCEL;
    }
    return std::nullopt;
}

}  // namespace

void SetModalAnswerer(ModalAnswerer answerer) {
    std::lock_guard<std::mutex> lock(gMutex);
    gAnswerer = std::move(answerer);
}

void SetHeadlessModalLoops(bool run) {
    std::lock_guard<std::mutex> lock(gMutex);
    gHeadlessLoops = run;
}

void SetModalTick(ModalTick tick, UINT periodMs) {
    std::lock_guard<std::mutex> lock(gMutex);
    gTick = std::move(tick);
    gTickPeriod = periodMs;
}

ModalTicker::ModalTicker() {
    // Nested loops share the timer of the outermost one. Its period is read here once: a later
    // SetModalTick changes what runs on the next tick, not how often.
    if (tTickers++ > 0) return;
    UINT period = 0;
    {
        std::lock_guard<std::mutex> lock(gMutex);
        period = gTick ? gTickPeriod : 0;
    }
    if (period) tTickTimer = win::SetTimer(nullptr, 0, period, &RunModalTick);
}

ModalTicker::~ModalTicker() {
    if (--tTickers > 0 || !tTickTimer) return;
    win::KillTimer(nullptr, tTickTimer);
    tTickTimer = 0;
}

intptr_t Dialog::DoModal() {
    if (GetSafeHwnd()) return -1;
    KeepAlive alive(*this);
    if (std::optional<intptr_t> answer = AnswerWithoutLoop(mTemplateId)) return *answer;
    const DialogTemplate* dialog = mIndirect ? mIndirect : FindDialogTemplate(mTemplateId);
    if (!dialog) {
        Log(LogLevel::Error, "no dialog template " + std::to_string(mTemplateId));
        return -1;
    }
    // An mParent without a window gives no owner at all; mOwner and the active window are tried
    // only when mParent is null.
    HWND parent = mParent ? mParent->GetSafeHwnd() : mOwner ? mOwner : win::GetActiveWindow();
    HWND owner = parent ? win::GetAncestorRoot(parent) : nullptr;
    // An owner that was already disabled, say by an outer dialog, must stay so afterwards.
    const bool disableOwner = owner && win::IsWindowEnabled(owner);
    if (disableOwner) win::EnableWindow(owner, false);
    mModal = true;
    // Reset before CreateFrom, so an EndDialog during creation keeps its effect and the loop ends
    // before its first message.
    mEndModal = false;
    mResult = -1;
    if (CreateFrom(*dialog, owner, true)) RunModalLoop();
    if (disableOwner) win::EnableWindow(owner, true);
    if (owner && win::IsWindowVisible(owner)) win::SetActiveWindow(owner);
    if (GetSafeHwnd()) {
        ShowWindow(win::SW_HIDE);
        DestroyWindow();
    }
    mModal = false;
    return mResult;
}

void Dialog::InitModalIndirect(const DialogTemplate& dialog, HWND owner) {
    // Kept by pointer: the template must outlive DoModal.
    mIndirect = &dialog;
    mTemplateId = dialog.id;
    mOwner = owner;
}

void Dialog::RunModalLoop() {
    ModalTicker ticker;
    win::MSG msg;
    while (!mEndModal && GetSafeHwnd()) {
        if (!win::GetMessage(&msg, nullptr, 0, 0)) {
            // Posted again so that the enclosing message loop ends too.
            win::PostQuitMessage(static_cast<int32_t>(msg.wParam));
            mResult = -1;
            return;
        }
        if (WalkPreTranslateTree(&msg)) continue;
        win::TranslateMessage(&msg);
        win::DispatchMessage(&msg);
    }
}

void Dialog::EndDialog(intptr_t result) {
    mResult = result;
    mEndModal = true;
    if (!GetSafeHwnd()) return;
    ShowWindow(win::SW_HIDE);
    // GetMessage may be blocking, and mEndModal is tested only between messages.
    if (mModal) PostMessage(win::WM_NULL);  // wakes the loop
}

}  // namespace ui
