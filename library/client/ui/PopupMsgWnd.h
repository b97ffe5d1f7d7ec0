#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "library/client/ui/NormalDialog.h"
#include "library/common/UpdateTask.h"
#include "platform/gdi/Image.h"
#include "platform/win/Constants.h"

namespace tavlin {

class PopMsgHtml;

// A small skinned message bubble over a point of the desktop: the service's HTML notice on a
// colour-keyed layered window with a tail. It shows once its page has loaded, holds 6 s, fades out
// and closes itself; a click starts the fade. Popups of one kind stack: a new one pushes the older
// ones up one height, sliding, and at most three stay open. Create with new; frees itself.
class PopupMsgWnd : public NormalDialog, public IUpdatable {
public:
    static constexpr uint32_t kTemplateId = 177;
    static constexpr int32_t kWidth = 260, kHeight = 92;
    static constexpr size_t kMaxPerKind = 3;
    static constexpr int32_t kFadeStep = 5;
    static constexpr int32_t kSlideStep = 10;
    static constexpr uint32_t kHoldMilliseconds = 6000;
    static constexpr int32_t kAnchorGap = 10;
    static constexpr win::UINT kCloseMessage = win::WM_USER + 0x177;

    enum State : int32_t { Created = 0, Shown = 1, Fading = 2 };

    PopupMsgWnd(int32_t kind, ui::Wnd* parent);
    ~PopupMsgWnd() override;
    std::string_view GetRuntimeClassName() const override { return "PopupMsgWnd"; }

    // Places the window above the anchor (screen pixels), the tail pointing at it.
    void SetPosition(int32_t x, int32_t y);
    // Fills the page template and loads it; the popup shows when the page has loaded.
    void ShowHtml(const std::string& html);
    // The page has loaded.
    void Show();
    // Closes the window once the current handlers have returned.
    void Close();

    void Update(uint32_t time, uint32_t frames) override;
    bool OnInitDialog() override;

    // Popups of a kind that are alive, loading ones included.
    static size_t CountOfKind(int32_t kind);
    // Expires when the object is freed.
    std::weak_ptr<void> GetLifetime() const { return mLifetime; }

    // The page template with its placeholders filled.
    static std::string FillTemplate(const std::string& html, const std::string& backgroundPath);

    int32_t GetState() const { return mState; }
    int32_t GetAlpha() const { return mAlpha; }
    int32_t GetRegisterId() const { return mRegisterId; }
    int32_t GetLeft() const { return mLeft; }
    int32_t GetTop() const { return mTop; }
    int32_t GetTargetTop() const { return mTargetTop; }
    int32_t GetTailLeft() const { return mTailLeft; }
    PopMsgHtml* GetPageView() const { return mView; }

protected:
    bool OnWndMsg(win::UINT message, win::WPARAM wParam, win::LPARAM lParam, win::LRESULT* result) override;
    bool OnEraseBkgnd(win::WPARAM dc) override;
    void OnLButtonDown(win::UINT flags, win::POINT point) override;
    void OnSysCommand(win::UINT command, win::LPARAM lParam) override;
    void OnDestroy() override;

private:
    void JoinStack();
    void StartFade();
    void UpdateAlpha();
    void MoveToTop();
    // Draws the page background picture into the skin folder; its full path, empty on failure.
    static std::string WriteBackgroundPicture();

    PopMsgHtml* mView = nullptr;
    uint32_t mColorKey = 0;
    int32_t mState = Created;
    int32_t mAlpha = 255;
    uint8_t mTargetAlpha = 255;
    int32_t mLeft = 0, mTop = 0, mTargetTop = 0;
    int32_t mKind = 0;
    uint32_t mHoldStart = 0;
    gdi::Image mBackground;
    gdi::Image mTail;
    int32_t mTailLeft = 0, mTailTop = 0;
    std::shared_ptr<int> mLifetime = std::make_shared<int>(0);
};

}  // namespace tavlin
