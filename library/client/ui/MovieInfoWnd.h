#pragma once

#include <cstdint>

#include "library/common/IEventHandler.h"
#include "platform/gdi/Font.h"
#include "platform/ui/Controls.h"

namespace tavlin {

// The movie editor's lengths of the animation, music and voice tracks as "mm:ss" labels. The
// labels are children of the parent window; the lengths come as logic events 103 to 105.
class MovieInfoWnd : public ui::Wnd, public IEventHandler {
public:
    static constexpr int32_t kFaceStringId = 194;
    static constexpr int32_t kNoteStringId = 195;
    static constexpr int32_t kAnimationStringId = 196;
    static constexpr int32_t kMusicStringId = 197;
    static constexpr int32_t kRecordStringId = 198;
    static constexpr int32_t kSkinId = 29;

    MovieInfoWnd() = default;
    ~MovieInfoWnd() override;
    std::string_view GetRuntimeClassName() const override { return "MovieInfoWnd"; }

    bool Create(const win::RECT* rect, ui::Wnd* parent, win::UINT id);
    void Handle(Event* event) override;

    const ui::Static& GetNoteLabel() const { return mNote; }
    const ui::Static& GetAnimationLabel() const { return mAnimation; }
    const ui::Static& GetMusicLabel() const { return mMusic; }
    const ui::Static& GetRecordLabel() const { return mRecord; }
    const gdi::Font& GetFont() const { return mFont; }

protected:
    void OnDestroy() override;

private:
    void CreateLabel(ui::Static& label, const win::RECT& rect, const std::string& text);
    static std::string FormatLength(int32_t stringId, int32_t milliseconds);

    ui::Static mNote;
    ui::Static mAnimation;
    ui::Static mMusic;
    ui::Static mRecord;
    gdi::Font mFont;
    int32_t mLastRecordLength = 0;
};

}  // namespace tavlin
