/*
 * Ties C++ objects to windows through a shared map from handle to object. WndThunk, the common
 * window procedure, looks up the object and calls Dispatch, which records the message and guards
 * the object; WindowProc then tries the handler tables and leaves the rest to the default
 * procedure. During creation a thread-local pointer hands the object to the window's first
 * message. The guards count nesting, so PostNcDestroy waits until the outermost one ends, and they
 * tell running code when the object has been deleted under it.
 */
#include "platform/ui/Wnd.h"

#include <cstdio>
#include <mutex>
#include <unordered_map>
#include <utility>

namespace ui {

namespace {

// Guards the map alone, not the objects in it. FromHandlePermanent returns its pointer after the
// lock is released, so the pointer's validity rests on using an object on its window's thread.
std::mutex gMapMutex;
std::unordered_map<HWND, Wnd*> gObjects;
// The object whose window CreateEx is making on this thread; it takes the window's first message.
thread_local Wnd* tCreating = nullptr;

void Bind(HWND hwnd, Wnd* wnd) {
    std::lock_guard<std::mutex> lock(gMapMutex);
    gObjects[hwnd] = wnd;
}

void Unbind(HWND hwnd) {
    std::lock_guard<std::mutex> lock(gMapMutex);
    gObjects.erase(hwnd);
}

win::POINT PointOf(LPARAM lParam) { return {win::GET_X_LPARAM(lParam), win::GET_Y_LPARAM(lParam)}; }

}  // namespace

// The base table: each standard message to its virtual handler.
struct BaseHandlers {
    // Like the other adapters here, it unpacks the parameters, stores the result and returns true,
    // which ends the table walk. Default processing therefore happens only if the virtual handler
    // calls Default().
    static bool Create(Wnd& w, WPARAM, LPARAM l, LRESULT& r) {
        r = w.OnCreate(reinterpret_cast<win::CREATESTRUCT*>(l));
        return true;
    }
    // Member points to a virtual function, so the call reaches the override of the most derived
    // class although the table names Wnd's version.
    template <void (Wnd::*Member)()>
    static bool Plain(Wnd& w, WPARAM, LPARAM, LRESULT& r) {
        (w.*Member)();
        // A void handler has no result to give, so the message answers 0 whatever Default()
        // returned inside it.
        r = 0;
        return true;
    }
    template <void (Wnd::*Member)(UINT, win::POINT)>
    static bool Mouse(Wnd& w, WPARAM wp, LPARAM l, LRESULT& r) {
        (w.*Member)(static_cast<UINT>(wp), PointOf(l));
        r = 0;
        return true;
    }
    template <void (Wnd::*Member)(UINT, LPARAM)>
    static bool Key(Wnd& w, WPARAM wp, LPARAM l, LRESULT& r) {
        (w.*Member)(static_cast<UINT>(wp), l);
        r = 0;
        return true;
    }
    template <void (Wnd::*Member)(HWND)>
    static bool Window(Wnd& w, WPARAM wp, LPARAM, LRESULT& r) {
        (w.*Member)(reinterpret_cast<HWND>(wp));
        r = 0;
        return true;
    }
    static bool EraseBkgnd(Wnd& w, WPARAM wp, LPARAM, LRESULT& r) {
        r = w.OnEraseBkgnd(wp) ? 1 : 0;
        return true;
    }
    static bool Size(Wnd& w, WPARAM wp, LPARAM l, LRESULT& r) {
        // Width is the low word and height the high word, both unsigned: 0x01E00280 gives 640 by
        // 480.
        w.OnSize(static_cast<UINT>(wp), win::LOWORD(static_cast<uintptr_t>(l)), win::HIWORD(static_cast<uintptr_t>(l)));
        r = 0;
        return true;
    }
    static bool Move(Wnd& w, WPARAM, LPARAM l, LRESULT& r) {
        // Unlike sizes, positions are signed: a low word of 0xFFF6 is x = -10, as happens left of
        // the primary screen.
        w.OnMove(win::GET_X_LPARAM(l), win::GET_Y_LPARAM(l));
        r = 0;
        return true;
    }
    static bool Timer(Wnd& w, WPARAM wp, LPARAM, LRESULT& r) {
        w.OnTimer(wp);
        r = 0;
        return true;
    }
    static bool ShowWindow(Wnd& w, WPARAM wp, LPARAM l, LRESULT& r) {
        w.OnShowWindow(wp != 0, static_cast<UINT>(l));
        r = 0;
        return true;
    }
    static bool Activate(Wnd& w, WPARAM wp, LPARAM l, LRESULT& r) {
        w.OnActivate(win::LOWORD(wp), reinterpret_cast<HWND>(l));
        r = 0;
        return true;
    }
    static bool Enable(Wnd& w, WPARAM wp, LPARAM, LRESULT& r) {
        w.OnEnable(wp != 0);
        r = 0;
        return true;
    }
    static bool MouseWheel(Wnd& w, WPARAM wp, LPARAM l, LRESULT& r) {
        // The wheel delta is the signed high word, so the cast is needed: 0xFF88 becomes -120
        // rather than 65416.
        r = w.OnMouseWheel(win::LOWORD(wp), static_cast<int16_t>(win::HIWORD(wp)), PointOf(l)) ? 1 : 0;
        return true;
    }
    static bool SetCursor(Wnd& w, WPARAM wp, LPARAM l, LRESULT& r) {
        r = w.OnSetCursor(reinterpret_cast<HWND>(wp), win::LOWORD(static_cast<uintptr_t>(l)),
                          win::HIWORD(static_cast<uintptr_t>(l)))
                ? 1
                : 0;
        return true;
    }
    static bool NcHitTest(Wnd& w, WPARAM, LPARAM l, LRESULT& r) {
        r = w.OnNcHitTest(PointOf(l));
        return true;
    }
    static bool SysCommand(Wnd& w, WPARAM wp, LPARAM l, LRESULT& r) {
        w.OnSysCommand(static_cast<UINT>(wp), l);
        r = 0;
        return true;
    }
    static bool CopyData(Wnd& w, WPARAM wp, LPARAM l, LRESULT& r) {
        r = w.OnCopyData(reinterpret_cast<HWND>(wp), win::CopyDataOf(l)) ? 1 : 0;
        return true;
    }
    static const HandlerEntry kEntries[];
};

using B = BaseHandlers;
// The zero code and id are not compared for these messages; FindHandler looks at them only for
// commands, notifications and their reflected forms. A derived class's entry for the same message
// is found before the one here.
const HandlerEntry BaseHandlers::kEntries[] = {
    {win::WM_CREATE, 0, 0, &B::Create},
    {win::WM_DESTROY, 0, 0, &B::Plain<&Wnd::OnDestroy>},
    {win::WM_PAINT, 0, 0, &B::Plain<&Wnd::OnPaint>},
    {win::WM_ERASEBKGND, 0, 0, &B::EraseBkgnd},
    {win::WM_SIZE, 0, 0, &B::Size},
    {win::WM_MOVE, 0, 0, &B::Move},
    {win::WM_TIMER, 0, 0, &B::Timer},
    {win::WM_CLOSE, 0, 0, &B::Plain<&Wnd::OnClose>},
    {win::WM_SHOWWINDOW, 0, 0, &B::ShowWindow},
    {win::WM_ACTIVATE, 0, 0, &B::Activate},
    {win::WM_SETFOCUS, 0, 0, &B::Window<&Wnd::OnSetFocus>},
    {win::WM_KILLFOCUS, 0, 0, &B::Window<&Wnd::OnKillFocus>},
    {win::WM_ENABLE, 0, 0, &B::Enable},
    {win::WM_LBUTTONDOWN, 0, 0, &B::Mouse<&Wnd::OnLButtonDown>},
    {win::WM_LBUTTONUP, 0, 0, &B::Mouse<&Wnd::OnLButtonUp>},
    {win::WM_LBUTTONDBLCLK, 0, 0, &B::Mouse<&Wnd::OnLButtonDblClk>},
    {win::WM_RBUTTONDOWN, 0, 0, &B::Mouse<&Wnd::OnRButtonDown>},
    {win::WM_RBUTTONUP, 0, 0, &B::Mouse<&Wnd::OnRButtonUp>},
    {win::WM_MOUSEMOVE, 0, 0, &B::Mouse<&Wnd::OnMouseMove>},
    {win::WM_MOUSEWHEEL, 0, 0, &B::MouseWheel},
    {win::WM_MOUSEHOVER, 0, 0, &B::Mouse<&Wnd::OnMouseHover>},
    {win::WM_MOUSELEAVE, 0, 0, &B::Plain<&Wnd::OnMouseLeave>},
    {win::WM_KEYDOWN, 0, 0, &B::Key<&Wnd::OnKeyDown>},
    {win::WM_KEYUP, 0, 0, &B::Key<&Wnd::OnKeyUp>},
    {win::WM_CHAR, 0, 0, &B::Key<&Wnd::OnChar>},
    {win::WM_SETCURSOR, 0, 0, &B::SetCursor},
    {win::WM_NCHITTEST, 0, 0, &B::NcHitTest},
    {win::WM_SYSCOMMAND, 0, 0, &B::SysCommand},
    {win::WM_CAPTURECHANGED, 0, 0, &B::Window<&Wnd::OnCaptureChanged>},
    {win::WM_COPYDATA, 0, 0, &B::CopyData},
};

// The null base marks the root of the chain, where the walk in FindHandler ends.
const HandlerTable Wnd::kHandlers = MakeHandlerTable(nullptr, BaseHandlers::kEntries);

LRESULT WndThunk(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    Wnd* wnd = Wnd::FromHandlePermanent(hwnd);
    // An unknown window on a thread that is inside CreateEx is taken to be the one being created.
    // The exchange clears the pointer at once, so windows made by the handlers of this first
    // message cannot claim the same object.
    if (!wnd && tCreating) {
        wnd = std::exchange(tCreating, nullptr);
        wnd->mHwnd = hwnd;
        Bind(hwnd, wnd);
    }
    // Reached by windows without an object, such as one whose object has detached itself in its
    // destructor.
    if (!wnd) return win::DefWindowProc(hwnd, message, wParam, lParam);
    return wnd->Dispatch(message, wParam, lParam);
}

Wnd::~Wnd() {
    // Guards live on the stack of functions still running. Marking all of them, not just the
    // innermost, keeps each from touching the freed object as the stack unwinds.
    for (KeepAlive* guard = mGuards; guard; guard = guard->mOuter) guard->mGone = true;
    if (!mHwnd) return;
    // The object lets go of the window before destroying it, so the destruction messages cannot
    // reach a half-destroyed object. A subclassed window gets its old procedure back first and can
    // do its own cleanup; for others UnsubclassWindow returns null and Detach is enough.
    HWND hwnd = UnsubclassWindow();
    if (!hwnd) hwnd = Detach();
    win::DestroyWindow(hwnd);
}

Wnd* Wnd::FromHandlePermanent(HWND hwnd) {
    std::lock_guard<std::mutex> lock(gMapMutex);
    auto found = gObjects.find(hwnd);
    return found == gObjects.end() ? nullptr : found->second;
}

bool Wnd::CreateEx(DWORD exStyle, const std::string& className, const std::string& windowName, DWORD style,
                   const win::RECT& rect, HWND parentOrOwner, UINT id, void* param) {
    if (mHwnd) return false;
    const std::string name = className.empty() ? AfxRegisterWndClass(0) : className;
    bool created = false;
    {
        // A creation that fails after WM_NCCREATE can already deliver WM_NCDESTROY. The guard
        // holds PostNcDestroy back until the result has been worked out from the members below.
        KeepAlive alive(*this);
        tCreating = this;
        HWND hwnd = win::CreateWindowEx(exStyle, name, windowName, style, rect.left, rect.top, rect.Width(),
                                        rect.Height(), parentOrOwner, static_cast<intptr_t>(id), param);
        // Still set when the class has another procedure or creation failed before the first
        // message. Left in place, it would bind this object to the next unknown window on the
        // thread.
        if (tCreating == this) tCreating = nullptr;
        // Skipped when WndThunk has already bound the object during creation; otherwise the class
        // has its own procedure, which becomes the default one.
        if (hwnd && FromHandlePermanent(hwnd) != this) SubclassWindow(hwnd);
        // Evaluated before the guard ends, since mHwnd may not be readable afterwards. Comparing
        // the handles also catches a window that was detached during creation.
        created = hwnd != nullptr && mHwnd == hwnd;
    }
    return created;  // a failed creation may have freed the object in PostNcDestroy
}

bool Wnd::Create(const std::string& className, const std::string& windowName, DWORD style, const win::RECT& rect,
                 Wnd* parent, UINT id) {
    return CreateEx(0, className, windowName, style, rect, parent ? parent->GetSafeHwnd() : nullptr, id);
}

bool Wnd::Attach(HWND hwnd) {
    // Keeps the relation one to one: an object holds at most one window, and a window that already
    // has an object is refused rather than taken over.
    if (mHwnd || !hwnd || !win::IsWindow(hwnd) || FromHandlePermanent(hwnd)) return false;
    mHwnd = hwnd;
    Bind(hwnd, this);
    return true;
}

HWND Wnd::Detach() {
    // Calling it with no window attached does nothing and returns null. The window itself lives
    // on, and the caller becomes responsible for it.
    HWND hwnd = std::exchange(mHwnd, nullptr);
    if (hwnd) Unbind(hwnd);
    return hwnd;
}

bool Wnd::SubclassWindow(HWND hwnd) {
    // Attached first, so that WndThunk finds the object from the first message after the procedure
    // is switched.
    if (!Attach(hwnd)) return false;
    auto previous = reinterpret_cast<win::WNDPROC>(
        win::SetWindowLongPtr(hwnd, win::GWLP_WNDPROC, reinterpret_cast<win::LONG_PTR>(&WndThunk)));
    // If the window already used WndThunk, storing it as the old procedure would make
    // DefWindowProc call back into Dispatch without end. With null, default processing goes to
    // DefaultProc instead.
    mSuperProc = previous == &WndThunk ? nullptr : previous;
    return true;
}

bool Wnd::SubclassDlgItem(int id, Wnd* parent) {
    HWND item = parent ? parent->GetDlgItem(id) : nullptr;
    return item && SubclassWindow(item);
}

HWND Wnd::UnsubclassWindow() {
    // Null means there was no old procedure to restore; the object then stays attached, and the
    // destructor relies on this to choose Detach.
    if (!mHwnd || !mSuperProc) return nullptr;
    win::SetWindowLongPtr(mHwnd, win::GWLP_WNDPROC, reinterpret_cast<win::LONG_PTR>(mSuperProc));
    mSuperProc = nullptr;
    return Detach();
}

// Does not detach here: the object still handles WM_DESTROY and WM_NCDESTROY, and Dispatch
// detaches it after the latter.
bool Wnd::DestroyWindow() { return mHwnd && win::DestroyWindow(mHwnd); }

bool Wnd::PreTranslateMessage(win::MSG*) { return false; }

LRESULT Wnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    LRESULT result = 0;
    if (OnWndMsg(message, wParam, lParam, &result)) return result;
    return DefWindowProc(message, wParam, lParam);
}

