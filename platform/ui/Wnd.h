#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/ui/Constants.h"
#include "platform/ui/HandlerTable.h"
#include "platform/win/Window.h"

// A C++ object over a window of the window layer, with MFC's dispatch: the window procedure finds
// the object of the window and calls WindowProc, which walks the class's handler tables (most
// derived first) and ends in DefWindowProc (the superclassed procedure of a subclassed window).
// WM_COMMAND, WM_NOTIFY, WM_CTLCOLOR* and WM_DRAWITEM are first offered to the control's own object
// (reflection), then to the parent's tables.
// Ownership: the object owns nothing but its attachment. A window that frees itself does so in
// PostNcDestroy, which runs after WM_NCDESTROY once no handler of the object is on the stack.
// Threads: an object is used on the thread of its window.
namespace ui {

class Wnd {
public:
    Wnd() = default;
    // Destroys a window still attached (its object no longer receives the messages).
    virtual ~Wnd();
    Wnd(const Wnd&) = delete;
    Wnd& operator=(const Wnd&) = delete;

    // The object of a window created, attached or subclassed here; null otherwise.
    static Wnd* FromHandlePermanent(HWND hwnd);
    // The name of the class in log texts ("create " + name + "failed").
    virtual std::string_view GetRuntimeClassName() const { return "Wnd"; }

    HWND GetSafeHwnd() const { return mHwnd; }

    // Creates the window with this object as its handler from its first message on. A class made by
    // AfxRegisterWndClass reaches the object from WM_NCCREATE; other classes are subclassed after
    // creation. An empty class name takes AfxRegisterWndClass(0).
    bool CreateEx(DWORD exStyle, const std::string& className, const std::string& windowName, DWORD style,
                  const win::RECT& rect, HWND parentOrOwner, UINT id, void* param = nullptr);
    bool Create(const std::string& className, const std::string& windowName, DWORD style, const win::RECT& rect,
                Wnd* parent, UINT id);
    // Makes this the object of a window without touching its procedure (its messages do not reach
    // WindowProc unless the procedure is the frame's).
    bool Attach(HWND hwnd);
    HWND Detach();
    // Routes an existing window's messages through this object; DefWindowProc then calls its old procedure.
    bool SubclassWindow(HWND hwnd);
    bool SubclassDlgItem(int id, Wnd* parent);
    HWND UnsubclassWindow();
    virtual bool DestroyWindow();

    // Called for a message of this window or a child before translation; true consumes it.
    virtual bool PreTranslateMessage(win::MSG* msg);
    virtual LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam);
    // DefWindowProc of the message being handled.
    LRESULT Default();

    // ---- the window's common calls ----
    LRESULT SendMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0) const;
    bool PostMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0) const;
    HWND GetDlgItem(int id) const;  // a direct child with the id
    int GetDlgCtrlID() const;
    int SetDlgCtrlID(int id);       // returns the previous id
    HWND GetParent() const;
    void SetIcon(HICON icon, bool big);
    bool ShowWindow(int command);
    bool IsWindowVisible() const;
    bool EnableWindow(bool enable);
    bool MoveWindow(const win::RECT& rect, bool repaint = true);
    win::RECT GetWindowRect() const;
    win::RECT GetClientRect() const;
    void SetWindowText(const std::string& text);
    std::string GetWindowText() const;
    void Invalidate(bool erase = true);
    uintptr_t SetTimer(uintptr_t id, UINT elapseMs);
    bool KillTimer(uintptr_t id);
    HWND SetFocus();

    // Keeps PostNcDestroy from running while the guard lives (a handler or a loop of the object),
    // and notes when a callback deletes the object meanwhile: after that nothing of it is touched.
    class KeepAlive {
    public:
        explicit KeepAlive(Wnd& wnd);
        ~KeepAlive();
        KeepAlive(const KeepAlive&) = delete;
        KeepAlive& operator=(const KeepAlive&) = delete;
        bool Alive() const { return !mGone; }

    private:
        friend class Wnd;
        Wnd& mWnd;
        KeepAlive* mOuter;
        bool mGone = false;
    };

    static const HandlerTable kHandlers;
    virtual const HandlerTable& Handlers() const { return kHandlers; }

