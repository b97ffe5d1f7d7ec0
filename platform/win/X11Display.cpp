#include <poll.h>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <charconv>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <initializer_list>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/sys/CrashHandler.h"
#include "platform/sys/ForeignLoop.h"
#include "platform/win/Display.h"
#include "platform/win/detail/State.h"
#include "platform/win/detail/X11Embedder.h"
#include "platform/win/detail/X11InputMethod.h"
#include "platform/win/detail/X11KeyMapWatch.h"
#include "platform/win/detail/X11Selection.h"
#include "platform/win/detail/X11Send.h"
#include "platform/win/detail/X11ServerSockets.h"
#include "platform/win/Window.h"
#include "platform/win/X11Class.h"

#include <X11/Xatom.h>
#include <X11/Xcursor/Xcursor.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/cursorfont.h>
#include <X11/extensions/XShm.h>
#include <X11/extensions/Xfixes.h>
#include <X11/extensions/shape.h>
#include <X11/keysym.h>
#include <xkbcommon/xkbcommon.h>

// Supported: ARGB top-level windows (layered alpha under a compositor), input, expose, cursors
// (system ids as the closest font cursors, program cursors as ARGB cursors), window icons
// (_NET_WM_ICON), layered popups shaped by their alpha (input always; when no compositing manager
// blends them, the visible outline too, of their mostly opaque pixels put unpremultiplied), captioned
// windows managed and framed by the window manager (transient for their owner, WM_DELETE_WINDOW as
// SC_CLOSE, moves and resizes by the manager, minimising, moves by the
// caption through _NET_WM_MOVERESIZE), focus changes as activation, popups taking the focus, the
// manager's minimise and restore (WM_STATE) as WM_SYSCOMMAND after the fact, flashing as the urgency
// hint and _NET_WM_STATE_DEMANDS_ATTENTION, an empty window region as empty bounding and input shapes
// and no frame decorations, the work area as _NET_WORKAREA of the current desktop, a broken
// connection as the program's end (one log line, no exit code: it would wait on the lost connection),
// typed text through the X input method, else each key's keysym's character (any script).
// Missing: the skin's own frame pictures (the desktop draws the frames),
// maximising, resizing by the frame of unmanaged popups.

namespace win {
namespace {

constexpr UINT kProcessKey = 0xE5;  // VK_PROCESSKEY: text from the input method

// The UTF-8 character of a keysym; empty for keys without one.
std::string CharacterOf(KeySym keysym) {
    char buffer[8] = {};
    const int length = xkb_keysym_to_utf8(static_cast<xkb_keysym_t>(keysym), buffer, sizeof(buffer));
    return length > 1 ? std::string(buffer, static_cast<size_t>(length - 1)) : std::string();
}

struct KeyMapping {
    KeySym keysym;
    UINT virtualKey;
};

constexpr KeyMapping kKeys[] = {
    {XK_Return, VK_RETURN}, {XK_KP_Enter, VK_RETURN}, {XK_Escape, VK_ESCAPE}, {XK_BackSpace, VK_BACK},
    {XK_Tab, VK_TAB},       {XK_space, VK_SPACE},     {XK_Left, VK_LEFT},     {XK_Right, VK_RIGHT},
    {XK_Up, VK_UP},         {XK_Down, VK_DOWN},       {XK_Delete, VK_DELETE}, {XK_Insert, VK_INSERT},
    {XK_Home, VK_HOME},     {XK_End, VK_END},         {XK_Prior, VK_PRIOR},   {XK_Next, VK_NEXT},
    {XK_Shift_L, VK_SHIFT}, {XK_Shift_R, VK_SHIFT},   {XK_Control_L, VK_CONTROL}, {XK_Control_R, VK_CONTROL},
    {XK_Alt_L, VK_MENU},    {XK_Alt_R, VK_MENU},
    // Shift+Tab comes as ISO_Left_Tab; the keypad's keys without Num Lock navigate.
    {XK_ISO_Left_Tab, VK_TAB}, {XK_KP_Tab, VK_TAB}, {XK_KP_Space, VK_SPACE},
    {XK_KP_Left, VK_LEFT},  {XK_KP_Right, VK_RIGHT},  {XK_KP_Up, VK_UP},      {XK_KP_Down, VK_DOWN},
    {XK_KP_Home, VK_HOME},  {XK_KP_End, VK_END},      {XK_KP_Prior, VK_PRIOR}, {XK_KP_Next, VK_NEXT},
    {XK_KP_Insert, VK_INSERT}, {XK_KP_Delete, VK_DELETE},
    {XK_KP_Multiply, VK_MULTIPLY}, {XK_KP_Add, VK_ADD}, {XK_KP_Subtract, VK_SUBTRACT},
    {XK_KP_Decimal, VK_DECIMAL}, {XK_KP_Divide, VK_DIVIDE},
};

UINT VirtualKeyOf(KeySym keysym) {
    if (keysym >= XK_a && keysym <= XK_z) return static_cast<UINT>('A' + (keysym - XK_a));
    if (keysym >= XK_A && keysym <= XK_Z) return static_cast<UINT>('A' + (keysym - XK_A));
    if (keysym >= XK_0 && keysym <= XK_9) return static_cast<UINT>('0' + (keysym - XK_0));
    if (keysym >= XK_F1 && keysym <= XK_F12) return static_cast<UINT>(VK_F1 + (keysym - XK_F1));
    if (keysym >= XK_KP_0 && keysym <= XK_KP_9) return static_cast<UINT>(VK_NUMPAD0 + (keysym - XK_KP_0));
    for (const KeyMapping& mapping : kKeys)
        if (mapping.keysym == keysym) return mapping.virtualKey;
    return 0;
}

constexpr long kMoveResizeMove = 8;
constexpr long kIconicState = 3;  // WM_STATE
constexpr long kNormalState = 1;
constexpr long kNetWmStateRemove = 0, kNetWmStateAdd = 1;
constexpr long kMaxShapeRectangles = 4096;  // _NET_WM_MOVERESIZE_MOVE
// Events a layered popup that shows its kept picture is not told: the answers to its own requests.
constexpr long kBackedEvents = ExposureMask | StructureNotifyMask;
// Pictures of at most this many pixels are put through the socket, larger ones through shared memory.
constexpr int64_t kSocketPixels = 256 * 256;
constexpr long kMaxDesktops = 64;  // the work areas read at most
constexpr size_t kMostKeptEvents = 256;  // events kept for another thread's windows

// X errors (a window the manager already destroyed, a restack of reparented windows) are not fatal.
int IgnoreXError(::Display*, XErrorEvent*) { return 0; }

std::mutex gLostMutex;
DisplayLostNotice gLostNotice;
std::atomic<bool> gConnectionLost{false};
std::atomic<pid_t> gEndingThread{0};  // the thread that ends the program for it

// Tells the notice (or the error output) why and ends the process at once, taking no lock of the
// display. The first thread ends it; a second one waits for that.
[[noreturn]] void EndForTheServer(const std::string& why) {
    if (gConnectionLost.exchange(true)) {
        for (;;) pause();
    }
    gEndingThread = ::gettid();
    DisplayLostNotice notice;
    {
        std::lock_guard<std::mutex> lock(gLostMutex);
        notice = gLostNotice;
    }
    if (notice) notice(why);
    else (void)!write(STDERR_FILENO, (why + "\n").data(), why.size() + 1);
    _exit(1);
}

// Xlib calls this on the thread that found a connection broken, with the connection's own lock held;
// it must not return.
[[noreturn]] void EndOnBrokenConnection(const std::string& display) {
    EndForTheServer("the X server of display " + display + " is gone: the program ends");
}

int ConnectionBroken(::Display* display) { EndOnBrokenConnection(display ? DisplayString(display) : "?"); }

// The connection of the backend in use, null for none.
std::atomic<::Display*> gServerDisplay{nullptr};

// True when the server's end of the connection is closed: its socket hangs up, unread data or not.
// Safe in a signal handler.
bool ServerHungUp(::Display* display) {
    pollfd entry{ConnectionNumber(display), POLLIN, 0};
    return ::poll(&entry, 1, 0) == 1 && (entry.revents & (POLLHUP | POLLERR)) != 0;
}

// Libraries sharing a connection with Xlib (the toolkit's drawing, the page engine's GL) may assert or
// fault on a broken connection before Xlib calls ConnectionBroken on any thread: once the server is
// gone, such a crash is its going as well. The server closes its connections one after another, so a
// library's may be closed while the backend's is still whole.
void EndIfServerGone(int) {
    if (gEndingThread == ::gettid()) _exit(1);  // a fault while telling why
    ::Display* display = gServerDisplay;
    if (gConnectionLost || (display && (ServerHungUp(display) || detail::ServerHungUpAConnection())))
        EndOnBrokenConnection(display ? DisplayString(display) : "?");
}

// The X server's time of the member's last press of a key or button in a window of the program (any
// of its connections); 0 before the first.
std::atomic<unsigned long> gUserTime{0};

std::atomic<bool> gSharingFailed{false};
int NoteSharingError(::Display*, XErrorEvent*) {
    gSharingFailed = true;
    return 0;
}

// A window's picture in memory that the server reads too (MIT-SHM): a put sends no pixels over the
// connection. Null image where the server cannot attach it (a display on another machine).
class SharedImage {
public:
    SharedImage(::Display* display, Visual* visual, int depth, int32_t width, int32_t height)
        : mDisplay(display) {
        mImage = XShmCreateImage(display, visual, static_cast<unsigned>(depth), ZPixmap, nullptr, &mInfo,
                                 static_cast<unsigned>(width), static_cast<unsigned>(height));
        if (!mImage) return;
        mInfo.shmid = shmget(IPC_PRIVATE, static_cast<size_t>(mImage->bytes_per_line) * mImage->height,
                             IPC_CREAT | 0600);
        if (mInfo.shmid >= 0) mInfo.shmaddr = static_cast<char*>(shmat(mInfo.shmid, nullptr, 0));
        if (mInfo.shmid < 0 || mInfo.shmaddr == reinterpret_cast<char*>(-1)) {
            if (mInfo.shmid >= 0) shmctl(mInfo.shmid, IPC_RMID, nullptr);
            mInfo.shmaddr = nullptr;
            Release();
            return;
        }
        mImage->data = mInfo.shmaddr;
        mInfo.readOnly = True;
        XSync(display, False);
        gSharingFailed = false;
        XErrorHandler previous = XSetErrorHandler(&NoteSharingError);
        mAttached = XShmAttach(display, &mInfo) && (XSync(display, False), !gSharingFailed);
        XSetErrorHandler(previous);
        shmctl(mInfo.shmid, IPC_RMID, nullptr);  // gone once both sides let go
        if (!mAttached) Release();
    }
    ~SharedImage() { Release(); }
    SharedImage(const SharedImage&) = delete;
    SharedImage& operator=(const SharedImage&) = delete;

    XImage* Image() const { return mImage; }
    int32_t Width() const { return mImage ? mImage->width : 0; }
    int32_t Height() const { return mImage ? mImage->height : 0; }

private:
    void Release() {
        if (mAttached) XShmDetach(mDisplay, &mInfo);
        mAttached = false;
        if (mInfo.shmaddr) shmdt(mInfo.shmaddr);
        mInfo.shmaddr = nullptr;
        if (mImage) {
            mImage->data = nullptr;
            XDestroyImage(mImage);
        }
        mImage = nullptr;
    }