LRESULT Wnd::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    // The old procedure expects to be called through CallWindowProc with its own window, so a
    // subclassed control keeps its built-in behaviour for whatever the handlers leave alone.
    if (mSuperProc) return win::CallWindowProc(mSuperProc, mHwnd, message, wParam, lParam);
    return DefaultProc(message, wParam, lParam);
}

LRESULT Wnd::DefaultProc(UINT message, WPARAM wParam, LPARAM lParam) {
    return win::DefWindowProc(mHwnd, message, wParam, lParam);
}

// Works from the parameters saved by Dispatch, not from those a handler was given, so it is
// meaningful only while a message is being handled.
LRESULT Wnd::Default() { return DefWindowProc(mCurrent.message, mCurrent.wParam, mCurrent.lParam); }

LRESULT Wnd::Dispatch(UINT message, WPARAM wParam, LPARAM lParam) {
    KeepAlive alive(*this);
    // Messages nest: if OnLButtonDown moves the window, a WM_SIZE may be dispatched inside it.
    // Restoring the saved message afterwards lets a later Default() in OnLButtonDown refer to the
    // button message again.
    const Current saved = std::exchange(mCurrent, Current{message, wParam, lParam});
    const LRESULT result = WindowProc(message, wParam, lParam);
    // Comes before any member access, because mCurrent and the rest no longer exist; result is a
    // local and still valid.
    if (!alive.Alive()) return result;  // a handler deleted the object
    mCurrent = saved;
    // The handle is dead after this message, so the link is dropped now. PostNcDestroy is only
    // marked as due, and runs from Leave when the last guard ends, which may be the one in this
    // function.
    if (message == win::WM_NCDESTROY) {
        Detach();
        mSuperProc = nullptr;
        mNcDestroyed = true;
    }
    return result;
}

