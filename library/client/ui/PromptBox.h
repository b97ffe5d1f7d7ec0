#pragma once

#include <cstdint>
#include <string>

#include "platform/gdi/Font.h"
#include "platform/gdi/Types.h"
#include "platform/ui/Dialog.h"

namespace tavlin {

// A short skinned notice of one line: it stays for its display time, then fades out in 25 steps of
// 10 ms and closes. Modal boxes end their loop; modeless ones free themselves.
class PromptBox : public ui::Dialog {
public:
    static constexpr uint32_t kTemplateId = 206;
    static constexpr uintptr_t kDisplayTimer = 1010;
    static constexpr uintptr_t kFadeTimer = 1011;
    static constexpr uint32_t kFadeStepMilliseconds = 10;
    static constexpr int32_t kBackgroundSkinId = 111;
    static constexpr int32_t kTextColorSkinId = 113;
    static constexpr int32_t kFaceStringId = 179;

    explicit PromptBox(ui::Wnd* parent = nullptr);
    std::string_view GetRuntimeClassName() const override { return "PromptBox"; }

    // Modal: runs until the box has faded. Modeless: shown without activation; it frees itself.
    static void Prompt(const std::string& text, win::HWND parent, bool modal, uint32_t displayMilliseconds);
    static void Prompt(int32_t stringId, win::HWND parent, bool modal, uint32_t displayMilliseconds);

    // A modal box runs its loop over `parent`'s window; a modeless one creates its window, which its
    // owner shows.
    bool Popup(const std::string& text, win::HWND parent, bool modal, uint32_t displayMilliseconds);
    // Starts the fade once; false when it already runs.
    bool StartFadeOut();
    // Hides and closes at once.
    void Close();

    // Text width + 80, at least 260.
    static int32_t BoxWidth(int32_t textWidth);
    int32_t GetAlpha() const { return mAlpha; }
    const std::string& GetText() const { return mText; }
    bool IsFading() const { return mFading; }

    bool mCloseOnClick = true;

    bool OnInitDialog() override;
    void OnCancel() override {}

protected:
    void OnPaint() override;
    void OnTimer(uintptr_t id) override;
    void OnDestroy() override;
    void OnLButtonDown(win::UINT flags, win::POINT point) override;
    void PostNcDestroy() override;

private:
    void ApplyAlpha();
    void Finish();

    std::string mText;
    bool mModal = false;
    uint32_t mDisplayTime = 0;
    uintptr_t mDisplayTimerId = 0;
    uintptr_t mFadeTimerId = 0;
    int32_t mAlpha = 255;
    gdi::Font mFont;
    bool mFading = false;
    int32_t mBackground = 0;
    gdi::ColorRef mTextColor = 0;
};

}  // namespace tavlin