    ::Display* mDisplay;
    XShmSegmentInfo mInfo{};
    XImage* mImage = nullptr;
    bool mAttached = false;
};

// Unpremultiplied ARGB of a premultiplied BGRA pixel (the byte order is the same).
unsigned long Unpremultiplied(uint32_t pixel) {
    const uint32_t alpha = pixel >> 24;
    if (alpha == 0) return 0;
    if (alpha == 255) return pixel;
    uint32_t out = alpha << 24;
    for (int shift = 0; shift < 24; shift += 8)
        out |= std::min<uint32_t>(255, ((pixel >> shift) & 0xFF) * 255 / alpha) << shift;
    return out;
}

bool SameRectangles(const std::vector<XRectangle>& a, const std::vector<XRectangle>& b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](const XRectangle& l, const XRectangle& r) {
        return l.x == r.x && l.y == r.y && l.width == r.width && l.height == r.height;
    });
}

// Without a compositing manager the server shows a layered window's pixels opaque: its visible
// outline takes the pixels at least half opaque, the edge an antialiased outline is drawn about, so
// the faint fringe of a soft edge does not show as a dark rim.
constexpr uint32_t kOpaqueEnough = 128;

// A layered picture's alpha as the server takes it, the pixels of alpha `least` and more: bands of
// rectangles (equal neighbouring rows merged), or a 1-bit mask (XBM rows, low bit first) where the
// bands would pass `limit` rectangles.
// A mask serves the input shape only: the server takes seconds to clip drawing to a bounding shape of
// so many pieces, so the visible outline is then each row's span from its first to its last opaque
// pixel (or the box of them all).
struct AlphaShape {
    int32_t width = 0;
    int32_t height = 0;
    std::vector<XRectangle> bands;
    std::vector<char> mask;
    std::vector<XRectangle> hull;  // with a mask: the outline

    bool operator==(const AlphaShape& other) const {
        return width == other.width && height == other.height && mask == other.mask &&
               SameRectangles(bands, other.bands) && SameRectangles(hull, other.hull);
    }
};

// Appends the runs of a row as one-pixel-high rectangles, or grows the previous row's when equal.
class BandBuilder {
public:
    explicit BandBuilder(std::vector<XRectangle>* out) : mOut(out) {}
    // False when the rectangles would pass `limit`.
    bool AddRow(int32_t y, const std::vector<std::pair<int32_t, int32_t>>& runs, size_t limit) {
        if (y > 0 && runs == mPrevious) {
            RepeatRow();
            return true;
        }
        if (mOut->size() + runs.size() > limit) return false;
        mPreviousFirst = mOut->size();
        for (const auto& [start, end] : runs)
            mOut->push_back(XRectangle{static_cast<short>(start), static_cast<short>(y),
                                       static_cast<unsigned short>(end - start), 1});
        mPrevious = runs;
        return true;
    }
    // The row below the last one added has the same runs.
    void RepeatRow() {
        for (size_t i = mPreviousFirst; i < mOut->size(); ++i) ++(*mOut)[i].height;
    }

private:
    std::vector<XRectangle>* mOut;
    std::vector<std::pair<int32_t, int32_t>> mPrevious;
    size_t mPreviousFirst = 0;
};

// 1 for each pixel of a row of alpha `least` or more, else 0 (a loop the compiler vectorises).
void CoverageOf(const uint32_t* row, int32_t width, uint32_t least, uint8_t* out) {
    for (int32_t x = 0; x < width; ++x) out[x] = static_cast<uint8_t>((row[x] >> 24) >= least);
}

// The runs of 1 in a row's coverage.
void VisibleRuns(const uint8_t* coverage, int32_t width, std::vector<std::pair<int32_t, int32_t>>& runs) {
    runs.clear();
    const uint8_t* const end = coverage + width;
    for (const uint8_t* at = coverage; at != end;) {
        const auto* start = static_cast<const uint8_t*>(std::memchr(at, 1, static_cast<size_t>(end - at)));
        if (!start) break;
        const auto* stop = static_cast<const uint8_t*>(std::memchr(start, 0, static_cast<size_t>(end - start)));
        at = stop ? stop : end;
        runs.emplace_back(static_cast<int32_t>(start - coverage), static_cast<int32_t>(at - coverage));
    }
}

std::atomic<uint64_t> gShapeBuilds{0};

AlphaShape AlphaShapeOf(const uint32_t* pixels, int32_t width, int32_t height, size_t limit, uint32_t least) {
    AlphaShape shape{width, height, {}, {}, {}};
    std::vector<std::pair<int32_t, int32_t>> runs;
    BandBuilder bands(&shape.bands);
    bool tooMany = false;
    // Most rows cover what the row above covers: their coverage is compared before runs are sought.
    std::vector<uint8_t> coverage(static_cast<size_t>(width) * 2);
    uint8_t* row = coverage.data();
    uint8_t* above = row + width;
    for (int32_t y = 0; y < height && !tooMany; ++y) {
        CoverageOf(pixels + static_cast<size_t>(y) * width, width, least, row);
        if (y > 0 && std::memcmp(row, above, static_cast<size_t>(width)) == 0) {
            bands.RepeatRow();
            continue;
        }
        VisibleRuns(row, width, runs);
        tooMany = !bands.AddRow(y, runs, limit);
        std::swap(row, above);
    }
    if (!tooMany) return shape;
    shape.bands.clear();
    const size_t stride = (static_cast<size_t>(width) + 7) / 8;
    shape.mask.assign(stride * static_cast<size_t>(height), 0);
    BandBuilder hull(&shape.hull);
    bool hullFits = true;
    int32_t left = width, top = height, right = 0, bottom = 0;
    for (int32_t y = 0; y < height; ++y) {
        const uint32_t* row = pixels + static_cast<size_t>(y) * width;
        char* bits = shape.mask.data() + stride * static_cast<size_t>(y);
        int32_t first = -1, last = -1;
        for (int32_t x = 0; x < width; ++x) {
            if ((row[x] >> 24) < least) continue;
            bits[x >> 3] = static_cast<char>(bits[x >> 3] | (1 << (x & 7)));
            if (first < 0) first = x;
            last = x;
        }
        runs.clear();
        if (first >= 0) {
            runs.emplace_back(first, last + 1);
            left = std::min(left, first);
            right = std::max(right, last + 1);
            top = std::min(top, y);
            bottom = y + 1;
        }
        if (hullFits) hullFits = hull.AddRow(y, runs, limit);
    }
    if (!hullFits) {
        shape.hull.clear();
        if (right > left)
            shape.hull.push_back(XRectangle{static_cast<short>(left), static_cast<short>(top),
                                            static_cast<unsigned short>(right - left),
                                            static_cast<unsigned short>(bottom - top)});
    }
    return shape;
}

unsigned int CursorShapeOf(HCURSOR cursor) {
    switch (cursor) {
        case IDC_HAND: return XC_hand2;
        case IDC_IBEAM: return XC_xterm;
        case IDC_WAIT: return XC_watch;
        case IDC_NO: return XC_X_cursor;
        default: return XC_left_ptr;
    }
}

// Each top-level window is an X window on a 32-bit ARGB visual (so layered windows keep their alpha
// under a compositor); pixels are pushed with XPutImage, device input becomes injected input.
class X11Backend : public DisplayBackend {
public:
    explicit X11Backend(::Display* display) : mDisplay(display) {
        int screen = DefaultScreen(display);
        XVisualInfo info{};
        if (XMatchVisualInfo(display, screen, 32, TrueColor, &info)) {
            mVisual = info.visual;
            mDepth = 32;
        } else {
            mVisual = DefaultVisual(display, screen);
            mDepth = DefaultDepth(display, screen);
        }
        mColormap = XCreateColormap(display, RootWindow(display, screen), mVisual, AllocNone);
        mProtocols = XInternAtom(display, "WM_PROTOCOLS", False);
        mDeleteWindow = XInternAtom(display, "WM_DELETE_WINDOW", False);
        mWmIcon = XInternAtom(display, "_NET_WM_ICON", False);
        mMoveResize = XInternAtom(display, "_NET_WM_MOVERESIZE", False);
        mWmState = XInternAtom(display, "WM_STATE", False);
        mNetWmState = XInternAtom(display, "_NET_WM_STATE", False);
        mDemandsAttention = XInternAtom(display, "_NET_WM_STATE_DEMANDS_ATTENTION", False);
        mStateAbove = XInternAtom(display, "_NET_WM_STATE_ABOVE", False);
        mNetWmUserTime = XInternAtom(display, "_NET_WM_USER_TIME", False);
        mNetWmName = XInternAtom(display, "_NET_WM_NAME", False);
        mUtf8String = XInternAtom(display, "UTF8_STRING", False);
        mNetWorkArea = XInternAtom(display, "_NET_WORKAREA", False);
        mNetFrameExtents = XInternAtom(display, "_NET_FRAME_EXTENTS", False);
        mNetRequestFrameExtents = XInternAtom(display, "_NET_REQUEST_FRAME_EXTENTS", False);
        mNetCurrentDesktop = XInternAtom(display, "_NET_CURRENT_DESKTOP", False);
        mNetActiveWindow = XInternAtom(display, "_NET_ACTIVE_WINDOW", False);
        mNetWmPid = XInternAtom(display, "_NET_WM_PID", False);
        mMotifHints = XInternAtom(display, "_MOTIF_WM_HINTS", False);
        XSelectInput(display, DefaultRootWindow(display), PropertyChangeMask);  // the manager's active window
        mCompositor.atom = XInternAtom(display, ("_NET_WM_CM_S" + std::to_string(screen)).c_str(), False);
        mWmSelection.atom = XInternAtom(display, ("WM_S" + std::to_string(screen)).c_str(), False);
        int eventBase = 0, errorBase = 0;
        // The owners of the manager selections as the server tells their changes: no round trip to ask.
        int fixesMajor = 1, fixesMinor = 0;
        if (XFixesQueryExtension(display, &mFixesEvent, &errorBase) &&
            XFixesQueryVersion(display, &fixesMajor, &fixesMinor) && fixesMajor >= 1) {
            for (ManagerSelection* selection : {&mCompositor, &mWmSelection}) {
                XFixesSelectSelectionInput(display, DefaultRootWindow(display), selection->atom,
                                           XFixesSetSelectionOwnerNotifyMask | XFixesSelectionWindowDestroyNotifyMask |
                                               XFixesSelectionClientCloseNotifyMask);
                selection->owned = XGetSelectionOwner(display, selection->atom) != None;
                selection->watched = true;
            }
        }
        mHasShape = XShapeQueryExtension(display, &eventBase, &errorBase);
        mSharing = XShmQueryExtension(display);
        if (mSharing) mShmCompletion = XShmGetEventBase(display) + ShmCompletion;
        // Rectangles of one shape request (8 bytes each) within the server's request size.
        const long requestBytes = XMaxRequestSize(display) * 4L - 64;
        mShapeLimit = static_cast<size_t>(std::clamp<long>(requestBytes / 8, 0, kMaxShapeRectangles));
        XSetErrorHandler(&IgnoreXError);
        mInput = std::make_unique<detail::X11InputMethod>(display);
        mKeyMap = std::make_unique<detail::X11KeyMapWatch>(DisplayString(display));
        mSelection = std::make_unique<detail::X11Selection>(display);
        mEmbedder = std::make_unique<detail::X11Embedder>(display, mVisual, mDepth, mColormap);
        gServerDisplay = display;
        detail::RememberServerOf(ConnectionNumber(display));
        sys::SetCrashFilter(&EndIfServerGone);
    }

