#pragma once

#include <cstddef>
#include <functional>

#include "platform/win/Window.h"

namespace ui::detail {

// The mouse's part in the selection of a text control (edit and rich edit): a left press puts the
// caret at the character under the mouse (the anchor too, unless shift is held) and captures the
// mouse; a move with the button held while captured drags the caret; the release ends the capture.
// `indexAt` maps a client point to a character index. Other messages are left alone. True when the
// caret was placed, so that the control scrolls to it or redraws.
bool SelectWithMouse(win::HWND hwnd, win::UINT message, win::WPARAM wParam, win::LPARAM lParam,
                     const std::function<size_t(win::POINT)>& indexAt, size_t& anchor, size_t& caret);

}  // namespace ui::detail