void Wnd::Leave() {
    // With a CreateEx guard around a Dispatch the depth is 2. WM_NCDESTROY in that Dispatch brings
    // it to 1 and nothing runs; the end of CreateEx brings it to 0 and PostNcDestroy follows.
    if (--mDepth > 0 || !mNcDestroyed) return;
    // Cleared first, so that guards taken inside PostNcDestroy do not start it a second time.
    mNcDestroyed = false;
    PostNcDestroy();  // may free the object: nothing of it is touched after this
}

// The guards form a linked list through the stack frames, innermost first, which the destructor of
// Wnd follows. They must end in the reverse order of their creation, as locals do.
Wnd::KeepAlive::KeepAlive(Wnd& wnd) : mWnd(wnd), mOuter(std::exchange(wnd.mGuards, this)) { ++mWnd.mDepth; }

Wnd::KeepAlive::~KeepAlive() {
    if (mGone) return;
    // Unlinked before Leave, because Leave may delete the object and its destructor would
    // otherwise still find this guard in the list.
    mWnd.mGuards = mOuter;
    mWnd.Leave();
}

bool Wnd::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
    switch (message) {
        case win::WM_COMMAND:
            *result = 0;
            // OnCommand has no result parameter, so a command answers 0 whatever its handler
            // stores.
            return OnCommand(wParam, lParam);
        case WM_NOTIFY: return OnNotify(wParam, lParam, result);
        case WM_CTLCOLORMSGBOX:
        case WM_CTLCOLOREDIT:
        case WM_CTLCOLORLISTBOX:
        case WM_CTLCOLORBTN:
        case WM_CTLCOLORDLG:
        case WM_CTLCOLORSCROLLBAR:
        case WM_CTLCOLORSTATIC:
            // For the colour messages lParam is the control's handle. If the control's object does
            // not handle the message, the search goes on in this window's own tables.
            if (Reflect(reinterpret_cast<HWND>(lParam), message, wParam, lParam, result)) return true;
            break;
        case WM_DRAWITEM:
            // Here the control's handle comes from the structure, since wParam carries only its
            // id.
            if (auto* item = reinterpret_cast<DRAWITEMSTRUCT*>(lParam);
                item && Reflect(item->hwndItem, message, wParam, lParam, result)) {
                return true;
            }
            break;
        default: break;
    }
    return FindHandler(message, 0, 0, wParam, lParam, result);
}