protected:
    // The table walk; true when a handler took the message.
    virtual bool OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result);
    virtual bool OnCommand(WPARAM wParam, LPARAM lParam);
    virtual bool OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result);
    // A message reflected by the parent; true when this control's tables handle it.
    virtual bool OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result);
    // After WM_NCDESTROY, once no handler is on the stack; self-deleting classes `delete this` here.
    virtual void PostNcDestroy() {}
    // The procedure behind DefWindowProc when the window is not subclassed.
    virtual LRESULT DefaultProc(UINT message, WPARAM wParam, LPARAM lParam);

    // The handlers of the base table; each one's default is Default().
    virtual int OnCreate(win::CREATESTRUCT* create);
    virtual void OnDestroy();
    virtual void OnPaint();
    virtual bool OnEraseBkgnd(WPARAM dc);
    virtual void OnSize(UINT type, int cx, int cy);
    virtual void OnMove(int x, int y);
    virtual void OnTimer(uintptr_t id);
    virtual void OnClose();
    virtual void OnShowWindow(bool show, UINT status);
    virtual void OnActivate(UINT state, HWND other);
    virtual void OnSetFocus(HWND old);
    virtual void OnKillFocus(HWND next);
    virtual void OnEnable(bool enable);
    virtual void OnLButtonDown(UINT flags, win::POINT point);
    virtual void OnLButtonUp(UINT flags, win::POINT point);
    virtual void OnLButtonDblClk(UINT flags, win::POINT point);
    virtual void OnRButtonDown(UINT flags, win::POINT point);
    virtual void OnRButtonUp(UINT flags, win::POINT point);
    virtual void OnMouseMove(UINT flags, win::POINT point);
    virtual bool OnMouseWheel(UINT flags, int delta, win::POINT point);
    virtual void OnMouseHover(UINT flags, win::POINT point);
    virtual void OnMouseLeave();
    virtual void OnKeyDown(UINT key, LPARAM flags);
    virtual void OnKeyUp(UINT key, LPARAM flags);
    virtual void OnChar(UINT character, LPARAM flags);
    virtual bool OnSetCursor(HWND hwnd, UINT hitTest, UINT message);
    virtual LRESULT OnNcHitTest(win::POINT screenPoint);
    virtual void OnSysCommand(UINT command, LPARAM lParam);
    virtual void OnCaptureChanged(HWND capture);
    virtual bool OnCopyData(HWND from, const win::COPYDATASTRUCT* data);

private:
    friend LRESULT WndThunk(HWND, UINT, WPARAM, LPARAM);
    friend struct BaseHandlers;
    struct Current {
        UINT message = 0;
        WPARAM wParam = 0;
        LPARAM lParam = 0;
    };

    LRESULT Dispatch(UINT message, WPARAM wParam, LPARAM lParam);
    bool FindHandler(UINT message, UINT code, UINT id, WPARAM wParam, LPARAM lParam, LRESULT* result);
    // Offers a message to the object of the control that sent it.
    static bool Reflect(HWND control, UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result);
    void Leave();

    HWND mHwnd = nullptr;
    win::WNDPROC mSuperProc = nullptr;  // the procedure before SubclassWindow
    int mDepth = 0;                     // handlers and guards on the stack
    KeepAlive* mGuards = nullptr;       // the innermost of them
    bool mNcDestroyed = false;          // PostNcDestroy is due
    Current mCurrent;
};

// The procedure of classes whose windows are handled by Wnd objects.
LRESULT WndThunk(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

// A window class for the frame's objects, one name per combination of style, cursor and background
// ("Afx:" and the values in hexadecimal); registered on first use.
std::string AfxRegisterWndClass(UINT classStyle, win::HCURSOR cursor = 0, bool hasBackground = false,
                                uint32_t background = 0);

// Offers a message to PreTranslateMessage of its window's object and of each parent up to the
// top-level window; true when one consumed it.
bool WalkPreTranslateTree(win::MSG* msg);

}  // namespace ui
