#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "library/client/ui/PanelWnd.h"
#include "platform/gdi/Font.h"
#include "platform/ui/Controls.h"

namespace tavlin {

// A panel of one-line statics that shows a text broken into lines of at most `mLineWidth` bytes,
// a non-ASCII character counting 2 and never cut.
class MultiStatic : public PanelWnd {
public:
    std::string_view GetRuntimeClassName() const override { return "MultiStatic"; }
    bool Create(int32_t lineCount, win::DWORD lineStyle, const win::RECT& rect, ui::Wnd* parent, win::UINT id,
                int32_t panelSkinId, int32_t lineSkinId);
    // Lines beyond the statics are dropped; statics without a line are blanked and hidden.
    void SetText(const std::string& text);
    // One piece per "\n"-separated part, centred vertically among the statics.
    void SetCenteredText(const std::string& text);

    // The text's lines at a width (below 2 taken as 2).
    static std::vector<std::string> BreakLines(const std::string& text, int32_t lineWidth);

    const std::vector<std::unique_ptr<ui::Static>>& GetLines() const { return mLines; }

    int32_t mLineWidth = 10;

protected:
    void CreateChildren() override;
    void DestroyChildren() override;

private:
    int32_t mLineCount = 0;
    win::DWORD mLineStyle = 0;
    int32_t mLineSkinId = 0;
    gdi::Font mFont;
    std::vector<std::unique_ptr<ui::Static>> mLines;
};

}  // namespace tavlin