bool Wnd::OnCommand(WPARAM wParam, LPARAM lParam) {
    LRESULT result = 0;
    // lParam is the control's handle; it is 0 for menu items and accelerators, which have no
    // control to reflect to.
    if (lParam && Reflect(reinterpret_cast<HWND>(lParam), win::WM_COMMAND, wParam, lParam, &result)) return true;
    // The high word is the notification code and the low word the id: wParam 0x000103E8 is code 1
    // from id 1000.
    return FindHandler(win::WM_COMMAND, win::HIWORD(wParam), win::LOWORD(wParam), wParam, lParam, &result);
}

bool Wnd::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) {
    auto* header = reinterpret_cast<NMHDR*>(lParam);
    // Without a header there is no sender, code or id to match, so the message is left to the
    // default procedure.
    if (!header) return false;
    if (Reflect(header->hwndFrom, WM_NOTIFY, wParam, lParam, result)) return true;
    return FindHandler(WM_NOTIFY, header->code, static_cast<UINT>(header->idFrom), wParam, lParam, result);
}

bool Wnd::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
    UINT code = 0;
    if (message == win::WM_COMMAND) code = win::HIWORD(wParam);
    // The header is not null here when the call comes through OnNotify, which checks it before
    // reflecting.
    if (message == WM_NOTIFY) code = reinterpret_cast<NMHDR*>(lParam)->code;
    // The added base keeps reflected messages apart from the control's own, so a control can have
    // one entry for a WM_COMMAND it receives as a parent and another for one it sent. The id is 0
    // because reflected entries are not matched by id: the control is the sender itself.
    return FindHandler(WM_REFLECT_BASE + message, code, 0, wParam, lParam, result);
}