    ~X11Backend() override {
        ::Display* inUse = mDisplay;
        gServerDisplay.compare_exchange_strong(inUse, nullptr);
        if (gConnectionLost) return;
        std::lock_guard<std::mutex> lock(mMutex);
        for (auto& [hwnd, window] : mWindows) Destroy(window);
        mEmbedder.reset();
        mSelection.reset();
        mInput.reset();
        mKeyMap.reset();
        for (auto& [id, cursor] : mCursors) XFreeCursor(mDisplay, cursor);
        XFreeColormap(mDisplay, mColormap);
        XCloseDisplay(mDisplay);
    }

    std::string Name() const override { return "x11"; }
    std::string Address() const override { return DisplayString(mDisplay); }

    SIZE ScreenSize() const override {
        std::lock_guard<std::mutex> lock(mMutex);
        int screen = DefaultScreen(mDisplay);
        return SIZE{DisplayWidth(mDisplay, screen), DisplayHeight(mDisplay, screen)};
    }

    // _NET_WORKAREA of the current desktop (the first when the current one has none), within the
    // screen; the screen when the window manager sets none.
    RECT WorkArea() const override {
        std::lock_guard<std::mutex> lock(mMutex);
        const int screen = DefaultScreen(mDisplay);
        const RECT whole{0, 0, DisplayWidth(mDisplay, screen), DisplayHeight(mDisplay, screen)};
        const ::Window root = RootWindow(mDisplay, screen);
        const std::vector<long> current = PropertyValues(root, mNetCurrentDesktop, 1);
        const std::vector<long> areas = PropertyValues(root, mNetWorkArea, 4 * kMaxDesktops);
        size_t desktop = current.empty() || current[0] < 0 ? 0 : static_cast<size_t>(current[0]);
        if (areas.size() < 4 * (desktop + 1)) desktop = 0;
        if (areas.size() < 4) return whole;
        const long* area = &areas[4 * desktop];
        const long left = std::clamp<long>(area[0], 0, whole.right);
        const long top = std::clamp<long>(area[1], 0, whole.bottom);
        const long right = std::clamp<long>(area[0] + std::clamp<long>(area[2], 0, whole.right), left, whole.right);
        const long bottom = std::clamp<long>(area[1] + std::clamp<long>(area[3], 0, whole.bottom), top, whole.bottom);
        if (right <= left || bottom <= top) return whole;
        return RECT{static_cast<int32_t>(left), static_cast<int32_t>(top), static_cast<int32_t>(right),
                    static_cast<int32_t>(bottom)};
    }

    // _NET_FRAME_EXTENTS of a framed window (left, right, top, bottom; each taken as at most 256);
    // before the manager has set them, those of another of our framed windows it shows.
    RECT FrameExtents(HWND hwnd) const override {
        std::lock_guard<std::mutex> lock(mMutex);
        auto found = mWindows.find(hwnd);
        if (found == mWindows.end() || !found->second.managed) return RECT{};
        std::vector<long> widths = PropertyValues(found->second.id, mNetFrameExtents, 4);
        for (auto other = mWindows.begin(); widths.size() < 4 && other != mWindows.end(); ++other) {
            if (other->second.managed && other->second.mapped)
                widths = PropertyValues(other->second.id, mNetFrameExtents, 4);
        }
        if (widths.size() < 4) return RECT{};
        const auto width = [](long value) { return static_cast<int32_t>(std::clamp<long>(value, 0, 256)); };
        return RECT{width(widths[0]), width(widths[2]), width(widths[1]), width(widths[3])};
    }

    void WindowCreated(HWND hwnd) override {
        const DWORD thread = detail::ThreadOf(hwnd);
        RECT rect;
        GetWindowRect(hwnd, &rect);
        const auto style = static_cast<DWORD>(GetWindowLongPtr(hwnd, GWL_STYLE));
        // Captioned windows are the manager's to frame; popups without a caption place themselves.
        const bool managed = (style & WS_CAPTION) == WS_CAPTION || !(style & WS_POPUP);
        HWND owner = GetWindow(hwnd, GW_OWNER);
        std::lock_guard<std::mutex> lock(mMutex);
        XSetWindowAttributes attributes{};
        attributes.colormap = mColormap;
        attributes.border_pixel = 0;
        // Without a compositing manager a window's background shows black wherever a new outline or
        // size uncovers it before its picture comes: it has none, and what was on the screen stays
        // there meanwhile. A compositing manager blends the clear background, which shows nothing.
        attributes.background_pixel = 0;
        attributes.background_pixmap = None;
        const unsigned long background = Composited() ? CWBackPixel : CWBackPixmap;
        attributes.override_redirect = managed ? False : True;
        attributes.event_mask = ExposureMask | ButtonPressMask | ButtonReleaseMask | PointerMotionMask |
                                KeyPressMask | KeyReleaseMask | StructureNotifyMask | FocusChangeMask |
                                PropertyChangeMask;
        ::Window window = XCreateWindow(
            mDisplay, DefaultRootWindow(mDisplay), rect.left, rect.top, std::max(rect.Width(), 1),
            std::max(rect.Height(), 1), 0, mDepth, InputOutput, mVisual,
            CWColormap | CWBorderPixel | background | CWOverrideRedirect | CWEventMask, &attributes);
        const std::string title = GetWindowText(hwnd);
        StoreTitle(window, title);
        SetX11Class(mDisplay, window);
        if (managed) {
            XSetWMProtocols(mDisplay, window, &mDeleteWindow, 1);
            XSizeHints hints{};
            hints.flags = PPosition | USPosition;  // the program places its windows
            hints.x = rect.left;
            hints.y = rect.top;
            XSetWMNormalHints(mDisplay, window, &hints);
            if (auto found = mWindows.find(owner); found != mWindows.end())
                XSetTransientForHint(mDisplay, window, found->second.id);
            // The manager tells the frame it will give (EWMH), so the window can be placed before it shows.
            XEvent request{};
            request.xclient.type = ClientMessage;
            request.xclient.window = window;
            request.xclient.message_type = mNetRequestFrameExtents;
            request.xclient.format = 32;
            XSendEvent(mDisplay, DefaultRootWindow(mDisplay), False,
                       SubstructureRedirectMask | SubstructureNotifyMask, &request);
        }
        long filterEvents = 0;
        XIC context = mInput->CreateContext(window, &filterEvents);
        if (filterEvents) XSelectInput(mDisplay, window, attributes.event_mask | filterEvents);
        XWindow created;
        created.id = window;
        created.eventMask = attributes.event_mask | filterEvents;
        created.backedEventMask = (attributes.event_mask & ~kBackedEvents) | filterEvents;
        created.managed = managed;
        created.rect = rect;
        created.ic = context;
        created.title = title;
        created.thread = thread;
        mWindows[hwnd] = std::move(created);
        mHandles[window] = hwnd;
        XFlush(mDisplay);
    }

    void WindowDestroyed(HWND hwnd) override {
        if (gConnectionLost) return;  // the thread that found it so holds the lock for ever
        std::lock_guard<std::mutex> lock(mMutex);
        auto found = mWindows.find(hwnd);
        if (found == mWindows.end()) return;
        mEmbedder->ForgetParent(found->second.id);
        if (auto waiting = mForThreads.find(found->second.thread); waiting != mForThreads.end()) {
            std::erase_if(waiting->second,
                          [&](const XEvent& event) { return WindowOf(event) == found->second.id; });
            if (waiting->second.empty()) mForThreads.erase(waiting);
        }
        Destroy(found->second);
        mHandles.erase(found->second.id);
        mWindows.erase(found);
        XFlush(mDisplay);
    }

    void WindowChanged(HWND hwnd) override {
        // The manager may place the window while its layer's rect is read, or have placed it before the
        // layer took that place: the rect read is then stale.
        unsigned configured = 0;
        bool placing = false;
        {
            std::lock_guard<std::mutex> lock(mMutex);
            auto found = mWindows.find(hwnd);
            if (found != mWindows.end()) {
                configured = found->second.configured;
                placing = found->second.taken != configured;
            }
        }
        RECT rect;
        if (!GetWindowRect(hwnd, &rect)) return;
        const bool visible = IsWindowVisible(hwnd);
        const bool iconic = IsIconic(hwnd);
        std::vector<RECT> region;
        const bool hasRegion = GetWindowRgn(hwnd, &region);
        const bool hidden = hasRegion && region.empty();
        const std::string title = GetWindowText(hwnd);
        const uint64_t ticket = ++mStackTickets;
        const std::vector<detail::StackEntry> order = detail::StackOrder();
        const HWND activeWindow = GetActiveWindow();
        const bool active = activeWindow == hwnd && !(GetWindowLongPtr(hwnd, GWL_EXSTYLE) & WS_EX_NOACTIVATE);
        const bool layered = (GetWindowLongPtr(hwnd, GWL_EXSTYLE) & WS_EX_LAYERED) != 0;
        const bool topmost = std::any_of(order.begin(), order.end(), [hwnd](const detail::StackEntry& entry) {
            return entry.hwnd == hwnd && entry.topmost;
        });
        bool repaint = false;
        bool wait = false;
        {
            std::lock_guard<std::mutex> lock(mMutex);
            auto found = mWindows.find(hwnd);
            if (found == mWindows.end()) return;
            XWindow& window = found->second;
            // Shown, resized, restyled, given a region or stacked anew, the window takes its whole
            // picture; a move keeps it.
            repaint = window.rect.Width() != rect.Width() || window.rect.Height() != rect.Height() ||
                      layered != window.layered || hasRegion != window.hasRegion || region != window.region;
            window.layered = layered;
            window.hasRegion = hasRegion;
            window.region = std::move(region);
            const unsigned long before = NextRequest(mDisplay);
            // A layered popup takes a new size with its picture of that size (and its outline), in one go.
            const bool resized = rect.Width() != window.rect.Width() || rect.Height() != window.rect.Height();
            // A rect read before the manager's last placement is not sent back: the layer takes that
            // placement next (Configured) and comes here again with it.
            const bool stale = placing || window.configured != configured;
            const bool moved = !stale && !(window.rect == rect) && !(layered && !window.managed && resized);
            if (moved) MoveResize(window, rect);
            if (title != window.title) {
                StoreTitle(window.id, title);
                window.title = title;
            }
            if (hidden != window.hidden) {
                // Nothing of the window shows or takes input; the manager still lists it.
                for (int kind : {ShapeBounding, ShapeInput}) {
                    if (hidden) XShapeCombineRectangles(mDisplay, window.id, kind, 0, 0, nullptr, 0, ShapeSet, Unsorted);
                    else XShapeCombineMask(mDisplay, window.id, kind, 0, 0, None, ShapeSet);
                }
                // Nor does the manager's frame: no decorations (flags, functions, decorations, input
                // mode, status).
                if (window.managed && hidden) {
                    const long motif[5] = {2, 0, 0, 0, 0};
                    XChangeProperty(mDisplay, window.id, mMotifHints, mMotifHints, 32, PropModeReplace,
                                    reinterpret_cast<const unsigned char*>(motif), 5);
                } else if (window.managed) {
                    XDeleteProperty(mDisplay, window.id, mMotifHints);
                }
                window.hidden = hidden;
                repaint = true;
                window.shaped = window.outlined = false;  // the picture's outline is set again when shown
                window.shape = window.outline = AlphaShape{};
            }
            if (window.managed) KeepAbove(window, topmost);
            // A minimise or restore of the manager that the window's thread has not taken yet leaves
            // the server as the manager made it.
            if (window.pending && (window.pending == SC_MINIMIZE) == iconic) window.pending = 0;
            if (window.pending) {
                // waits for the layer
            } else if (visible && iconic && window.managed) {
                if (!window.iconic) XIconifyWindow(mDisplay, window.id, DefaultScreen(mDisplay));
            } else if (visible && !iconic) {
                if (!window.mapped && window.managed) {
                    // The manager focuses a framed window shown activated after the member's last input
                    // in the program, not one shown without activation or before any input (EWMH's
                    // user time, 0: never).
                    const long time = active ? static_cast<long>(gUserTime) : 0;
                    XChangeProperty(mDisplay, window.id, mNetWmUserTime, XA_CARDINAL, 32, PropModeReplace,
                                    reinterpret_cast<const unsigned char*>(&time), 1);
                }
                if (!window.mapped) XMapWindow(mDisplay, window.id);
                repaint = repaint || !window.mapped;
                // Activated while still hidden (shown and activated at once): it takes the focus
                // now that it can, so a focus going to another client later reaches us.
                if (active && !window.managed && !window.mapped) TakeFocus(window.id);
            } else if (window.mapped || window.iconic) {
                XUnmapWindow(mDisplay, window.id);
                window.above = false;  // the manager forgets a withdrawn window's state
            }
            if (!window.pending) {
                window.iconic = visible && iconic;
                window.mapped = visible && !iconic;
            }
            if (StackLocked(ticket, order, activeWindow, false)) repaint = true;
            // A layered window that only moved (one request) goes there with its next picture, or with
            // the next look for input; other changes are done when this returns.
            const unsigned long sent = NextRequest(mDisplay) - before;
            wait = sent > 0 && !(layered && moved && sent == 1);
            repaint = repaint && visible && !iconic;
            if (wait && !repaint) XSync(mDisplay, False);
        }
        if (repaint && !Put(hwnd, RECT{0, 0, rect.Width(), rect.Height()}, layered, wait) && wait) Sync();
    }

