/*
 * Defines the plain value types, handles and packing helpers that window code passes around.
 * Rectangles carry their own geometry, with empty results reduced to a single form, and the inline
 * functions convert between handles and integers or pack coordinates and colours into message
 * parameters.
 */
#pragma once

#include <algorithm>
#include <cstdint>

// Basic types of the window layer, with Win32's meanings and numbers.
namespace win {

struct HWND__;
using HWND = HWND__*;  // opaque handle; never dereferenced
using UINT = uint32_t;
using DWORD = uint32_t;
using BOOL = int32_t;
using WPARAM = uintptr_t;
using LPARAM = intptr_t;
using LRESULT = intptr_t;
using LONG_PTR = intptr_t;
using COLORREF = uint32_t;  // 0x00BBGGRR
using HCURSOR = uint32_t;   // a cursor id (IDC_* or a program cursor number); 0 = none

using WNDPROC = LRESULT (*)(HWND, UINT, WPARAM, LPARAM);
using TIMERPROC = void (*)(HWND, UINT, uintptr_t, DWORD);

struct POINT {
    int32_t x = 0;
    int32_t y = 0;
    bool operator==(const POINT&) const = default;
};

struct SIZE {
    int32_t cx = 0;
    int32_t cy = 0;
    bool operator==(const SIZE&) const = default;
};

// Right and bottom edges are exclusive.
struct RECT {
    int32_t left = 0;
    int32_t top = 0;
    int32_t right = 0;
    int32_t bottom = 0;
    // Negative when the edges are reversed, so test IsEmpty before using it as a size.
    int32_t Width() const { return right - left; }
    int32_t Height() const { return bottom - top; }
    bool IsEmpty() const { return right <= left || bottom <= top; }
    bool Contains(POINT p) const { return p.x >= left && p.x < right && p.y >= top && p.y < bottom; }
    RECT Offset(int32_t dx, int32_t dy) const { return {left + dx, top + dy, right + dx, bottom + dy}; }
    RECT Intersect(const RECT& o) const {
        // Rectangles that merely touch have no overlap: {0,0,10,10} and {10,0,20,10} give left 10
        // and right 10, which is returned as RECT{}. Every empty result therefore compares equal
        // to RECT{}.
        RECT r{std::max(left, o.left), std::max(top, o.top), std::min(right, o.right),
               std::min(bottom, o.bottom)};
        return r.IsEmpty() ? RECT{} : r;
    }
    // Union of the two; an empty rectangle adds nothing.
    RECT Union(const RECT& o) const {
        if (o.IsEmpty()) return IsEmpty() ? RECT{} : *this;
        if (IsEmpty()) return o;
        return {std::min(left, o.left), std::min(top, o.top), std::max(right, o.right),
                std::max(bottom, o.bottom)};
    }
    bool operator==(const RECT&) const = default;
};

struct MSG {
    HWND hwnd = nullptr;
    UINT message = 0;
    WPARAM wParam = 0;
    LPARAM lParam = 0;
    DWORD time = 0;
    POINT pt;
};

struct CREATESTRUCT {
    void* lpCreateParams = nullptr;
    HWND hwndParent = nullptr;
    intptr_t id = 0;
    int32_t x = 0, y = 0, cx = 0, cy = 0;
    DWORD style = 0;
    const char* lpszName = nullptr;
    const char* lpszClass = nullptr;
    DWORD dwExStyle = 0;
};

// lpData is a borrowed pointer to cbData bytes, and the struct doesn't free it.
struct COPYDATASTRUCT {
    uintptr_t dwData = 0;
    DWORD cbData = 0;
    const void* lpData = nullptr;
};

struct WINDOWPOS {
    HWND hwnd = nullptr;
    HWND hwndInsertAfter = nullptr;
    int32_t x = 0, y = 0, cx = 0, cy = 0;
    UINT flags = 0;
};

struct TRACKMOUSEEVENT {
    DWORD dwFlags = 0;
    HWND hwndTrack = nullptr;
    DWORD dwHoverTime = 0;
};

struct BLENDFUNCTION {
    uint8_t BlendOp = 0;
    uint8_t BlendFlags = 0;
    // In Win32's meaning 255 is fully opaque, so a default value adds no fading.
    uint8_t SourceConstantAlpha = 255;
    uint8_t AlphaFormat = 0;
};

// The integer is only stored in the pointer type, and HandleValue gives it back; no object needs
// to exist at that address.
inline HWND HandleFromValue(uintptr_t value) { return reinterpret_cast<HWND>(value); }
inline uintptr_t HandleValue(HWND hwnd) { return reinterpret_cast<uintptr_t>(hwnd); }

inline constexpr uint16_t LOWORD(uintptr_t v) { return static_cast<uint16_t>(v & 0xFFFF); }
inline constexpr uint16_t HIWORD(uintptr_t v) { return static_cast<uint16_t>((v >> 16) & 0xFFFF); }
// The int16_t step restores the sign, so 0xFFFF becomes -1 rather than 65535. Points left of or
// above the origin depend on it.
inline constexpr int32_t GET_X_LPARAM(LPARAM v) { return static_cast<int16_t>(LOWORD(static_cast<uintptr_t>(v))); }
inline constexpr int32_t GET_Y_LPARAM(LPARAM v) { return static_cast<int16_t>(HIWORD(static_cast<uintptr_t>(v))); }
// Masking stops a negative low half from spilling into the high one: MAKELPARAM(-1, 5) is
// 0x0005FFFF. Values from -32768 to 32767 survive the round trip through GET_X_LPARAM and
// GET_Y_LPARAM; others lose their upper bits.
inline constexpr LPARAM MAKELPARAM(int32_t low, int32_t high) {
    return static_cast<LPARAM>(static_cast<uint32_t>((static_cast<uint32_t>(high) & 0xFFFF) << 16 |
                                                     (static_cast<uint32_t>(low) & 0xFFFF)));
}
// Red goes in the lowest byte: RGB(0x11, 0x22, 0x33) is 0x00332211.
inline constexpr COLORREF RGB(uint8_t r, uint8_t g, uint8_t b) {
    return static_cast<COLORREF>(r) | static_cast<COLORREF>(g) << 8 | static_cast<COLORREF>(b) << 16;
}

}  // namespace win