bool Wnd::Reflect(HWND control, UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
    // A control without an object of its own is skipped, and the parent's tables get the message.
    Wnd* child = control ? FromHandlePermanent(control) : nullptr;
    if (!child) return false;
    // The control may be destroyed by its own handler; its PostNcDestroy then waits at least until
    // OnChildNotify has returned.
    KeepAlive alive(*child);
    return child->OnChildNotify(message, wParam, lParam, result);
}

bool Wnd::FindHandler(UINT message, UINT code, UINT id, WPARAM wParam, LPARAM lParam, LRESULT* result) {
    // Only these four kinds carry a notification code. For any other message an entry matches on
    // the message number alone.
    const bool byCode = message == win::WM_COMMAND || message == WM_NOTIFY ||
                        message == WM_REFLECT_BASE + win::WM_COMMAND || message == WM_REFLECT_BASE + WM_NOTIFY;
    const bool byId = message == win::WM_COMMAND || message == WM_NOTIFY;
    // Goes from the most derived class's table to the base one, and through each table in order,
    // so the first matching entry gets the message first.
    for (const HandlerTable* table = &Handlers(); table; table = table->base) {
        for (size_t i = 0; i < table->count; ++i) {
            const HandlerEntry& entry = table->entries[i];
            if (entry.message != message || (byCode && entry.code != code) || (byId && entry.id != id)) continue;
            // A handler that returns false declines the message, and the search continues with
            // later entries and base tables.
            if (entry.handler(*this, wParam, lParam, *result)) return true;
        }
    }
    return false;
}

