#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "library/client/studio/movie/CategoryTabPanel.h"
#include "library/client/studio/window/PreviewPanel.h"
#include "library/client/ui/CursorButton.h"
#include "library/client/ui/PanelWnd.h"
#include "library/client/ui/SkinEdit.h"
#include "library/common/IEventHandler.h"
#include "platform/gdi/Font.h"

namespace tavlin {

// The expression's one-line subtitle under the figure: the hint (grey) while untouched or left
// empty, at most 10 bytes (a non-ASCII character counts 2), the typed text in white.
class ExpressionSubtitleEdit : public SkinEdit {
public:
    static constexpr int32_t kHintStringId = 200;
    static constexpr uint32_t kMaxTextBytes = 10;
    static constexpr gdi::ColorRef kHintColor = 0x00808080;
    static constexpr gdi::ColorRef kTextColor = 0x00FFFFFF;

    std::string_view GetRuntimeClassName() const override { return "ExpressionSubtitleEdit"; }
    bool Create(win::DWORD style, const win::RECT& rect, ui::Wnd* parent, win::UINT id, int32_t backgroundSkinId,
                int32_t textSkinId);
    bool IsShowingHint() const { return mHint; }
    // Empty while the hint shows or the text is blank.
    std::string GetSubtitle() const;

    static const ui::HandlerTable kHandlers;
    const ui::HandlerTable& Handlers() const override { return kHandlers; }

protected:
    void OnSetFocus(win::HWND old) override;
    void OnKillFocus(win::HWND next) override;

private:
    friend struct ExpressionSubtitleEditHandlers;
    win::LRESULT OnColor(win::WPARAM dc, win::LPARAM control);
    void RedrawNow();

    bool mHint = true;
};

// The figure's preview on the expression tab: play and stop in one place, save, and the subtitle
// edit right under the figure where the saved picture shows it. The looks follow every start and
// stop of playing.
class ExpressionPreviewPanel : public PreviewPanel {
public:
    static constexpr win::UINT kPlayId = 10, kStopId = 11, kSaveId = 12, kSubtitleId = 300;
    static constexpr int32_t kPlaySkinId = 10, kStopSkinId = 11, kSaveSkinId = 146;
    static constexpr int32_t kSubtitleBackgroundSkinId = 148, kSubtitleTextSkinId = 94;
    static constexpr int32_t kFontStringId = 194;
    static constexpr int32_t kFontPointTenths = 90;
    static constexpr win::POINT kPreviewAt{83, 27};

    ExpressionPreviewPanel() = default;
    ~ExpressionPreviewPanel() override;
    std::string_view GetRuntimeClassName() const override { return "ExpressionPreviewPanel"; }

    void Handle(Event* event) override;

    CursorButton& GetPlayButton() { return mPlay; }
    CursorButton& GetStopButton() { return mStop; }
    CursorButton& GetSaveButton() { return mSave; }
    ExpressionSubtitleEdit& GetSubtitleEdit() { return mSubtitle; }

protected:
    bool OnCommand(win::WPARAM wParam, win::LPARAM lParam) override;
    void CreateChildren() override;
    void DestroyChildren() override;

private:
    void SetPlaying(bool playing);
    void Save();
    void OnGetExpressionSubtitle(std::string* subtitle);

    CursorButton mPlay;
    CursorButton mStop;
    CursorButton mSave;
    gdi::Font mFont;
    ExpressionSubtitleEdit mSubtitle;
};

// The expression tab's main panel: the expressions' category bar, the material browser (4 rows of
// 3) and the preview.
class ExpressionPanel : public CategoryTabPanel {
public:
    static constexpr int32_t kPreviewSkinId = 147;

    ExpressionPanel();
    ~ExpressionPanel() override;
    std::string_view GetRuntimeClassName() const override { return "ExpressionPanel"; }
    static void RegisterRuntimeClass();

    ExpressionPreviewPanel& GetPreviewPanel() { return static_cast<ExpressionPreviewPanel&>(*mPreviewPanel); }

protected:
    void CreateChildren() override;
};

}  // namespace tavlin