    // A layered window's pictures come every frame: they are sent without waiting for the server.
    void Present(HWND hwnd, const RECT& dirty) override {
        const bool layered = (GetWindowLongPtr(hwnd, GWL_EXSTYLE) & WS_EX_LAYERED) != 0;
        Put(hwnd, dirty, layered, !layered);
    }

    void Sync() override {
        std::lock_guard<std::mutex> lock(mMutex);
        XSync(mDisplay, False);
    }

    void Flush() override {
        std::lock_guard<std::mutex> lock(mMutex);
        detail::SendRequests(mDisplay);
    }

    // New pixels of a window's area (`layered`: of its style); `wait`: returns once the server has them.
    // False when nothing was sent.
    bool Put(HWND hwnd, const RECT& dirty, bool layered, bool wait) {
        // An opaque window's pictures are made of its dirty area only, unless its size or outline
        // changes with this one: then it is put whole.
        PutOutcome sent = PutPicture(hwnd, dirty, layered, wait, !layered);
        if (sent == PutOutcome::WantsWhole) sent = PutPicture(hwnd, dirty, layered, wait, false);
        return sent == PutOutcome::Sent;
    }

    enum class PutOutcome { Sent, Nothing, WantsWhole };
    PutOutcome PutPicture(HWND hwnd, const RECT& dirty, bool layered, bool wait, bool partial) {
        thread_local WindowImage image;  // its buffer is kept from picture to picture
        // A picture still to come keeps the last one on screen until it comes.
        if (!(partial ? detail::GetWindowImageArea(hwnd, dirty, &image) : GetWindowImage(hwnd, &image)) ||
            image.pixels.empty() || image.awaited)
            return PutOutcome::Nothing;
        int32_t width = image.screenRect.Width();
        int32_t height = image.screenRect.Height();
        RECT area{std::max(dirty.left, 0), std::max(dirty.top, 0), std::min(dirty.right, width),
                  std::min(dirty.bottom, height)};
        if (area.IsEmpty()) return PutOutcome::Nothing;
        std::lock_guard<std::mutex> lock(mMutex);
        auto found = mWindows.find(hwnd);
        if (found == mWindows.end()) return PutOutcome::Nothing;
        XWindow& window = found->second;
        if (partial && !window.managed && (!(window.rect == image.screenRect) || !ShapeSettled(window)))
            return PutOutcome::WantsWhole;
        // A small picture goes through the socket: copying it there costs less than the wake-up that the
        // completion of a put from shared memory brings (a figure puts one every frame). A popup's
        // picture may grow to the whole window with its outline.
        const RECT sent = window.managed ? area : RECT{0, 0, width, height};
        const bool small = int64_t{sent.Width()} * sent.Height() <= kSocketPixels;
        // The server may still be reading the last picture put from the shared memory (its completion
        // tells): what came is read first (unless events wait in the queue), and only then is the server
        // waited for; before any request of this picture, so that its size, outline and pixels come at once.
        SharedImage* shared = small ? nullptr : SharedFor(window, width, height);
        if (shared && LastKnownRequestProcessed(mDisplay) < window.sharedSerial) {
            // Events read here wait in Xlib's queue, not on the socket a sleeping loop watches.
            if (XEventsQueued(mDisplay, QueuedAfterReading) > 0) sys::WakeForeignLoop();
            if (LastKnownRequestProcessed(mDisplay) < window.sharedSerial) XSync(mDisplay, False);
        }
        // A layered popup's picture is kept on the server as its background: the server paints what a
        // new outline or another window uncovers without asking, and tells nothing of it. Nor of the new
        // places and sizes the popup takes with its pictures: the layer placed it.
        const bool backed = layered && !window.managed;
        const bool placed = !window.managed && !(window.rect == image.screenRect);  // a popup's new place or size
        // A new outline of bands takes only pixels whose alpha changed, so the changed area holds it; any
        // other, and a new size, take the whole picture.
        NewShape outline = window.managed ? NewShape{} : PlanShape(window, image, layered);
        if (placed || outline.change == Outline::Whole) area = RECT{0, 0, width, height};
        const bool outlined = outline.change == Outline::Same ? window.outlined : outline.outline;
        if (!backed) {
            // Drawn into the window itself: its size and outline first, as pixels put outside them are lost.
            if (placed) MoveResize(window, image.screenRect);
            SendShape(window, std::move(outline));
        }
        if (!window.gc) window.gc = XCreateGC(mDisplay, window.id, 0, nullptr);
        Pixmap replaced = None;
        if (backed && (!window.picture || window.pictureSize.cx != width || window.pictureSize.cy != height)) {
            if (!window.picture) XSelectInput(mDisplay, window.id, window.backedEventMask);
            replaced = window.picture;
            window.picture = XCreatePixmap(mDisplay, window.id, static_cast<unsigned>(std::max(width, 1)),
                                           static_cast<unsigned>(std::max(height, 1)), static_cast<unsigned>(mDepth));
            window.pictureSize = SIZE{width, height};
            area = RECT{0, 0, width, height};
        } else if (!backed && window.picture) {
            Unback(window);
        }
        const Drawable drawn = backed ? window.picture : window.id;
        window.putArea = area;
        const auto areaWidth = static_cast<unsigned>(area.Width());
        const auto areaHeight = static_cast<unsigned>(area.Height());
        // Shown opaque (no compositing manager), the pixels go unpremultiplied: a soft edge keeps its colour.
        if (!window.managed && outlined)
            for (int32_t y = area.top; y < area.bottom; ++y) {
                uint32_t* row = image.pixels.data() + static_cast<size_t>(y) * width;
                for (int32_t x = area.left; x < area.right; ++x)
                    row[x] = static_cast<uint32_t>(Unpremultiplied(row[x]));
            }
        if (shared) {
            window.putSerial = window.sharedSerial = NextRequest(mDisplay);
            XImage* target = shared->Image();
            for (int32_t y = area.top; y < area.bottom; ++y)
                std::memcpy(target->data + static_cast<size_t>(y) * target->bytes_per_line + area.left * 4,
                            image.pixels.data() + static_cast<size_t>(y) * width + area.left, areaWidth * 4);
            XShmPutImage(mDisplay, drawn, window.gc, target, area.left, area.top, area.left, area.top,
                         areaWidth, areaHeight, True);
        } else {
            XImage* ximage =
                XCreateImage(mDisplay, mVisual, static_cast<unsigned>(mDepth), ZPixmap, 0,
                             reinterpret_cast<char*>(image.pixels.data()), static_cast<unsigned>(width),
                             static_cast<unsigned>(height), 32, width * 4);
            if (!ximage) {
                if (replaced) XFreePixmap(mDisplay, replaced);
                window.shapeSerial = 0;  // the outline planned is not sent: the next picture plans it again
                return PutOutcome::Nothing;
            }
            window.putSerial = NextRequest(mDisplay);
            XPutImage(mDisplay, drawn, window.gc, ximage, area.left, area.top, area.left, area.top,
                      areaWidth, areaHeight);
            ximage->data = nullptr;  // the pixels belong to `image`
            XDestroyImage(ximage);
        }
        if (backed) {
            // The new picture is whole on the server before the screen changes: as its background (set
            // again with each picture: the server need not show later drawing into a background), then
            // the outline, which shows the new picture where it uncovers and keeps the old one's opaque
            // pixels elsewhere, then the size, which repaints all. A server that shows the screen to
            // another client between these requests never shows an outline over pixels that are not
            // yet there (black, without a compositing manager).
            XSetWindowBackgroundPixmap(mDisplay, window.id, window.picture);
            if (replaced) XFreePixmap(mDisplay, replaced);
            SendShape(window, std::move(outline));
            if (placed) MoveResize(window, image.screenRect);
            XClearArea(mDisplay, window.id, area.left, area.top, areaWidth, areaHeight, False);
        }
        if (wait)
            XSync(mDisplay, False);
        else
            detail::SendRequests(mDisplay);
        return PutOutcome::Sent;
    }

    void CursorChanged(HCURSOR cursor) override {
        Picture picture;
        const bool program = GetPicture(false, cursor, &picture);
        std::lock_guard<std::mutex> lock(mMutex);
        auto found = mCursors.find(cursor);
        if (found == mCursors.end()) {
            Cursor shape = program ? ArgbCursor(picture) : 0;
            if (!shape) shape = XCreateFontCursor(mDisplay, CursorShapeOf(cursor));
            found = mCursors.emplace(cursor, shape).first;
        }
        for (auto& [hwnd, window] : mWindows) XDefineCursor(mDisplay, window.id, found->second);
        XFlush(mDisplay);
    }

    void IconChanged(HWND hwnd, uint32_t icon) override {
        Picture picture;
        const bool found = icon && GetPicture(true, icon, &picture) && picture.size.cx > 0 && picture.size.cy > 0;
        std::lock_guard<std::mutex> lock(mMutex);
        auto window = mWindows.find(hwnd);
        if (window == mWindows.end()) return;
        if (!found) {
            XDeleteProperty(mDisplay, window->second.id, mWmIcon);
        } else {
            // Format 32 properties are arrays of long: width, height, then ARGB rows.
            std::vector<unsigned long> data{static_cast<unsigned long>(picture.size.cx),
                                            static_cast<unsigned long>(picture.size.cy)};
            for (uint32_t pixel : picture.pixels) data.push_back(Unpremultiplied(pixel));
            XChangeProperty(mDisplay, window->second.id, mWmIcon, XA_CARDINAL, 32, PropModeReplace,
                            reinterpret_cast<const unsigned char*>(data.data()), static_cast<int>(data.size()));
        }
        XFlush(mDisplay);
    }

    bool BeginMoveDrag(HWND hwnd, POINT screen) override {
        std::lock_guard<std::mutex> lock(mMutex);
        auto found = mWindows.find(hwnd);
        if (found == mWindows.end() || !found->second.managed) return false;
        XUngrabPointer(mDisplay, CurrentTime);
        AskManager(found->second.id, mMoveResize, {screen.x, screen.y, kMoveResizeMove, Button1, 1});  // 1: a program
        XFlush(mDisplay);
        return true;
    }