// ---- the window's common calls ----

LRESULT Wnd::SendMessage(UINT message, WPARAM wParam, LPARAM lParam) const {
    return win::SendMessage(mHwnd, message, wParam, lParam);
}

bool Wnd::PostMessage(UINT message, WPARAM wParam, LPARAM lParam) const {
    return win::PostMessage(mHwnd, message, wParam, lParam);
}

HWND Wnd::GetDlgItem(int id) const {
    // Checks the direct children in sibling order, so the first one wins when several share an id.
    for (HWND child = win::GetWindow(mHwnd, win::GW_CHILD); child; child = win::GetWindow(child, win::GW_HWNDNEXT))
        if (win::GetWindowLongPtr(child, win::GWLP_ID) == id) return child;
    return nullptr;
}

int Wnd::GetDlgCtrlID() const { return static_cast<int>(win::GetWindowLongPtr(mHwnd, win::GWLP_ID)); }

int Wnd::SetDlgCtrlID(int id) { return static_cast<int>(win::SetWindowLongPtr(mHwnd, win::GWLP_ID, id)); }

HWND Wnd::GetParent() const { return win::GetParent(mHwnd); }

void Wnd::SetIcon(HICON icon, bool big) { SendMessage(WM_SETICON, big ? ICON_BIG : ICON_SMALL, icon); }

bool Wnd::ShowWindow(int command) { return win::ShowWindow(mHwnd, command); }

bool Wnd::IsWindowVisible() const { return win::IsWindowVisible(mHwnd); }

bool Wnd::EnableWindow(bool enable) { return win::EnableWindow(mHwnd, enable); }

bool Wnd::MoveWindow(const win::RECT& rect, bool repaint) {
    // The window layer takes an origin and a size, while the rectangle holds edges.
    return win::MoveWindow(mHwnd, rect.left, rect.top, rect.Width(), rect.Height(), repaint);
}

win::RECT Wnd::GetWindowRect() const {
    win::RECT rect;
    win::GetWindowRect(mHwnd, &rect);
    return rect;
}

win::RECT Wnd::GetClientRect() const {
    win::RECT rect;
    win::GetClientRect(mHwnd, &rect);
    return rect;
}

void Wnd::SetWindowText(const std::string& text) { win::SetWindowText(mHwnd, text); }

std::string Wnd::GetWindowText() const { return win::GetWindowText(mHwnd); }

void Wnd::Invalidate(bool erase) { win::InvalidateRect(mHwnd, nullptr, erase); }

// With no callback given, the timer arrives as WM_TIMER and so reaches OnTimer.
uintptr_t Wnd::SetTimer(uintptr_t id, UINT elapseMs) { return win::SetTimer(mHwnd, id, elapseMs, nullptr); }

bool Wnd::KillTimer(uintptr_t id) { return win::KillTimer(mHwnd, id); }

HWND Wnd::SetFocus() { return win::SetFocus(mHwnd); }

// ---- default handlers ----

