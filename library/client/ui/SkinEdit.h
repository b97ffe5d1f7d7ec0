#pragma once

#include <cstdint>

#include "platform/gdi/Pen.h"
#include "platform/ui/Controls.h"

namespace tavlin {

// An edit coloured from the skin: background and text colours from two skin elements.
class SkinEdit : public ui::Edit {
public:
    std::string_view GetRuntimeClassName() const override { return "SkinEdit"; }
    bool Create(win::DWORD style, const win::RECT& rect, ui::Wnd* parent, win::UINT id, int32_t backgroundSkinId,
                int32_t textSkinId);

    static const ui::HandlerTable kHandlers;
    const ui::HandlerTable& Handlers() const override { return kHandlers; }

protected:
    bool OnEraseBkgnd(win::WPARAM) override { return true; }
    // The skin's colours and background brush for the edit's DC.
    win::LRESULT OnCtlColor(win::WPARAM dc, win::LPARAM);

private:
    friend struct SkinEditHandlers;

    gdi::ColorRef mBackgroundColor = 0;
    gdi::ColorRef mTextColor = 0;
    gdi::Brush mBrush;
};

// A plain bordered single-line edit.
class SearchEdit : public ui::Edit {
public:
    std::string_view GetRuntimeClassName() const override { return "SearchEdit"; }
    bool Create(const win::RECT& rect, ui::Wnd* parent, win::UINT id);
};

}  // namespace tavlin
