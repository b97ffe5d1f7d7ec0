#pragma once

#include <cstdint>

#include "platform/gdi/Dc.h"
#include "platform/ui/Wnd.h"

namespace tavlin {

// The base of child panels: an optional skin background, the arrow cursor, and hooks to make and
// drop children and to draw under the background.
class PanelWnd : public ui::Wnd {
public:
    std::string_view GetRuntimeClassName() const override { return "PanelWnd"; }
    // Skin background id 0: no background.
    bool Create(const win::RECT& rect, ui::Wnd* parent, win::UINT id, int32_t skinBkId, win::DWORD style);

protected:
    virtual void CreateChildren() {}
    virtual void DestroyChildren() {}
    virtual void BeforeDrawBk(gdi::Dc*) {}

    int OnCreate(win::CREATESTRUCT* create) override;
    void OnDestroy() override;
    bool OnEraseBkgnd(win::WPARAM dc) override;
    bool OnSetCursor(win::HWND hwnd, win::UINT hitTest, win::UINT message) override;

private:
    int32_t mBackground = 0;
};

}  // namespace tavlin