int Wnd::OnCreate(win::CREATESTRUCT*) { return static_cast<int>(Default()); }
// These defaults ignore their arguments, because Default() replays the recorded message. An
// override that calls the base version with changed arguments therefore does not change what the
// default procedure sees.
void Wnd::OnDestroy() { Default(); }
void Wnd::OnPaint() { Default(); }
bool Wnd::OnEraseBkgnd(WPARAM) { return Default() != 0; }
void Wnd::OnSize(UINT, int, int) { Default(); }
void Wnd::OnMove(int, int) { Default(); }
void Wnd::OnTimer(uintptr_t) { Default(); }
void Wnd::OnClose() { Default(); }
void Wnd::OnShowWindow(bool, UINT) { Default(); }
void Wnd::OnActivate(UINT, HWND) { Default(); }
void Wnd::OnSetFocus(HWND) { Default(); }
void Wnd::OnKillFocus(HWND) { Default(); }
void Wnd::OnEnable(bool) { Default(); }
void Wnd::OnLButtonDown(UINT, win::POINT) { Default(); }
void Wnd::OnLButtonUp(UINT, win::POINT) { Default(); }
void Wnd::OnLButtonDblClk(UINT, win::POINT) { Default(); }
void Wnd::OnRButtonDown(UINT, win::POINT) { Default(); }
void Wnd::OnRButtonUp(UINT, win::POINT) { Default(); }
void Wnd::OnMouseMove(UINT, win::POINT) { Default(); }
bool Wnd::OnMouseWheel(UINT, int, win::POINT) { return Default() != 0; }
void Wnd::OnMouseHover(UINT, win::POINT) { Default(); }
void Wnd::OnMouseLeave() { Default(); }
void Wnd::OnKeyDown(UINT, LPARAM) { Default(); }
void Wnd::OnKeyUp(UINT, LPARAM) { Default(); }
void Wnd::OnChar(UINT, LPARAM) { Default(); }
bool Wnd::OnSetCursor(HWND, UINT, UINT) { return Default() != 0; }
// Passed through unreduced, unlike the bool handlers, because the value is a hit-test code and not
// a yes or no.
LRESULT Wnd::OnNcHitTest(win::POINT) { return Default(); }
void Wnd::OnSysCommand(UINT, LPARAM) { Default(); }
void Wnd::OnCaptureChanged(HWND) { Default(); }
bool Wnd::OnCopyData(HWND, const win::COPYDATASTRUCT*) { return Default() != 0; }

// ---- classes and pre-translation ----

std::string AfxRegisterWndClass(UINT classStyle, win::HCURSOR cursor, bool hasBackground, uint32_t background) {
    char name[64];
    // The name is built from all the values, so equal requests share one class: style 3 with no
    // cursor or background gives "Afx:3:0:0:0". Four values of at most 8 digits fit easily in the
    // buffer.
    std::snprintf(name, sizeof(name), "Afx:%x:%x:%x:%x", classStyle, cursor, hasBackground ? 1U : 0U, background);
    win::WNDCLASS windowClass;
    windowClass.style = classStyle;
    // With this procedure the object can be bound during the window's first message, so CreateEx
    // need not subclass it.
    windowClass.lpfnWndProc = &WndThunk;
    windowClass.hCursor = cursor;
    windowClass.hasBackground = hasBackground;
    windowClass.background = background;
    windowClass.lpszClassName = name;
    win::RegisterClass(windowClass);  // false when it exists: the same class
    return name;
}

bool WalkPreTranslateTree(win::MSG* msg) {
    for (HWND hwnd = msg->hwnd; hwnd;) {
        const bool child = (win::GetWindowLongPtr(hwnd, win::GWL_STYLE) & win::WS_CHILD) != 0;
        // Read before the handler runs, which may destroy hwnd. The climb ends at the first window
        // without WS_CHILD, because GetParent would give a popup's owner and the owner is not to
        // be asked.
        const HWND parent = child ? win::GetParent(hwnd) : nullptr;
        if (Wnd* wnd = Wnd::FromHandlePermanent(hwnd)) {
            Wnd::KeepAlive alive(*wnd);
            if (wnd->PreTranslateMessage(msg)) return true;
        }
        // If the handler destroyed its window without consuming the message, the parents are not
        // asked and the message counts as not consumed.
        if (!win::IsWindow(hwnd)) return false;
        hwnd = parent;
    }
    return false;
}

}  // namespace ui