    void Activated(HWND hwnd) override {
        const bool takesFocus = !(GetWindowLongPtr(hwnd, GWL_EXSTYLE) & WS_EX_NOACTIVATE) && IsWindowVisible(hwnd);
        {
            std::lock_guard<std::mutex> lock(mMutex);
            mOutsideOwner = nullptr;
            auto found = mWindows.find(hwnd);
            if (takesFocus && found != mWindows.end() && found->second.mapped) {
                ::Window focus = 0;
                int revert = 0;
                XGetInputFocus(mDisplay, &focus, &revert);
                if (focus == found->second.id) {
                    // has it
                } else if (!found->second.managed) {
                    TakeFocus(found->second.id);
                } else if (gUserTime) {
                    // The manager activates a framed window when the member's last input in the
                    // program came after the focused window's.
                    AskManager(found->second.id, mNetActiveWindow, {1, static_cast<long>(gUserTime)});  // 1: a program
                }
            }
        }
        Restack(false);
    }

    // The urgency hint and the EWMH attention state; the manager's frame or taskbar shows them.
    void Flash(HWND hwnd, bool on) override {
        std::lock_guard<std::mutex> lock(mMutex);
        auto found = mWindows.find(hwnd);
        if (found == mWindows.end()) return;
        const XWindow& window = found->second;
        XWMHints* hints = XGetWMHints(mDisplay, window.id);
        if (!hints) hints = XAllocWMHints();
        if (!hints) return;
        hints->flags = on ? (hints->flags | XUrgencyHint) : (hints->flags & ~XUrgencyHint);
        XSetWMHints(mDisplay, window.id, hints);
        XFree(hints);
        SetState(window, mDemandsAttention, on);
        XFlush(mDisplay);
    }

    bool SetClipboardText(const std::string& text) override {
        std::lock_guard<std::mutex> lock(mMutex);
        return mSelection->Set(text);
    }

    std::optional<std::string> GetClipboardText() override {
        std::lock_guard<std::mutex> lock(mMutex);
        return mSelection->Get();
    }

    void InputSpot(HWND hwnd, POINT point) override {
        std::lock_guard<std::mutex> lock(mMutex);
        if (auto found = mWindows.find(hwnd); found != mWindows.end()) mInput->SetSpot(found->second.ic, point.x, point.y);
    }

    unsigned long EmbedWindow(HWND child) override {
        HWND top = GetAncestorRoot(child);
        RECT rect;
        if (!top || top == child || !PlaceOf(child, top, &rect)) return 0;
        const bool shown = ShownWithin(child, top);
        std::lock_guard<std::mutex> lock(mMutex);
        auto found = mWindows.find(top);
        return found == mWindows.end() ? 0 : mEmbedder->Add(child, found->second.id, rect, shown);
    }

    // The sockets of embedded views follow their child windows (and the windows that hold them).
    void ChildChanged(HWND) override {
        std::vector<HWND> children;
        {
            std::lock_guard<std::mutex> lock(mMutex);
            children = mEmbedder->Children();
        }
        for (HWND child : children) {
            RECT rect;
            const HWND top = GetAncestorRoot(child);
            if (!PlaceOf(child, top, &rect)) continue;
            const bool shown = ShownWithin(child, top);
            std::lock_guard<std::mutex> lock(mMutex);
            mEmbedder->Place(child, rect, shown);
        }
    }

    unsigned long NativeWindow(HWND hwnd) override {
        std::lock_guard<std::mutex> lock(mMutex);
        auto found = mWindows.find(hwnd);
        return found == mWindows.end() ? 0 : found->second.id;
    }

    void ReleaseEmbedWindow(HWND child) override {
        std::lock_guard<std::mutex> lock(mMutex);
        mEmbedder->Remove(child);
    }

    int InputFd() override { return ConnectionNumber(mDisplay); }

    // Events another call read into Xlib's queue, or kept for this thread, leave the socket quiet.
    bool InputWaits() override {
        std::lock_guard<std::mutex> lock(mMutex);
        return XEventsQueued(mDisplay, QueuedAlready) > 0 || mForThreads.count(GetCurrentThreadId()) != 0;
    }

    void Poll() override { ReadEvents(); }
    bool PollQuiet() override { return ReadEvents(); }

    // Reads and handles what came: true when something came and all of it was an echo (PollQuiet).
    bool ReadEvents() {
        std::vector<XEvent> events;
        bool restack = false;
        bool echoes = true;
        size_t read = 0;
        const DWORD self = GetCurrentThreadId();
        {
            std::lock_guard<std::mutex> lock(mMutex);
            // This thread's windows' events that another thread read first come before the new ones.
            if (auto waiting = mForThreads.find(self); waiting != mForThreads.end()) {
                events = std::move(waiting->second);
                mForThreads.erase(waiting);
                echoes = false;
            }
            while (XPending(mDisplay)) {
                XEvent event;
                XNextEvent(mDisplay, &event);
                ++read;
                echoes = echoes && IsEchoLocked(event);
                if (event.type == MappingNotify) {  // keys remapped (a typing tool adds keysyms)
                    XRefreshKeyboardMapping(&event.xmapping);
                    continue;
                }
                if (mCompositor.watched && event.type == mFixesEvent + XFixesSelectionNotify) {
                    SelectionOwnerChanged(reinterpret_cast<const XFixesSelectionNotifyEvent&>(event));
                    continue;
                }
                if (XFilterEvent(&event, None) || mSelection->Handle(event) || mEmbedder->Handle(event)) continue;
                if (event.type == PropertyNotify && event.xproperty.window == DefaultRootWindow(mDisplay)) {
                    if (event.xproperty.atom == mNetActiveWindow) {
                        ManagerActivated();
                        restack = true;
                    }
                    continue;
                }
                if (event.type == ReparentNotify) {
                    Reparented(event.xreparent);
                    restack = true;
                    continue;
                }
                if (mFrames.count(event.xany.window)) {  // a frame moved, was restacked or went
                    if (event.type == DestroyNotify) mFrames.erase(event.xany.window);
                    restack = restack || event.type == ConfigureNotify || event.type == MapNotify;
                    continue;
                }
                if (const DWORD owner = OtherOwner(event, self)) {
                    KeepFor(owner, event);
                    continue;
                }
                events.push_back(event);
            }
        }
        bool focusLeft = false;
        std::vector<std::pair<HWND, RECT>> exposed;  // one present a window for all its exposes
        for (XEvent& event : events) {
            if (event.type == Expose) {
                if (Exposed(event.xexpose, exposed)) echoes = false;
                continue;
            }
            focusLeft = Translate(event) || focusLeft;
        }
        for (const auto& [hwnd, area] : exposed) Present(hwnd, area);
        if (focusLeft) ForgetFocusWhenOutside();
        if (restack) Restack(true);
        return echoes && read > 0;  // a restack or a focus leaving comes of no echo
    }

    // Whether an event only answers our own requests: a picture put from shared memory is read, a
    // popup we placed has its new place, or an area is exposed (an echo unless a later put leaves it
    // undrawn, which Exposed tells). The caller holds the lock.
    bool IsEchoLocked(const XEvent& event) const {
        if (mSharing && event.type == mShmCompletion) return true;
        if (event.type == Expose) return mHandles.count(event.xexpose.window) != 0;
        if (event.type != ConfigureNotify) return false;
        auto handle = mHandles.find(event.xconfigure.window);
        if (handle == mHandles.end()) return false;
        auto window = mWindows.find(handle->second);
        return window != mWindows.end() && !window->second.managed;
    }

private:
    struct XWindow {
        ::Window id = 0;
        bool managed = false;
        RECT rect;               // as the X server has it
        unsigned configured = 0;  // placements by the manager (or another client), counted
        unsigned taken = 0;       // of those, the ones the layer has taken
        bool mapped = false;
        bool iconic = false;
        UINT pending = 0;        // SC_MINIMIZE or SC_RESTORE of the manager, posted to the window
        XIC ic = nullptr;        // the input method's context
        bool shaped = false;     // input shape (and outline) from the layered picture's alpha
        bool outlined = false;   // the outline too, and the pixels put unpremultiplied
        AlphaShape shape;        // the input shape
        AlphaShape outline;      // the outline, when outlined
        bool hidden = false;     // empty shapes (an empty window region)
        uint64_t shapeSerial = 0;  // the alpha the shapes were made of (WindowImage::alphaSerial)
        std::string title;
        DWORD thread = 0;      // the thread that made the window: its placements and focus are taken there
        bool layered = false;  // the style and the region as last shown
        bool hasRegion = false;
        std::vector<RECT> region;
        unsigned long putSerial = 0;  // the request of the last picture put, and its area
        RECT putArea;
        GC gc = nullptr;
        long eventMask = 0;                  // the events selected on the window as made
        long backedEventMask = 0;            // and while it shows a kept picture (the input method's kept)
        Pixmap picture = None;               // a layered popup's last picture, its background
        SIZE pictureSize;
        std::unique_ptr<SharedImage> shared;  // the picture as the server reads it
        unsigned long sharedSerial = 0;       // the last put from it
        ::Window frame = 0;                   // the manager's frame round it
        bool above = false;                   // asked the manager to keep it above other windows
    };

    // WM_NAME and the UTF-8 _NET_WM_NAME that desktops show. Under mMutex.
    void StoreTitle(::Window window, const std::string& title) {
        XStoreName(mDisplay, window, title.c_str());
        XChangeProperty(mDisplay, window, mNetWmName, mUtf8String, 8, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(title.data()), static_cast<int>(title.size()));
    }

    XIC ContextOf(::Window window) {
        std::lock_guard<std::mutex> lock(mMutex);
        auto handle = mHandles.find(window);
        return handle == mHandles.end() ? nullptr : mWindows[handle->second].ic;
    }

    void FocusContext(::Window window, bool focused) {
        XIC context = ContextOf(window);
        std::lock_guard<std::mutex> lock(mMutex);
        mInput->Focus(context, focused);
    }

    // A key through the window's input context when there is one (typed and composed text as code
    // points; text without a key of its own comes as VK_PROCESSKEY presses), else XLookupString.
    void Key(XKeyEvent& event) {
        const bool down = event.type == KeyPress;
        // A key bound for a moment (a typing tool's) means what it meant at the press.
        const std::vector<KeySym> bound = mKeyMap->SymbolsAt(static_cast<KeyCode>(event.keycode), event.time);
        XIC context = down && bound.empty() ? ContextOf(event.window) : nullptr;
        std::string text;
        KeySym keysym = 0;
        bool looked = !bound.empty();
        if (looked) {
            const bool shifted = (event.state & ShiftMask) && bound.size() > 1 && bound[1] != NoSymbol;
            keysym = bound[shifted ? 1 : 0];
        } else if (context) {
            std::lock_guard<std::mutex> lock(mMutex);
            looked = mInput->Lookup(context, event, &text, &keysym);
        }
        if (!looked) {
            // Latin-1 text: taken where it is ASCII (control characters too), else the keysym's below.
            char buffer[8] = {};
            const int length = XLookupString(&event, buffer, sizeof(buffer), &keysym, nullptr);
            if (length > 0 && std::all_of(buffer, buffer + length, [](char c) { return (c & 0x80) == 0; }))
                text.assign(buffer, static_cast<size_t>(length));
        }
        // A key without text whose keysym has a character commits it (any script's keysyms, as a
        // typing tool remaps keys to them).
        if (down && text.empty() && !(event.state & (ControlMask | Mod1Mask))) text = CharacterOf(keysym);
        const std::u32string characters = detail::TypedCharacters(text);
        const UINT virtualKey = VirtualKeyOf(keysym);
        size_t next = 0;
        if (virtualKey) {
            InjectKey(virtualKey, down, down && !characters.empty() ? characters[next++] : 0);
        }
        for (; down && next < characters.size(); ++next) {
            InjectKey(kProcessKey, true, characters[next]);
            InjectKey(kProcessKey, false);
        }
    }

