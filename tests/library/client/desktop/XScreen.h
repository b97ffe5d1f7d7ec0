#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/win/Types.h"

namespace tavlin::test {

// The X display's root window as 0xFFRRGGBB pixels, rows top-down; empty when it cannot be read.
std::vector<uint32_t> GrabXScreen(const std::string& display, win::SIZE size);

// Sets _NET_WORKAREA on the root window as a window manager does (one desktop: left, top, width,
// height), or removes it when `area` is null; false when the display cannot be opened.
bool SetXWorkArea(const std::string& display, const win::RECT* area);

// The rectangles of the root window's children, mapped or not, on the server.
std::vector<win::RECT> XTopLevelRects(const std::string& display);

// Another X client with a small mapped window that takes the input focus; it keeps the window
// until it is destroyed.
class OtherXClient {
public:
    explicit OtherXClient(const std::string& display);
    ~OtherXClient();
    OtherXClient(const OtherXClient&) = delete;
    OtherXClient& operator=(const OtherXClient&) = delete;
    // Whether its window has the focus.
    bool HasFocus() const;

private:
    void* mDisplay = nullptr;
    unsigned long mWindow = 0;
};

}  // namespace tavlin::test
