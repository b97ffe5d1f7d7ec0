#pragma once

#include <cstdint>

#include "platform/ui/Controls.h"

namespace tavlin {

// A push button that shows the hand cursor over its whole face.
class CursorButton : public ui::Button {
public:
    static constexpr uint32_t kHandCursor = 32649;

    std::string_view GetRuntimeClassName() const override { return "CursorButton"; }

    int32_t mSkinId = 0;  // the skin id it was made with; 0 none

protected:
    bool OnSetCursor(win::HWND hwnd, win::UINT hitTest, win::UINT message) override;
};

// A hand-cursor button that sends its command at once when pressed, then every
// "CONTINUOUSLY_BUTTON_INTERVAL" ms while it is held and the cursor is over it.
class ContinuouslyButton : public CursorButton {
public:
    static constexpr uintptr_t kRepeatTimer = 1;

    std::string_view GetRuntimeClassName() const override { return "ContinuouslyButton"; }

protected:
    void OnLButtonDown(win::UINT flags, win::POINT point) override;
    void OnLButtonUp(win::UINT flags, win::POINT point) override;
    void OnTimer(uintptr_t id) override;

private:
    void SendCommand();
};

}  // namespace tavlin
