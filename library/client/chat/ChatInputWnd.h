#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "library/client/desktop/MovementWndStateBuilder.h"
#include "library/client/ui/CursorButton.h"
#include "library/client/ui/NormalDialog.h"
#include "library/client/ui/TransparentFrameWnd.h"
#include "library/common/Task.h"
#include "platform/ui/Accelerator.h"
#include "platform/ui/CommonControls.h"

namespace gdi {
class Font;
}

namespace tavlin {

class ChatMessageWnd;
class ItemInfo;

// The chat room's input window near the member's figure: whom to talk to, a chat animation, a line
// of at most "MAX_BUBBLE_TEXT_LENGTH" characters and the send, chat log, hide, exit chat and hide
// all buttons. It fades in when shown, holds while it is used or text stands in its edit, and fades
// out and hides after the hold. It only sends user-interface events; the chat room logic fills and
// places it. Frees itself when its window is destroyed. Main thread only.
class ChatInputWnd : public NormalDialog, public ITask, public MovementWndBase {
public:
    static constexpr uint32_t kTemplateId = 326;
    static constexpr uint32_t kAcceleratorId = 331;
    static constexpr int kPlayerListId = 101;
    static constexpr int kAnimationListId = 102;
    static constexpr int kEditId = 103;
    static constexpr int kSendId = 1;
    static constexpr int kHistoryId = 100;
    static constexpr int kHideId = 101;
    static constexpr int kExitChatId = 102;
    static constexpr int kHideAllId = 103;
    static constexpr int kSendCommand = 32863;
    static constexpr int kExitChatCommand = 32865;
    static constexpr uint32_t kSendInterval = 500;

    explicit ChatInputWnd(ui::Wnd* parent);
    ~ChatInputWnd() override;
    std::string_view GetRuntimeClassName() const override { return "ChatInputWnd"; }

    void AddPlayer(int32_t userId, const std::string& name);
    // Every entry of the id goes; the selected one gives way to the first entry.
    void RemovePlayer(int32_t userId);
    void SelectPlayer(int32_t userId);
    int FindPlayer(int32_t userId) const;
    // 0 when nothing is selected.
    int32_t GetSelectedPlayerId() const;
    void AddAnimation(const ItemInfo& item);
    int FindAniamtion(int32_t templateId) const;
    int32_t GetSelectedAnimationId() const;
    void ClearAnimations();
    void ResetHoldTime();
    void FocusEdit();
    void PlaceMessageWnd();
    void SetMessageWnd(ChatMessageWnd* window) { mMessageWnd = window; }
    // Fades out and hides.
    void Hide();

    ui::ComboBox& GetPlayerList() { return mPlayerList; }
    ui::ComboBox& GetAnimationList() { return mAnimationList; }
    ui::RichEditCtrl& GetEdit() { return mEdit; }
    MovementWndStateBuilder* GetMovement() const { return mMovementWndStateBuilder.get(); }
    win::HWND GetButton(int id) const;

    // Opacity in percent, clamped to 0..100.
    void SetAlpha(float percent) override;
    float GetAlpha() override { return mAlpha; }
    void MoveTo(win::POINT point) override;
    win::POINT GetPosition() override;

    int32_t Execute(int32_t id, uint32_t time, uint32_t frames, int32_t userParam) override;
    bool OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;
    bool PreTranslateMessage(win::MSG* msg) override;

    // The program's one guard of the send interval starts afresh (tests).
    static void ResetSendGuardForTests();

protected:
    bool OnCommand(win::WPARAM wParam, win::LPARAM lParam) override;
    win::LRESULT WindowProc(win::UINT message, win::WPARAM wParam, win::LPARAM lParam) override;
    void OnShowWindow(bool show, win::UINT status) override;
    void OnMove(int x, int y) override;
    void OnSysCommand(win::UINT command, win::LPARAM lParam) override;
    win::LRESULT OnNcHitTest(win::POINT screenPoint) override;
    void OnDestroy() override;

private:
    void CreateControls();
    void ExitChat();

    ChatMessageWnd* mMessageWnd = nullptr;
    std::span<const ui::ACCEL> mAccelerators;
    ui::ComboBox mPlayerList;
    ui::ComboBox mAnimationList;
    ui::RichEditCtrl mEdit;
    CursorButton mSendButton;
    CursorButton mHistoryButton;
    CursorButton mHideButton;
    CursorButton mExitChatButton;
    CursorButton mHideAllButton;
    float mAlpha = 0;
    std::unique_ptr<MovementWndStateBuilder> mMovementWndStateBuilder;
    ui::ToolTipCtrl mToolTip;
    int32_t mBackground = 0;
    std::unique_ptr<gdi::Font> mFont;
    uint32_t mLastTime = 0;
    int32_t mFrameTaskId = 0;
};

}  // namespace tavlin
