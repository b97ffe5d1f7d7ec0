/*
 * Tracks which windows need repainting, lends out pixels to draw into and builds the images that
 * are shown. Invalidation merges a rectangle into a window's update area, FindPaintWindow finds
 * that window for WM_PAINT, BeginPaint takes the area over and EndPaint presents it. Child windows
 * draw into the surface of their root, so rectangles are moved into root coordinates on the way.
 * Layered windows take their look from pushed pixels or from attributes. The state mutex guards
 * all this: functions ending in Locked expect it held, while messages, hooks and notifications go
 * out after it is released.
 */
#include <algorithm>
#include <atomic>

#include "platform/win/Display.h"
#include "platform/win/SurfaceClip.h"
#include "platform/win/Window.h"
#include "platform/win/detail/Geometry.h"
#include "platform/win/detail/Pixels.h"
#include "platform/win/detail/State.h"

namespace win {
using namespace detail;

namespace {

// The window whose background BeginPaint has erased now on this thread, with its update area.
struct Erasing {
    HWND hwnd = nullptr;
    RECT rect;
};
// A null window means that no erase is running on this thread.
thread_local Erasing tErasing;

// Names one alpha of a layered window's pushed pixels; never 0.
uint64_t NextAlphaSerial() {
    static std::atomic<uint64_t> serial{0};
    return ++serial;
}

// Adds `area`, in the window's own coordinates, to its update area and passes it down to visible
// children. An area outside the window changes nothing. Child rectangles are relative to the
// parent: {10,10,50,50} over a child at 20,30 becomes {-10,-20,30,20}, which the child's own call
// clips to {0,0,30,20}. `threads` collects the owners to wake and may hold duplicates.
void InvalidateLocked(State& state, Window& window, const RECT& area, bool erase, bool children,
                      std::vector<DWORD>& threads) {
    RECT client{0, 0, window.rect.Width(), window.rect.Height()};
    RECT r = Intersect(area, client);
    if (r.IsEmpty()) return;
    // The update area is a single rectangle, so two distant invalid spots also cover what lies
    // between them.
    window.update = window.hasUpdate ? Union(window.update, r) : r;
    SetUpdatePending(state, window, true);
    window.erase = window.erase || erase;
    threads.push_back(window.thread);
    if (!children) return;
    for (HWND childHandle : window.children) {
        Window* child = Find(state, childHandle);
        if (!child || !child->Visible()) continue;
        RECT inner = Offset(r, -child->rect.left, -child->rect.top);
        InvalidateLocked(state, *child, inner, erase, !(child->style & WS_CLIPCHILDREN), threads);
    }
}

bool Invalidate(HWND hwnd, const RECT* rect, bool erase, bool children) {
    State& state = GetState();
    std::vector<DWORD> threads;
    {
        std::lock_guard<std::mutex> lock(state.mutex);
        Window* window = Find(state, hwnd);
        if (!window) return false;
        RECT area = rect ? *rect : RECT{0, 0, window->rect.Width(), window->rect.Height()};
        InvalidateLocked(state, *window, area, erase, children, threads);
    }
    // Many windows can share a thread; sorting first makes equal ids neighbours, so std::unique
    // leaves one wake per thread. The wakes happen outside the lock.
    std::sort(threads.begin(), threads.end());
    threads.erase(std::unique(threads.begin(), threads.end()), threads.end());
    for (DWORD thread : threads) WakeThread(thread);
    return true;
}

// A parent comes before its children, so it does not paint over what they have drawn. A hidden
// window hides its whole subtree from the search, but its update area stays pending until it is
// shown.
HWND FindPaintLocked(State& state, HWND hwnd, DWORD threadId) {
    Window* window = Find(state, hwnd);
    if (!window || !window->Visible()) return nullptr;
    if (window->hasUpdate && window->thread == threadId) return hwnd;
    // Siblings paint from the bottom of the z-order up, so the one on top is drawn last.
    for (auto child = window->children.rbegin(); child != window->children.rend(); ++child)
        if (HWND found = FindPaintLocked(state, *child, threadId)) return found;
    return nullptr;
}

// The window's pixel at a window point as it appears (premultiplied), before the region.
uint32_t AppearanceAt(const Window& window, size_t index) {
    if (!(window.exStyle & WS_EX_LAYERED)) return window.surface[index] | 0xFF000000u;
    const LayeredState& layered = window.layered;
    if (layered.pushed) {
        uint32_t pixel = layered.pixels[index];
        // The key is compared with the pixel as pushed, before the alpha is forced or scaled;
        // afterwards the colour might no longer match.
        if (layered.colorKeyOn && MatchesColorKey(pixel, layered.colorKey)) return 0;
        if (!layered.perPixelAlpha) pixel |= 0xFF000000u;
        return ScalePremultiplied(pixel, layered.constantAlpha);
    }
    if (layered.attributes) {
        uint32_t pixel = window.surface[index] | 0xFF000000u;
        if ((layered.attributeFlags & LWA_COLORKEY) && MatchesColorKey(pixel, layered.attributeKey)) return 0;
        if (layered.attributeFlags & LWA_ALPHA) pixel = ScalePremultiplied(pixel, layered.attributeAlpha);
        return pixel;
    }
    return 0;  // a layered window shows nothing until it is given pixels or attributes
}

uint32_t AppearanceAt(const Window& window, int32_t x, int32_t y) {
    return AppearanceAt(window, static_cast<size_t>(y) * window.rect.Width() + x);
}

}  // namespace

// Keeps pendingPaints equal to the number of windows per thread with an update area, so hasUpdate
// must be changed through here. The early return stops a window from being counted twice. The
// entry goes at 0 because FindPaintWindow tests only whether it exists.
void detail::SetUpdatePending(State& state, Window& window, bool pending) {
    if (window.hasUpdate == pending) return;
    window.hasUpdate = pending;
    int32_t& count = state.pendingPaints[window.thread];
    count += pending ? 1 : -1;
    if (count == 0) state.pendingPaints.erase(window.thread);
}

HWND detail::FindPaintWindow(DWORD threadId) {
    State& state = GetState();
    std::lock_guard<std::mutex> lock(state.mutex);
    // Most peeks find nothing to paint: skip the walk over every window then.
    if (!state.pendingPaints.contains(threadId)) return nullptr;
    for (HWND top : state.topLevels)
        if (HWND found = FindPaintLocked(state, top, threadId)) return found;
    return nullptr;
}

// No region means that the whole plane is inside; a region set with no rectangles contains no
// point.
bool detail::InRegionLocked(const Window& window, POINT point) {
    if (!window.hasRegion) return true;
    return std::any_of(window.region.begin(), window.region.end(), [&](const RECT& r) { return r.Contains(point); });
}

// Only top-level layered windows can be less than opaque here. The region is not considered;
// InRegionLocked answers that separately.
uint8_t detail::AlphaAtLocked(const Window& window, POINT point) {
    if (window.IsChild() || !(window.exStyle & WS_EX_LAYERED)) return 255;
    RECT client{0, 0, window.rect.Width(), window.rect.Height()};
    if (!client.Contains(point)) return 0;
    return static_cast<uint8_t>(AppearanceAt(window, point.x, point.y) >> 24);
}

bool InvalidateRect(HWND hwnd, const RECT* rect, bool erase) {
    State& state = GetState();
    bool children = false;
    {
        std::lock_guard<std::mutex> lock(state.mutex);
        Window* window = Find(state, hwnd);
        if (!window) return false;
        // Read under its own lock, which must be released before Invalidate takes the same mutex.
        children = !(window->style & WS_CLIPCHILDREN);
    }
    return Invalidate(hwnd, rect, erase, children);
}

bool ValidateRect(HWND hwnd, const RECT* rect) {
    State& state = GetState();
    std::lock_guard<std::mutex> lock(state.mutex);
    Window* window = Find(state, hwnd);
    if (!window) return false;
    // The union equals `rect` just when `rect` covers the whole update area. With an update of
    // {10,10,20,20}, {0,0,50,50} clears it, while {10,10,15,20} leaves it entirely as it was: an
    // update area is not reduced in part.
    if (!rect || Union(*rect, window->update) == *rect) {
        SetUpdatePending(state, *window, false);
        window->erase = false;
        window->update = RECT{};
    }
    return true;
}

bool GetUpdateRect(HWND hwnd, RECT* rect) {
    State& state = GetState();
    std::lock_guard<std::mutex> lock(state.mutex);
    Window* window = Find(state, hwnd);
    if (!window) return false;
    if (rect) *rect = window->hasUpdate ? window->update : RECT{};
    return window->hasUpdate;
}

// Sends WM_PAINT straight to the procedure, ahead of posted messages, and returns after it has
// painted. With nothing to update, the result says whether the window exists.
bool UpdateWindow(HWND hwnd) {
    if (!GetUpdateRect(hwnd, nullptr)) return IsWindow(hwnd);
    SendMessage(hwnd, WM_PAINT, 0, 0);
    return true;
}

// The steps run in a fixed order, so RDW_UPDATENOW paints what RDW_INVALIDATE has just added.
// RDW_ALLCHILDREN wins over RDW_NOCHILDREN; with neither, the window's WS_CLIPCHILDREN style
// decides.
bool RedrawWindow(HWND hwnd, const RECT* rect, UINT flags) {
    if (flags & RDW_INVALIDATE) {
        bool children = (flags & RDW_ALLCHILDREN) ||
                        (!(flags & RDW_NOCHILDREN) && !(GetWindowLongPtr(hwnd, GWL_STYLE) & WS_CLIPCHILDREN));
        if (!Invalidate(hwnd, rect, (flags & RDW_ERASE) != 0, children)) return false;
    }
    if (flags & RDW_VALIDATE) ValidateRect(hwnd, rect);
    if (flags & RDW_UPDATENOW) UpdateWindow(hwnd);
    return true;
}

bool BeginPaint(HWND hwnd, PAINTSTRUCT* paint) {
    if (!paint) return false;
    State& state = GetState();
    DcHooks hooks;
    {
        std::lock_guard<std::mutex> lock(state.mutex);
        Window* window = Find(state, hwnd);
        if (!window) return false;
        paint->rcPaint = window->hasUpdate ? window->update : RECT{};
        paint->fErase = window->erase;
        // The area is taken over before any drawing, so an invalidation that arrives during the
        // paint starts a new update area instead of being lost with this one.
        SetUpdatePending(state, *window, false);
        window->erase = false;
        window->update = RECT{};
        // Copied so that the hooks can be called without the mutex, even if SetDcHooks replaces
        // them meanwhile.
        hooks = state.dcHooks;
        // A parent that does not clip its children paints over them: they paint again after it.
        if (!(window->style & WS_CLIPCHILDREN) && !paint->rcPaint.IsEmpty()) {
            std::vector<DWORD> threads;
            for (HWND childHandle : window->children) {
                Window* child = Find(state, childHandle);
                if (!child || !child->Visible()) continue;
                RECT inner = Offset(paint->rcPaint, -child->rect.left, -child->rect.top);
                InvalidateLocked(state, *child, inner, true, !(child->style & WS_CLIPCHILDREN), threads);
            }
        }
    }
    if (paint->fErase) {
        // Saved and restored because an erase handler can itself lead to another BeginPaint on
        // this thread.
        const Erasing outer = tErasing;
        tErasing = {hwnd, paint->rcPaint};
        WPARAM dc = hooks.acquire ? hooks.acquire(hwnd) : 0;
        LRESULT erased = SendMessage(hwnd, WM_ERASEBKGND, dc, 0);
        if (hooks.release) hooks.release(hwnd, dc);
        tErasing = outer;
        // Stays true when the procedure answered 0, which tells the painter that the background
        // still has to be erased.
        paint->fErase = erased == 0;
    }
    return true;
}

// Without a paint structure the whole window is presented.
bool EndPaint(HWND hwnd, const PAINTSTRUCT* paint) { return PresentWindow(hwnd, paint ? &paint->rcPaint : nullptr); }

// Describes the part of the root's surface that belongs to this window. `origin` is the window's
// corner in root pixels and can be negative: a child 10 pixels left of its root has x = -10.
// `clip` is the window cut by each ancestor and by the surface, and it is empty if the window or a
// parent below the root is hidden.
bool GetWindowSurface(HWND hwnd, SurfaceView* view) {
    State& state = GetState();
    std::lock_guard<std::mutex> lock(state.mutex);
    Window* window = Find(state, hwnd);
    Window* root = window ? Find(state, RootLocked(state, hwnd)) : nullptr;
    if (!window || !root || !view) return false;
    RECT screen = ScreenRectLocked(state, *window);
    RECT clip = Offset(screen, -root->rect.left, -root->rect.top);
    for (Window* w = window; w && w->parent; w = Find(state, w->parent)) {
        // A hidden child, or one inside a hidden child, draws nothing over the windows around it.
        if (!w->Visible()) clip = RECT{};
        Window* parent = Find(state, w->parent);
        if (!parent) break;
        RECT parentScreen = ScreenRectLocked(state, *parent);
        clip = Intersect(clip, Offset(parentScreen, -root->rect.left, -root->rect.top));
    }
    // Points into the root's own storage, so the view does not own the pixels and is stale once
    // that storage is reallocated.
    view->pixels = root->surface.data();
    view->width = root->rect.Width();
    view->height = root->rect.Height();
    view->stride = root->rect.Width();
    view->origin = POINT{screen.left - root->rect.left, screen.top - root->rect.top};
    view->clip = Intersect(clip, RECT{0, 0, view->width, view->height});
    return true;
}

// The null test matters: without it a null window would match the idle state.
bool GetErasingRect(HWND hwnd, RECT* rect) {
    if (!hwnd || tErasing.hwnd != hwnd) return false;
    if (rect) *rect = tErasing.rect;
    return true;
}

// Lists, in root coordinates, the rectangles that drawing in this window must leave alone: visible
// children under WS_CLIPCHILDREN, and visible siblings higher in the z-order under
// WS_CLIPSIBLINGS. The rectangles may overlap and are not cut to the window.
std::vector<RECT> GetSurfaceExclusions(HWND hwnd) {
    State& state = GetState();
    std::lock_guard<std::mutex> lock(state.mutex);
    std::vector<RECT> excluded;
    Window* window = Find(state, hwnd);
    Window* root = window ? Find(state, RootLocked(state, hwnd)) : nullptr;
    if (!window || !root) return excluded;
    auto add = [&](const Window& other) {
        const RECT screen = ScreenRectLocked(state, other);
        excluded.push_back(Offset(screen, -root->rect.left, -root->rect.top));
    };
    if (window->style & WS_CLIPCHILDREN) {
        for (HWND childHandle : window->children) {
            const Window* child = Find(state, childHandle);
            if (child && child->Visible()) add(*child);
        }
    }
    // Climbs towards the root, since a sibling lying over an ancestor also covers this window.
    // Each level follows its own WS_CLIPSIBLINGS style.
    for (Window* w = window; w->IsChild() && w->parent; w = Find(state, w->parent)) {
        Window* parent = Find(state, w->parent);
        if (!parent) break;
        if (!(w->style & WS_CLIPSIBLINGS)) continue;
        for (HWND siblingHandle : parent->children) {  // top of the z-order first
            if (siblingHandle == w->hwnd) break;
            const Window* sibling = Find(state, siblingHandle);
            if (sibling && sibling->Visible()) add(*sibling);
        }
    }
    return excluded;
}

// Moves the rectangle from window to root coordinates and cuts it to the root, as the root is what
// gets presented. An empty result succeeds without a notification.
bool PresentWindow(HWND hwnd, const RECT* rect) {
    State& state = GetState();
    HWND root = nullptr;
    RECT dirty;
    {
        std::lock_guard<std::mutex> lock(state.mutex);
        Window* window = Find(state, hwnd);
        if (!window) return false;
        root = RootLocked(state, hwnd);
        Window* top = Find(state, root);
        RECT screen = ScreenRectLocked(state, *window);
        RECT local = rect ? *rect : RECT{0, 0, window->rect.Width(), window->rect.Height()};
        dirty = Offset(local, screen.left - top->rect.left, screen.top - top->rect.top);
        dirty = Intersect(dirty, RECT{0, 0, top->rect.Width(), top->rect.Height()});
    }
    if (!dirty.IsEmpty()) NotifyPresent(root, dirty);
    return true;
}

void SetDcHooks(DcHooks hooks) {
    State& state = GetState();
    std::lock_guard<std::mutex> lock(state.mutex);
    state.dcHooks = std::move(hooks);
}

// Moves or resizes a top-level layered window and replaces its pixels, its blending or both. It
// refuses windows that use SetLayeredWindowAttributes. Arguments are checked under a first lock,
// the move is made without it, and the pixels are stored under a second. Without a source the
// earlier pixels stay, so there must have been a push before.
bool UpdateLayeredWindow(HWND hwnd, const POINT* destination, const SIZE* size, const BitmapBits* source,
                         const POINT* sourcePoint, COLORREF colorKey, const BLENDFUNCTION* blend, DWORD flags) {
    RECT rect;
    SIZE newSize;
    {
        State& state = GetState();
        std::lock_guard<std::mutex> lock(state.mutex);
        Window* window = Find(state, hwnd);
        if (!window || window->IsChild() || !(window->exStyle & WS_EX_LAYERED) || window->layered.attributes)
            return false;
        rect = window->rect;
        newSize = size ? *size : SIZE{rect.Width(), rect.Height()};
        if (newSize.cx < 0 || newSize.cy < 0) return false;
        newSize = SIZE{ClampSide(newSize.cx), ClampSide(newSize.cy)};
        if (source) {
            POINT from = sourcePoint ? *sourcePoint : POINT{};
            // The sums are made in 64 bits, because a source point near the 32-bit maximum would
            // overflow and could pass the test.
            if (!source->pixels || from.x < 0 || from.y < 0 || int64_t{from.x} + newSize.cx > source->width ||
                int64_t{from.y} + newSize.cy > source->height || source->stride < source->width)
                return false;
        }
    }
    POINT position = destination ? *destination : POINT{rect.left, rect.top};
    RECT dirty{0, 0, newSize.cx, newSize.cy};
    if (position.x != rect.left || position.y != rect.top || newSize.cx != rect.Width() || newSize.cy != rect.Height())
        SetWindowPos(hwnd, nullptr, position.x, position.y, newSize.cx, newSize.cy,
                     SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOREDRAW);
    State& state = GetState();
    {
        std::lock_guard<std::mutex> lock(state.mutex);
        // Looked up again: the mutex was released for the move, and the window may have gone in
        // between.
        Window* window = Find(state, hwnd);
        if (!window) return false;
        LayeredState& layered = window->layered;
        const uint8_t constantAlpha = (flags & ULW_ALPHA) && blend ? blend->SourceConstantAlpha : 255;
        const bool perPixelAlpha = !(flags & ULW_OPAQUE) && (flags & ULW_ALPHA) && blend &&
                                   (blend->AlphaFormat & AC_SRC_ALPHA);
        const bool colorKeyOn = (flags & ULW_COLORKEY) != 0;
        const size_t count = static_cast<size_t>(newSize.cx) * static_cast<size_t>(newSize.cy);
        // Only the rectangle of pixels that differ from the last push is presented, when nothing else changed.
        const bool sameLook = layered.pushed && layered.pixels.size() == count && newSize.cx == rect.Width() &&
                              newSize.cy == rect.Height() && layered.constantAlpha == constantAlpha &&
                              layered.perPixelAlpha == perPixelAlpha && layered.colorKeyOn == colorKeyOn &&
                              (!colorKeyOn || layered.colorKey == colorKey);
        if (source) {
            POINT from = sourcePoint ? *sourcePoint : POINT{};
            const auto sourceRow = [&](int32_t row) {
                return source->pixels + static_cast<std::ptrdiff_t>(from.y + row) * source->stride + from.x;
            };
            // A new look is taken whole: every pixel is written, none compared.
            if (!sameLook) {
                layered.pixels.clear();
                layered.pixels.reserve(count);
                for (int32_t row = 0; row < newSize.cy; ++row)
                    layered.pixels.insert(layered.pixels.end(), sourceRow(row), sourceRow(row) + newSize.cx);
            }
            // Starts inside out so that the first differing row sets every edge. In a 4 pixel wide
            // image where row 2 differs at x = 1 and 2, it becomes {1,2,3,3}. If no row differs it
            // stays inside out.
            RECT changed{newSize.cx, newSize.cy, 0, 0};
            // The serial changes with a new look or when a pixel's alpha byte differs. A push that
            // alters colours alone keeps it, so an equal serial means unchanged alpha.
            bool alphaChanged = !sameLook || layered.alphaSerial == 0;
            for (int32_t row = 0; sameLook && row < newSize.cy; ++row) {
                const uint32_t* in = sourceRow(row);
                uint32_t* out = layered.pixels.data() + static_cast<std::ptrdiff_t>(row) * newSize.cx;
                const auto first = std::mismatch(in, in + newSize.cx, out);
                if (first.first == in + newSize.cx) continue;
                // The backward scan needs no lower bound, as the mismatch found above stops it.
                int32_t last = newSize.cx - 1;
                while (in[last] == out[last]) --last;
                const auto left = static_cast<int32_t>(first.first - in);
                for (int32_t x = left; x <= last && !alphaChanged; ++x) alphaChanged = ((in[x] ^ out[x]) >> 24) != 0;
                changed = RECT{std::min(changed.left, left), std::min(changed.top, row),
                               std::max(changed.right, last + 1), row + 1};
                std::copy(in + left, in + last + 1, out + left);
            }
            dirty = sameLook ? changed : RECT{0, 0, newSize.cx, newSize.cy};
            if (alphaChanged) layered.alphaSerial = NextAlphaSerial();
            layered.pushed = true;
            // From here on ImageOf no longer reports the window as awaiting pixels because of a
            // resize.
            layered.resized = false;
        } else if (!layered.pushed) {
            return false;
        } else if (sameLook) {
            dirty = RECT{};
        } else {
            // The pixels are the old ones but are blended differently, so the whole window is
            // presented under a new serial.
            layered.alphaSerial = NextAlphaSerial();
        }
        layered.constantAlpha = constantAlpha;
        layered.perPixelAlpha = perPixelAlpha;
        layered.colorKeyOn = colorKeyOn;
        layered.colorKey = colorKey;
    }
    if (!dirty.IsEmpty()) NotifyPresent(hwnd, dirty);
    return true;
}

bool SetLayeredWindowAttributes(HWND hwnd, COLORREF colorKey, uint8_t alpha, DWORD flags) {
    {
        State& state = GetState();
        std::lock_guard<std::mutex> lock(state.mutex);
        Window* window = Find(state, hwnd);
        if (!window || window->IsChild() || !(window->exStyle & WS_EX_LAYERED)) return false;
        LayeredState& layered = window->layered;
        // Resetting the state drops pushed pixels: a window uses either attributes or pushes.
        // While `attributes` is set, UpdateLayeredWindow refuses the window.
        layered = LayeredState{};
        layered.attributes = true;
        layered.attributeAlpha = alpha;
        layered.attributeFlags = flags;
        layered.attributeKey = colorKey;
    }
    PresentWindow(hwnd, nullptr);
    return true;
}

// `clear` removes the region so the whole window shows again; an empty list without `clear` sets a
// region that shows nothing. The change is notified even without `redraw`.
bool SetWindowRgn(HWND hwnd, const std::vector<RECT>& rects, bool clear, bool redraw) {
    HWND root;
    {
        State& state = GetState();
        std::lock_guard<std::mutex> lock(state.mutex);
        Window* window = Find(state, hwnd);
        if (!window) return false;
        window->hasRegion = !clear;
        // The pushed pixels are unchanged, but the visible shape is not, so the old serial must
        // not stand for it.
        if (window->layered.pushed) window->layered.alphaSerial = NextAlphaSerial();
        window->region = clear ? std::vector<RECT>{} : rects;
        root = RootLocked(state, hwnd);
    }
    if (redraw) InvalidateRect(hwnd, nullptr, true);
    NotifyChanged(root);
    return true;
}

bool GetWindowRgn(HWND hwnd, std::vector<RECT>* rects) {
    State& state = GetState();
    std::lock_guard<std::mutex> lock(state.mutex);
    Window* window = Find(state, hwnd);
    if (!window || !window->hasRegion) return false;
    if (rects) *rects = window->region;
    return true;
}

namespace {

// The window's pixels inside `area` as it appears, into `pixels` of the window's size; 0 outside its region.
void FillAppearance(const Window& window, const RECT& area, std::vector<uint32_t>& pixels) {
    const auto width = static_cast<size_t>(window.rect.Width());
    const bool layered = (window.exStyle & WS_EX_LAYERED) != 0;
    const auto fill = [&](const RECT& part) {
        for (int32_t y = part.top; y < part.bottom; ++y) {
            const size_t row = static_cast<size_t>(y) * width;
            for (int32_t x = part.left; x < part.right; ++x)
                pixels[row + x] = layered ? AppearanceAt(window, row + x) : window.surface[row + x] | 0xFF000000u;
        }
    };
    if (!window.hasRegion) return fill(area);
    // Cleared first, because the loop below writes only inside the region's rectangles.
    for (int32_t y = area.top; y < area.bottom; ++y)
        std::fill_n(pixels.begin() + static_cast<ptrdiff_t>(static_cast<size_t>(y) * width + area.left), area.Width(), 0u);
    // Overlapping rectangles of the region only write the same pixels twice.
    for (const RECT& rect : window.region) fill(Intersect(rect, area));
}

// Child windows are refused because their pixels are in the root's surface. With `wanted` only
// that part is filled, yet the buffer and screenRect still cover the whole window.
bool ImageOf(HWND hwnd, const RECT* wanted, WindowImage* image) {
    State& state = GetState();
    std::lock_guard<std::mutex> lock(state.mutex);
    Window* window = Find(state, hwnd);
    if (!window || window->IsChild() || !image) return false;
    image->screenRect = window->rect;
    const int32_t width = window->rect.Width();
    const int32_t height = window->rect.Height();
    const size_t count = static_cast<size_t>(width) * height;
    const LayeredState& layered = window->layered;
    // True while the pushed pixels do not fit the window's present size or a resize awaits a new
    // push. The image is then fully transparent, and the old pixels are not read with the wrong
    // row width.
    image->awaited = (layered.pushed && layered.pixels.size() != count) || layered.resized;
    if (image->awaited) {
        image->pixels.assign(count, 0);
        return true;
    }
    const RECT whole{0, 0, width, height};
    const RECT area = wanted ? Intersect(*wanted, whole) : whole;
    // With no region, key or constant alpha to apply, the pushed pixels already are the appearance
    // and are copied whole. This is the one path that hands out a serial; 0 means the image has
    // none.
    const bool plain = (window->exStyle & WS_EX_LAYERED) && layered.pushed && !window->hasRegion &&
                       !layered.colorKeyOn && layered.perPixelAlpha && layered.constantAlpha == 255;
    image->alphaSerial = 0;
    if (plain && !wanted) {
        image->pixels.assign(layered.pixels.begin(), layered.pixels.end());
        image->alphaSerial = layered.alphaSerial;
        return true;
    }
    image->pixels.resize(count);
    FillAppearance(*window, area, image->pixels);
    return true;
}

}  // namespace

bool GetWindowImage(HWND hwnd, WindowImage* image) { return ImageOf(hwnd, nullptr, image); }

bool detail::GetWindowImageArea(HWND hwnd, const RECT& area, WindowImage* image) { return ImageOf(hwnd, &area, image); }

// Paints visible top-level windows over opaque black, from the back of the z-order to the front,
// so higher windows blend over lower ones. A negative size gives an empty screen. Each image is
// fetched under its own lock, so the result is not one snapshot in time.
std::vector<uint32_t> ComposeScreen(SIZE size) {
    std::vector<uint32_t> screen(static_cast<size_t>(std::max(size.cx, 0)) * std::max(size.cy, 0), 0xFF000000u);
    std::vector<HWND> order = GetTopLevelWindows();
    for (auto it = order.rbegin(); it != order.rend(); ++it) {
        if (!IsWindowVisible(*it) || IsIconic(*it)) continue;
        WindowImage image;
        if (!GetWindowImage(*it, &image)) continue;
        const RECT& r = image.screenRect;
        // The loops cover just the part on screen: a window with left = -5 starts at screen column
        // 0, which reads its own column 5.
        for (int32_t y = std::max(r.top, 0); y < std::min(r.bottom, size.cy); ++y)
            for (int32_t x = std::max(r.left, 0); x < std::min(r.right, size.cx); ++x) {
                uint32_t& out = screen[static_cast<size_t>(y) * size.cx + x];
                out = BlendOver(image.pixels[static_cast<size_t>(y - r.top) * r.Width() + (x - r.left)], out);
            }
    }
    return screen;
}

}  // namespace win
