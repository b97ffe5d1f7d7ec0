#pragma once

#include <cstdint>
#include <string>

#include "library/client/ui/HyperStatic.h"
#include "library/common/IEventHandler.h"
#include "library/common/Task.h"
#include "platform/gdi/Font.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Dialog.h"

namespace tavlin {

struct ServerQueryChatRsp;

// The missed-request box of one inviter (template 333): "你有未接聊天请求:", the inviter's name as a
// link that invites back, and how many invitations ran out or were withdrawn. A click on it closes
// it; Esc does nothing. Pooled by the invitation manager, which stacks it on the own figure.
class QueryChatHistory : public ui::Dialog, public QueryChatLinkOwner {
public:
    static constexpr uint32_t kTemplateId = 333;
    static constexpr int kNameId = 1026, kCountId = 1157, kCaptionId = 1158;
    static constexpr int32_t kMaxNameWidth = 150;

    QueryChatHistory() = default;
    std::string_view GetRuntimeClassName() const override { return "QueryChatHistory"; }

    bool CreatePooled();
    void SetMemberId(int32_t inviterId) { SetInviter(inviterId); }
    void SetInviter(int32_t inviterId) { mInviterId = inviterId; }

    void SetName(const std::string& name);
    void AddMissed();
    void Close();
    void OnLinkUsed() override { Close(); }
    // The inviter is in the member's room: their card opens at the pointer.
    bool OnChatOpen(int32_t inviterId) override;

    bool OnInitDialog() override;
    void OnCancel() override {}

    int32_t GetCount() const { return mCount; }
    std::string GetCountText() const { return mCountText.GetWindowText(); }
    HyperStatic& GetNameLink() { return mName; }

protected:
    bool OnEraseBkgnd(win::WPARAM dc) override;
    void OnLButtonDown(win::UINT flags, win::POINT point) override;
    void OnDestroy() override;

private:
    HyperStatic mName;
    ui::Static mCountText;
    ui::Static mCaption;
    gdi::Font mFont;
    int32_t mCount = 0;
    int32_t mBackground = 0;
    int32_t mInviterId = 0;
    std::string mInviterName;
};

// The waiting box of the member's own invitation (template 335): "等一下, 正在接通", the invitee's
// name, a 180-second countdown and a cancel button. A chat-room login or logout closes it silently;
// running out shows string 353 for 3 seconds. Pooled by the invitation manager, which stacks it on the
// own figure.
class QueryChatPromptBox : public ui::Dialog, public ITask, public IEventHandler {
public:
    static constexpr uint32_t kTemplateId = 335;
    static constexpr int kWaitingId = 1022, kNameId = 1026, kCountdownId = 1156, kCancelId = 1159,
                         kEllipsisId = 1160;
    static constexpr int32_t kCountdownSeconds = 180;
    static constexpr int32_t kGoneStringId = 353;
    static constexpr uint32_t kGoneMilliseconds = 3000;
    static constexpr uint32_t kResultMilliseconds = 1000;

    QueryChatPromptBox() = default;
    ~QueryChatPromptBox() override;
    std::string_view GetRuntimeClassName() const override { return "QueryChatPromptBox"; }

    // The application's manager's box of the invitee.
    static QueryChatPromptBox* FindOrCreate(int32_t inviteeId);
    // The answer's text (the result table) shown in a modal prompt without a parent.
    static void ShowResult(const ServerQueryChatRsp& answer);
    static std::string ResultText(const ServerQueryChatRsp& answer);

    bool CreatePooled();
    void SetMemberId(int32_t inviteeId) { mInviteeId = inviteeId; }

    void ShowWaiting(int32_t seqId, const std::string& name);
    void Close();

    bool OnInitDialog() override;
    void OnOK() override {}
    void OnCancel() override {}
    int32_t Execute(int32_t id, uint32_t time, uint32_t frames, int32_t userParam) override;
    void Handle(Event* event) override;

    int32_t GetCountdown() const { return mCountdown; }
    int32_t GetSeqId() const { return mSeqId; }

protected:
    bool OnCommand(win::WPARAM wParam, win::LPARAM lParam) override;
    bool OnEraseBkgnd(win::WPARAM dc) override;
    void OnDestroy() override;

private:
    void OnCancelButton();
    // Ends the timer, stops listening and gives the box back.
    void Stop();
    void ShowCountdown();

    int32_t mCountdown = 0;
    int32_t mTimerTaskId = 0;
    int32_t mInviteeId = 0;
    int32_t mSeqId = 0;
    int32_t mBackground = 0;
    gdi::Font mFont;
    ui::Button mCancel;
    ui::Static mWaiting;
    ui::Static mName;
    ui::Static mCountdownText;
    ui::Static mEllipsis;
};

}  // namespace tavlin