    // Whether the child shows inside its top-level window. The socket lives in the top-level's X
    // window, which the server maps and unmaps with it: a view shown while its window is hidden
    // shows as soon as the window does.
    static bool ShownWithin(HWND child, HWND top) {
        for (HWND window = child; window && window != top; window = GetParent(window))
            if (!(GetWindowLongPtr(window, GWL_STYLE) & WS_VISIBLE)) return false;
        return true;
    }

    // A child window's rectangle in its top-level window's coordinates.
    static bool PlaceOf(HWND child, HWND top, RECT* place) {
        RECT rect;
        RECT topRect;
        if (!GetWindowRect(child, &rect) || !GetWindowRect(top, &topRect)) return false;
        *place = RECT{rect.left - topRect.left, rect.top - topRect.top, rect.right - topRect.left,
                      rect.bottom - topRect.top};
        return true;
    }

    HWND HandleOf(::Window window) {
        std::lock_guard<std::mutex> lock(mMutex);
        auto found = mHandles.find(window);
        return found == mHandles.end() ? nullptr : found->second;
    }

    // The server's window and what the layer keeps for it. Under mMutex.
    void Destroy(XWindow& window) {
        if (window.frame) {
            XSelectInput(mDisplay, window.frame, NoEventMask);
            mFrames.erase(window.frame);
        }
        mInput->DestroyContext(window.ic);
        if (window.gc) XFreeGC(mDisplay, window.gc);
        window.shared.reset();
        XDestroyWindow(mDisplay, window.id);
        if (window.picture) XFreePixmap(mDisplay, window.picture);
    }

    // How the popups stand (the manager stacks the framed windows). Without a framed window of ours
    // to keep clear, in the program's order on top of everything. Framed windows kept clear are the
    // topmost ones (dialogs and boxes, which the manager keeps above other programs' windows) and,
    // while one of ours is active (or another program's window made transient for one of ours, a
    // chooser, has the focus), the highest owner of the active window that the manager shows. Then the
    // popups of those windows stay on top, and the others (figures, bubbles, the chat box) stand
    // directly below the lowest of their frames: they cover neither them nor what they own, and
    // still cover other programs' windows below.
    struct Stacking {
        std::vector<::Window> above;
        ::Window anchor = 0;
        std::vector<::Window> below;
        bool operator==(const Stacking&) const = default;
    };

    Stacking PlanLocked(const std::vector<detail::StackEntry>& order, HWND active, bool again) {
        std::map<HWND, const detail::StackEntry*> entries;
        for (const detail::StackEntry& entry : order) entries[entry.hwnd] = &entry;
        const auto framed = [&](HWND hwnd) {
            auto found = mWindows.find(hwnd);
            return found != mWindows.end() && found->second.managed && found->second.mapped ? &found->second : nullptr;
        };
        const auto ownerOf = [&](HWND hwnd) {
            auto entry = entries.find(hwnd);
            return entry == entries.end() ? nullptr : entry->second->owner;
        };
        // With a manager, our active window counts while the focus is in the program.
        if (!mFocusInside && ManagerRuns()) active = nullptr;
        if (!active) active = mOutsideOwner;
        std::set<HWND> family;         // popups owned by these stay on top
        std::vector<::Window> clear;   // the frames kept clear
        const auto keepClear = [&](const XWindow& window) { clear.push_back(window.frame ? window.frame : window.id); };
        if (active && entries.count(active)) {
            family.insert(active);
            std::vector<HWND> chain;
            const XWindow* highest = nullptr;
            for (HWND w = active; w && chain.size() < entries.size(); w = ownerOf(w)) {
                chain.push_back(w);
                if (const XWindow* window = framed(w)) {
                    highest = window;
                    family.insert(chain.begin(), chain.end());
                }
            }
            if (highest) keepClear(*highest);
        }
        for (const detail::StackEntry& entry : order) {
            if (const XWindow* window = entry.topmost ? framed(entry.hwnd) : nullptr) {
                family.insert(entry.hwnd);
                keepClear(*window);
            }
        }
        Stacking plan;
        plan.anchor = LowestLocked(std::move(clear), again);
        for (const detail::StackEntry& entry : order) {
            auto found = mWindows.find(entry.hwnd);
            if (found == mWindows.end() || found->second.managed) continue;
            bool withFamily = !plan.anchor;
            size_t steps = 0;
            for (HWND w = entry.hwnd; w && !withFamily && steps++ < entries.size(); w = ownerOf(w))
                withFamily = family.count(w) != 0;
            (withFamily ? plan.above : plan.below).push_back(found->second.id);
        }
        return plan;
    }

    // The lowest on the screen of the frames; asked of the server only when the frames or (`again`)
    // their order changed. 0 for none. Under mMutex.
    ::Window LowestLocked(std::vector<::Window> frames, bool again) {
        std::sort(frames.begin(), frames.end());
        frames.erase(std::unique(frames.begin(), frames.end()), frames.end());
        if (frames.size() <= 1) {
            mClear = frames;
            return mLowest = frames.empty() ? 0 : frames[0];
        }
        if (frames == mClear && !again) return mLowest;
        mClear = frames;
        mLowest = frames[0];
        ::Window rootReturn = 0, parent = 0;
        ::Window* children = nullptr;
        unsigned int count = 0;
        if (XQueryTree(mDisplay, DefaultRootWindow(mDisplay), &rootReturn, &parent, &children, &count) && children) {
            for (unsigned int i = 0; i < count; ++i) {  // bottom first
                if (std::binary_search(frames.begin(), frames.end(), children[i])) {
                    mLowest = children[i];
                    break;
                }
            }
        }
        if (children) XFree(children);
        return mLowest;
    }

    // Stacks the popups as planned when the plan changed (or `again`: the manager restacked a frame);
    // true when requests were sent. The window order and the active window are read before the lock,
    // on any thread that polls: one read before another thread's later read (its `ticket` lower) is
    // stale, and that later one is planned with instead. Under mMutex.
    bool StackLocked(uint64_t ticket, const std::vector<detail::StackEntry>& order, HWND active, bool again) {
        if (ticket < mStackedTicket) return StackLocked(mStackedTicket, mStackedOrder, mStackedActive, again);
        mStackedTicket = ticket;
        if (&order != &mStackedOrder) mStackedOrder = order;
        mStackedActive = active;
        Stacking plan = PlanLocked(order, active, again);
        if (plan == mStacking && !(again && plan.anchor)) return false;
        if (!plan.above.empty()) {
            XRaiseWindow(mDisplay, plan.above.front());
            if (plan.above.size() > 1) XRestackWindows(mDisplay, plan.above.data(), static_cast<int>(plan.above.size()));
        }
        if (plan.anchor && !plan.below.empty()) {
            std::vector<::Window> under{plan.anchor};
            under.insert(under.end(), plan.below.begin(), plan.below.end());
            XRestackWindows(mDisplay, under.data(), static_cast<int>(under.size()));
        }
        mStacking = std::move(plan);
        return true;
    }

    // The popups stacked anew after the active window, the focus or a frame changed.
    void Restack(bool again) {
        const uint64_t ticket = ++mStackTickets;
        const std::vector<detail::StackEntry> order = detail::StackOrder();
        const HWND active = GetActiveWindow();
        std::lock_guard<std::mutex> lock(mMutex);
        if (StackLocked(ticket, order, active, again)) XFlush(mDisplay);
    }

    // The window of the manager's frame that holds `window` (a child of the root), or 0 when it
    // stands on the root itself. Under mMutex.
    ::Window FrameOf(::Window window) const {
        const ::Window root = DefaultRootWindow(mDisplay);
        ::Window frame = 0;
        for (int depth = 0; depth < 16 && window && window != root; ++depth) {
            ::Window rootReturn = 0, parent = 0;
            ::Window* children = nullptr;
            unsigned int count = 0;
            if (!XQueryTree(mDisplay, window, &rootReturn, &parent, &children, &count)) return 0;
            if (children) XFree(children);
            if (parent == root) return frame ? window : 0;
            frame = window = parent;
        }
        return 0;
    }

    // A popup takes the focus as of the member's last input in the program: the server refuses it when
    // another window took the focus since (the member went on in another program). Before any input
    // it takes the focus only from no other program. Under mMutex.
    void TakeFocus(::Window window) {
        if (const unsigned long time = gUserTime) {
            XSetInputFocus(mDisplay, window, RevertToParent, time);
            return;
        }
        ::Window focus = 0;
        int revert = 0;
        XGetInputFocus(mDisplay, &focus, &revert);
        if (focus == None || focus == PointerRoot || mHandles.count(focus))
            XSetInputFocus(mDisplay, window, RevertToParent, CurrentTime);
    }

    // A topmost framed window stays above other programs' windows (_NET_WM_STATE_ABOVE): asked of
    // the manager for a shown window, set beforehand for one still to be shown. Under mMutex.
    void KeepAbove(XWindow& window, bool above) {
        if (above == window.above) return;
        window.above = above;
        SetState(window, mStateAbove, above);
    }

    // Adds or removes an EWMH state of a window: asked of the manager while it manages the window,
    // else in the property it reads when the window is shown. Under mMutex.
    void SetState(const XWindow& window, Atom state, bool on) {
        if (window.managed && (window.mapped || window.iconic)) {
            AskManager(window.id, mNetWmState, {on ? kNetWmStateAdd : kNetWmStateRemove, static_cast<long>(state), 0, 1});
            return;
        }
        std::vector<long> states = PropertyValues(window.id, mNetWmState, 32, XA_ATOM);
        std::erase(states, static_cast<long>(state));
        if (on) states.push_back(static_cast<long>(state));
        XChangeProperty(mDisplay, window.id, mNetWmState, XA_ATOM, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(states.data()), static_cast<int>(states.size()));
    }

    // A client message about a window to the window manager (EWMH: sent to the root). Under mMutex.
    void AskManager(::Window window, Atom type, std::initializer_list<long> data) {
        XEvent message{};
        message.xclient.type = ClientMessage;
        message.xclient.window = window;
        message.xclient.message_type = type;
        message.xclient.format = 32;
        std::copy(data.begin(), data.begin() + std::min<size_t>(data.size(), 5), message.xclient.data.l);
        XSendEvent(mDisplay, DefaultRootWindow(mDisplay), False, SubstructureRedirectMask | SubstructureNotifyMask,
                   &message);
    }

    // The window of ours that another program's window is transient for (a chooser), else null: by
    // the window's own hint, or as a window of a program started for one of ours (some choosers set
    // no hint), which then gets the hint so the manager keeps it above its owner. Under mMutex.
    HWND OwnerOfOutside(::Window window) {
        ::Window owner = 0;
        if (window == None || window == PointerRoot || mHandles.count(window)) return nullptr;
        if (XGetTransientForHint(mDisplay, window, &owner)) {
            auto handle = mHandles.find(owner);
            return handle == mHandles.end() ? nullptr : handle->second;
        }
        if (mOwnedPrograms.empty()) return nullptr;
        // The focus may rest in a child of the program's top-level window.
        for (int depth = 0; window && depth < 4; ++depth) {
            if (const std::vector<long> pid = PropertyValues(window, mNetWmPid, 1); !pid.empty()) {
                auto program = mOwnedPrograms.find(pid[0]);
                auto found = program == mOwnedPrograms.end() ? mWindows.end() : mWindows.find(program->second);
                if (found == mWindows.end()) return nullptr;
                XSetTransientForHint(mDisplay, window, found->second.id);
                return program->second;
            }
            ::Window root = 0, parent = 0, *children = nullptr;
            unsigned int count = 0;
            if (!XQueryTree(mDisplay, window, &root, &parent, &children, &count)) break;
            if (children) XFree(children);
            if (parent == root) break;
            window = parent;
        }
        return nullptr;
    }

    void OwnProgramWindows(long pid, HWND owner) override {
        std::lock_guard<std::mutex> lock(mMutex);
        if (owner) {
            mOwnedPrograms[pid] = owner;
        } else {
            mOwnedPrograms.erase(pid);
        }
    }

    // The manager made another window the active one. Under mMutex.
    void ManagerActivated() {
        const std::vector<long> active = PropertyValues(DefaultRootWindow(mDisplay), mNetActiveWindow, 1, XA_WINDOW);
        mOutsideOwner = active.empty() ? nullptr : OwnerOfOutside(static_cast<::Window>(active[0]));
    }

    // The manager framed a window of ours or let it go: its frame's restacks are heard. Under mMutex.
    void Reparented(const XReparentEvent& reparent) {
        auto handle = mHandles.find(reparent.window);
        if (handle == mHandles.end()) return;
        XWindow& window = mWindows[handle->second];
        if (window.frame) mFrames.erase(window.frame);
        window.frame = reparent.parent == DefaultRootWindow(mDisplay) ? 0 : FrameOf(reparent.window);
        if (!window.frame) return;
        mFrames[window.frame] = handle->second;
        XSelectInput(mDisplay, window.frame, StructureNotifyMask);
    }

    // The window's background and events as made: it no longer shows a kept picture.
    void Unback(XWindow& window) {
        if (Composited())
            XSetWindowBackground(mDisplay, window.id, 0);
        else
            XSetWindowBackgroundPixmap(mDisplay, window.id, None);
        XFreePixmap(mDisplay, window.picture);
        window.picture = None;
        window.pictureSize = SIZE{};
        XSelectInput(mDisplay, window.id, window.eventMask);
    }

    // The window's shared picture, at least of its size; null where the server takes pictures over the
    // connection only.
    SharedImage* SharedFor(XWindow& window, int32_t width, int32_t height) {
        if (!mSharing) return nullptr;
        if (window.shared && window.shared->Width() >= width && window.shared->Height() >= height)
            return window.shared.get();
        window.shared.reset();
        // Room to grow: a figure's window changes its size by a few pixels from frame to frame.
        const auto roomy = [](int32_t side) { return (side + 63) / 64 * 64; };
        auto shared = std::make_unique<SharedImage>(mDisplay, mVisual, mDepth, roomy(width), roomy(height));
        if (!shared->Image()) {
            mSharing = false;  // the first that fails says the server cannot
            return nullptr;
        }
        window.shared = std::move(shared);
        return window.shared.get();
    }

    // A layered popup takes clicks only where its picture is not fully transparent, so they reach
    // the window below elsewhere; without a compositing manager its outline takes the pixels that are
    // mostly opaque (the server would show the others black, or nearly). Other windows keep a plain shape.
    enum class Outline { Same, Bands, Whole };  // unchanged; new bands; new in another way
    // Whether an opaque window's picture leaves its outline as it is (see Shape).
    bool ShapeSettled(const XWindow& window) const {
        return !mHasShape || window.hidden ||
               (!window.shaped && !window.outlined && window.shape == AlphaShape{} && window.outline == AlphaShape{});
    }

    // The window's place and size as the server takes them (at least one pixel each way).
    void MoveResize(XWindow& window, const RECT& rect) {
        XMoveResizeWindow(mDisplay, window.id, rect.left, rect.top, std::max(rect.Width(), 1),
                          std::max(rect.Height(), 1));
        window.rect = rect;
    }

    // A picture's outline, worked out and not yet sent (SendShape).
    struct NewShape {
        Outline change = Outline::Same;
        bool layered = false, outline = false;
        AlphaShape input, visible;
    };
    NewShape PlanShape(XWindow& window, const WindowImage& image, bool layered) {
        NewShape next;
        if (!mHasShape || window.hidden) return next;
        next.layered = layered;
        next.outline = layered && !Composited();
        const int32_t width = image.screenRect.Width(), height = image.screenRect.Height();
        // A picture whose alpha is that of the last one shaped leaves the outline as it is.
        if (image.alphaSerial != 0 && image.alphaSerial == window.shapeSerial && layered == window.shaped &&
            next.outline == window.outlined && (!layered || (width == window.shape.width && height == window.shape.height)))
            return next;
        window.shapeSerial = image.alphaSerial;
        if (layered) ++gShapeBuilds;
        if (layered) next.input = AlphaShapeOf(image.pixels.data(), width, height, mShapeLimit, 1);
        if (next.outline) next.visible = AlphaShapeOf(image.pixels.data(), width, height, mShapeLimit, kOpaqueEnough);
        if (layered == window.shaped && next.outline == window.outlined && next.input == window.shape &&
            next.visible == window.outline)
            return next;
        const bool bandsOnly = layered && window.shaped && next.outline == window.outlined && next.input.mask.empty() &&
                               window.shape.mask.empty() && next.visible.mask.empty() && window.outline.mask.empty() &&
                               next.input.width == window.shape.width && next.input.height == window.shape.height;
        next.change = bandsOnly ? Outline::Bands : Outline::Whole;
        return next;
    }

    void SendShape(XWindow& window, NewShape&& next) {
        if (next.change == Outline::Same) return;
        Pixmap mask = None;
        if (!next.input.mask.empty())
            mask = XCreateBitmapFromData(mDisplay, window.id, next.input.mask.data(),
                                         static_cast<unsigned>(next.input.width), static_cast<unsigned>(next.input.height));
        for (int kind : {ShapeInput, ShapeBounding}) {
            std::vector<XRectangle>& rectangles = kind == ShapeInput        ? next.input.bands
                                                  : next.visible.mask.empty() ? next.visible.bands
                                                                              : next.visible.hull;
            if (!(kind == ShapeInput ? next.layered : next.outline))
                XShapeCombineMask(mDisplay, window.id, kind, 0, 0, None, ShapeSet);
            else if (mask != None && kind == ShapeInput)
                XShapeCombineMask(mDisplay, window.id, kind, 0, 0, mask, ShapeSet);
            else
                XShapeCombineRectangles(mDisplay, window.id, kind, 0, 0, rectangles.data(),
                                        static_cast<int>(rectangles.size()), ShapeSet, YXBanded);
        }
        if (mask != None) XFreePixmap(mDisplay, mask);
        window.shaped = next.layered;
        window.outlined = next.outline;
        window.shape = std::move(next.input);
        window.outline = std::move(next.visible);
    }

    // Whether a compositing manager blends the windows. One started or stopped later changes the
    // outline with the next new picture.
    bool Composited() { return mCompositor.Owned(mDisplay); }

    // Whether a window manager runs. Under mMutex.
    bool ManagerRuns() { return mWmSelection.Owned(mDisplay); }

    // A manager selection's new owner (None: it went). Under mMutex.
    void SelectionOwnerChanged(const XFixesSelectionNotifyEvent& event) {
        for (ManagerSelection* selection : {&mCompositor, &mWmSelection})
            if (event.selection == selection->atom)
                selection->owned = event.subtype == XFixesSetSelectionOwnerNotify && event.owner != None;
    }

    // An ARGB cursor of a program picture; 0 when the server has none.
    Cursor ArgbCursor(const Picture& picture) {
        if (picture.size.cx <= 0 || picture.size.cy <= 0) return 0;
        XcursorImage* image = XcursorImageCreate(picture.size.cx, picture.size.cy);
        if (!image) return 0;
        image->xhot = static_cast<XcursorDim>(std::clamp(picture.hotSpot.x, 0, picture.size.cx - 1));
        image->yhot = static_cast<XcursorDim>(std::clamp(picture.hotSpot.y, 0, picture.size.cy - 1));
        std::copy(picture.pixels.begin(), picture.pixels.end(), image->pixels);  // premultiplied ARGB
        Cursor cursor = XcursorImageLoadCursor(mDisplay, image);
        XcursorImageDestroy(image);
        return cursor;
    }

    // The X window of an event that is taken on its window's own thread, else 0.
    static ::Window WindowOf(const XEvent& event) {
        switch (event.type) {
            case ConfigureNotify:
                return event.xconfigure.window;
            case FocusIn:
            case FocusOut:
                return event.xfocus.window;
            default:
                return 0;
        }
    }

    // The thread of the window of a placement or focus event, when another than `self`; else 0. Taking
    // one sends to the window, as a thread takes its own windows' input: a thread that took another
    // thread's would wait for it, which may be waiting for this one (a thread it starts). The caller
    // holds the lock.
    DWORD OtherOwner(const XEvent& event, DWORD self) const {
        const ::Window id = WindowOf(event);
        auto handle = id ? mHandles.find(id) : mHandles.end();
        if (handle == mHandles.end()) return 0;
        auto window = mWindows.find(handle->second);
        if (window == mWindows.end() || window->second.thread == self) return 0;
        return window->second.thread;
    }

    // Keeps another thread's event for its next poll: of placements the last of each window (the
    // layer reads the place from the server), of all at most kMostKeptEvents. The caller holds the lock.
    void KeepFor(DWORD thread, const XEvent& event) {
        std::vector<XEvent>& kept = mForThreads[thread];
        if (event.type == ConfigureNotify) {
            std::erase_if(kept, [&](const XEvent& old) {
                return old.type == ConfigureNotify && old.xconfigure.window == event.xconfigure.window;
            });
        }
        if (kept.size() >= kMostKeptEvents) kept.erase(kept.begin());
        kept.push_back(event);
        sys::WakeForeignLoop();  // the main loop may sleep with the socket quiet
    }

    // The manager moved or resized a framed window: the layer follows (window rectangle = client).
    void Configured(const XConfigureEvent& configure) {
        HWND hwnd = nullptr;
        RECT rect;
        {
            std::lock_guard<std::mutex> lock(mMutex);
            auto handle = mHandles.find(configure.window);
            if (handle == mHandles.end()) return;
            XWindow& window = mWindows[handle->second];
            if (!window.managed) return;
            int x = 0, y = 0;
            ::Window child = 0;
            XTranslateCoordinates(mDisplay, configure.window, DefaultRootWindow(mDisplay), 0, 0, &x, &y, &child);
            rect = RECT{x, y, x + configure.width, y + configure.height};
            if (window.rect == rect) return;
            window.rect = rect;
            ++window.configured;
            hwnd = handle->second;
        }
        SetWindowPos(hwnd, nullptr, rect.left, rect.top, rect.Width(), rect.Height(), SWP_NOZORDER | SWP_NOACTIVATE);
        std::lock_guard<std::mutex> lock(mMutex);
        auto found = mWindows.find(hwnd);
        if (found != mWindows.end()) found->second.taken = found->second.configured;
    }

    // Up to `most` values of a window's property of the kind (CARDINALs unless told); empty when it is
    // missing or of another kind. The caller holds the lock.
    std::vector<long> PropertyValues(::Window window, Atom property, long most, Atom kind = XA_CARDINAL) const {
        Atom type = None;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char* data = nullptr;
        std::vector<long> values;
        if (XGetWindowProperty(mDisplay, window, property, 0, most, False, kind, &type, &format, &count, &after,
                               &data) == Success &&
            data && type == kind && format == 32) {
            const long* longs = reinterpret_cast<const long*>(data);
            values.assign(longs, longs + count);
        }
        if (data) XFree(data);
        return values;
    }

    // The manager minimised or restored a framed window (ICCCM's WM_STATE): the window hears it as
    // WM_SYSCOMMAND on its own thread, after the fact; DefWindowProc then finds the server done.
    void ManagerState(const XPropertyEvent& property) {
        if (property.atom != mWmState || property.state != PropertyNewValue) return;
        HWND hwnd = HandleOf(property.window);
        if (!hwnd || !IsWindowVisible(hwnd)) return;
        const bool layerIconic = IsIconic(hwnd);
        std::lock_guard<std::mutex> lock(mMutex);
        auto found = mWindows.find(hwnd);
        if (found == mWindows.end() || !found->second.managed) return;
        Atom type = None;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char* data = nullptr;
        long state = 0;
        if (XGetWindowProperty(mDisplay, property.window, mWmState, 0, 2, False, mWmState, &type, &format, &count,
                               &after, &data) == Success && data && format == 32 && count >= 1)
            state = reinterpret_cast<long*>(data)[0];
        if (data) XFree(data);
        XWindow& window = found->second;
        const bool wanted = window.pending ? window.pending == SC_MINIMIZE : layerIconic;
        UINT command = 0;
        if (state == kIconicState && !wanted) command = SC_MINIMIZE;
        else if (state == kNormalState && wanted) command = SC_RESTORE;
        if (!command) return;
        window.pending = command;
        window.iconic = command == SC_MINIMIZE;
        window.mapped = !window.iconic;
        PostMessage(hwnd, WM_SYSCOMMAND, command, 0);
    }

    // After focus left one of our windows: when it went to another program, nothing of ours is active.
    void ForgetFocusWhenOutside() {
        {
            std::lock_guard<std::mutex> lock(mMutex);
            ::Window focus = 0;
            int revert = 0;
            XGetInputFocus(mDisplay, &focus, &revert);
            if (mHandles.count(focus)) return;
            mOutsideOwner = OwnerOfOutside(focus);
            mFocusInside = false;
        }
        if (GetActiveWindow()) SetActiveWindow(nullptr);
        if (GetFocus()) SetFocus(nullptr);
        Restack(false);
    }

    // An exposed area joins its window's; an area that a picture put after it covers is already
    // drawn (a new outline exposes what the put that follows it draws).
    // True when the area is to be drawn.
    bool Exposed(const XExposeEvent& expose, std::vector<std::pair<HWND, RECT>>& exposed) {
        const RECT area{expose.x, expose.y, expose.x + expose.width, expose.y + expose.height};
        HWND hwnd = nullptr;
        {
            std::lock_guard<std::mutex> lock(mMutex);
            auto handle = mHandles.find(expose.window);
            if (handle == mHandles.end()) return false;
            hwnd = handle->second;
            auto found = mWindows.find(hwnd);
            if (found == mWindows.end()) return false;
            const XWindow& window = found->second;
            if (expose.serial < window.putSerial && window.putArea.Union(area) == window.putArea) return false;
        }
        auto same =
            std::find_if(exposed.begin(), exposed.end(), [hwnd](const auto& e) { return e.first == hwnd; });
        if (same == exposed.end())
            exposed.emplace_back(hwnd, area);
        else
            same->second = same->second.Union(area);
        return true;
    }

    // One X event as the layer's input; true when the focus left one of our windows.
    bool Translate(XEvent& event) {
        switch (event.type) {
            // The server's window under the pointer routes it: our popups it stacks under an active
            // frame are not where the frame shows.
            case MotionNotify:
                InjectMouseMove(POINT{event.xmotion.x_root, event.xmotion.y_root}, HandleOf(event.xmotion.window));
                break;
            case ButtonPress:
            case ButtonRelease: {
                bool down = event.type == ButtonPress;
                if (down) NoteUserInput(event.xbutton.time);
                InjectMouseMove(POINT{event.xbutton.x_root, event.xbutton.y_root}, HandleOf(event.xbutton.window));
                unsigned int button = event.xbutton.button;
                if (button == Button4 || button == Button5) {
                    if (down) InjectMouseWheel(button == Button4 ? WHEEL_DELTA : -WHEEL_DELTA);
                } else if (button <= Button3) {
                    MouseButton which = button == Button1   ? MouseButton::Left
                                        : button == Button3 ? MouseButton::Right
                                                            : MouseButton::Middle;
                    InjectMouseButton(which, down);
                }
                break;
            }
            case KeyPress:
            case KeyRelease:
                if (event.type == KeyPress) NoteUserInput(event.xkey.time);
                Key(event.xkey);
                break;
            case ClientMessage:
                if (event.xclient.message_type == mProtocols &&
                    static_cast<Atom>(event.xclient.data.l[0]) == mDeleteWindow) {
                    if (HWND hwnd = HandleOf(event.xclient.window)) PostMessage(hwnd, WM_SYSCOMMAND, SC_CLOSE, 0);
                }
                break;
            case ConfigureNotify: Configured(event.xconfigure); break;
            case PropertyNotify: ManagerState(event.xproperty); break;
            case FocusIn:
                FocusContext(event.xfocus.window, true);
                if (event.xfocus.detail != NotifyInferior && event.xfocus.detail != NotifyPointer) {
                    HWND hwnd = HandleOf(event.xfocus.window);
                    if (hwnd) {
                        const bool inside = mFocusInside.exchange(true);
                        if (GetActiveWindow() != hwnd) SetActiveWindow(hwnd);
                        else if (!inside) Restack(false);
                    }
                }
                break;
            case FocusOut:
                FocusContext(event.xfocus.window, false);
                return event.xfocus.detail != NotifyInferior && event.xfocus.detail != NotifyPointer &&
                       event.xfocus.mode == NotifyNormal;
            default: break;
        }
        return false;
    }

    ::Display* mDisplay;
    Visual* mVisual = nullptr;
    int mDepth = 24;
    Colormap mColormap = 0;
    Atom mProtocols = 0;
    Atom mDeleteWindow = 0;
    Atom mWmIcon = 0;
    Atom mMoveResize = 0;
    Atom mWmState = 0;
    Atom mNetWmState = 0;
    Atom mDemandsAttention = 0;
    Atom mStateAbove = 0;
    Atom mNetWmUserTime = 0;
    Atom mNetWmName = 0;
    Atom mUtf8String = 0;
    Atom mNetWorkArea = 0;
    Atom mNetFrameExtents = 0;
    Atom mNetRequestFrameExtents = 0;
    Atom mNetCurrentDesktop = 0;
    Atom mNetActiveWindow = 0;
    Atom mNetWmPid = 0;
    Atom mMotifHints = 0;
    std::map<long, HWND> mOwnedPrograms;  // process ids of programs started for our windows
    Stacking mStacking;  // the popups' order as last sent
    std::atomic<uint64_t> mStackTickets{0};  // one taken before each read of the window order
    uint64_t mStackedTicket = 0;             // the latest read planned with, and what it read
    std::vector<detail::StackEntry> mStackedOrder;
    HWND mStackedActive = nullptr;
    std::vector<::Window> mClear;  // the frames kept clear of the popups when last stacked, and the lowest
    ::Window mLowest = 0;
    HWND mOutsideOwner = nullptr;  // ours, that the focused window of another program is transient for
    std::atomic<bool> mFocusInside{false};  // the focus is in one of our windows
    // A manager's selection, owned while the manager runs: as the server last told, or (a server
    // without XFIXES) asked again at most once a second, so a picture that changes every frame costs
    // no round trip for it.
    struct ManagerSelection {
        Atom atom = 0;
        bool owned = false;
        bool watched = false;
        std::chrono::steady_clock::time_point asked{};

        bool Owned(::Display* display) {
            if (watched) return owned;
            const auto now = std::chrono::steady_clock::now();
            if (now - asked >= std::chrono::seconds(1)) {
                owned = XGetSelectionOwner(display, atom) != None;
                asked = now;
            }
            return owned;
        }
    };
    ManagerSelection mWmSelection;
    std::map<::Window, HWND> mFrames;  // the manager's frames round our windows
    ManagerSelection mCompositor;
    bool mHasShape = false;
    int mFixesEvent = -1;  // XFIXES' first event number
    bool mSharing = false;   // pictures go through shared memory
    int mShmCompletion = -1;  // the event type that tells a put from it was read
    size_t mShapeLimit = 0;  // more rectangles than this go as a mask
    mutable std::mutex mMutex;
    std::map<HWND, XWindow> mWindows;
    std::map<::Window, HWND> mHandles;
    std::map<DWORD, std::vector<XEvent>> mForThreads;  // events read for the windows of other threads
    std::map<HCURSOR, Cursor> mCursors;
    std::unique_ptr<detail::X11InputMethod> mInput;
    std::unique_ptr<detail::X11KeyMapWatch> mKeyMap;
    std::unique_ptr<detail::X11Selection> mSelection;
    std::unique_ptr<detail::X11Embedder> mEmbedder;
};

}  // namespace

void SetDisplayLostNotice(DisplayLostNotice notice) {
    std::lock_guard<std::mutex> lock(gLostMutex);
    gLostNotice = std::move(notice);
}

void WatchX11Connections() { XSetIOErrorHandler(&ConnectionBroken); }

void NoteUserInput(unsigned long serverTime) {
    // Server times wrap after 49 days: a time counts as later when less than half the range ahead.
    unsigned long last = gUserTime;
    while ((last == 0 || static_cast<uint32_t>(serverTime - last) < 0x80000000u) &&
           !gUserTime.compare_exchange_weak(last, serverTime)) {
    }
}

uint64_t X11ShapeBuilds() {
    return gShapeBuilds;
}

namespace {
std::function<void()> gRequestStep;

int AfterRequest(::Display* display) {
    XSync(display, False);
    if (gRequestStep) gRequestStep();
    return 0;
}
}  // namespace

void StepX11Requests(std::function<void()> step) {
    gRequestStep = std::move(step);
}

std::unique_ptr<DisplayBackend> CreateX11Backend(const std::string& displayName) {
    static const bool threadsReady = XInitThreads() != 0;
    if (!threadsReady) return nullptr;
    WatchX11Connections();
    gUserTime = 0;  // times of another server mean nothing to this one
    // A launcher's startup notification carries the time of the member's launch: the program's
    // first windows may take the focus unless the member went on in another program since.
    if (const char* startup = std::getenv("DESKTOP_STARTUP_ID")) {
        const std::string id = startup;
        if (const size_t at = id.rfind("_TIME"); at != std::string::npos) {
            unsigned long time = 0;
            const char* digits = id.c_str() + at + 5;
            if (std::from_chars(digits, id.c_str() + id.size(), time).ptr != digits) NoteUserInput(time);
        }
    }
    ::Display* display = XOpenDisplay(displayName.empty() ? nullptr : displayName.c_str());
    if (!display) return nullptr;
    if (gRequestStep) XSetAfterFunction(display, AfterRequest);
    return std::make_unique<X11Backend>(display);
}

std::unique_ptr<DisplayBackend> OpenX11BackendOrEnd(const std::string& displayName) {
    // A server busy with other clients may turn a connection away for a moment.
    constexpr int kAttempts = 5;
    constexpr auto kPause = std::chrono::milliseconds(250);
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        if (attempt > 0) std::this_thread::sleep_for(kPause);
        if (auto backend = CreateX11Backend(displayName)) return backend;
    }
    EndForTheServer("the X server of display " + (displayName.empty() ? std::string("(none named)") : displayName) +
                    " cannot be reached: the program ends");
}

}  // namespace win
