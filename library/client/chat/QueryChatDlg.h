#pragma once

#include <cstdint>
#include <string>

#include "library/common/Task.h"
#include "platform/gdi/Font.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Dialog.h"

namespace tavlin {

struct ServerQueryChatReq;

// Another member's invitation (template 310): the inviter's name, a question by who is in a room,
// "好啊" and "不要啦" and a 180-second countdown. The answer goes back as LEC::QueryChatRsp; an
// invitation that runs out or is withdrawn sends nothing and is counted in the inviter's missed-request
// box. Pooled by the invitation manager. Main thread only.
class QueryChatDlg : public ui::Dialog, public ITask {
public:
    static constexpr uint32_t kTemplateId = 310;
    static constexpr int kNameId = 1026, kInfoId = 1022, kCountdownId = 1156;
    static constexpr int32_t kCountdownSeconds = 180;
    static constexpr int32_t kCountdownStringId = 355;
    static constexpr int32_t kFirstInfoStringId = 330;
    static constexpr int32_t kAcceptStringId = 960, kRefuseStringId = 961;  // in the program's language

    QueryChatDlg() = default;
    ~QueryChatDlg() override;
    std::string_view GetRuntimeClassName() const override { return "QueryChatDlg"; }

    // The application's manager's dialog of the inviter (the parent is not used).
    static QueryChatDlg* FindOrCreate(int32_t inviterId, win::HWND parent = nullptr);

    // The pool's calls: the window under the hidden main window, and the inviter it is taken for.
    bool CreatePooled();
    void SetMemberId(int32_t inviterId) { mInviterId = inviterId; }

    void ShowInvitation(const ServerQueryChatReq& request);
    void OnInviterCancelled();
    // The invitation is refused (at exit).
    void Close();

    bool OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;
    int32_t Execute(int32_t id, uint32_t time, uint32_t frames, int32_t userParam) override;

    int32_t GetInviterId() const { return mInviterId; }
    int32_t GetCountdown() const { return mCountdown; }
    bool IsPending() const { return mPending; }

protected:
    bool OnEraseBkgnd(win::WPARAM dc) override;
    void OnDestroy() override;

private:
    void SendReply();
    void OnTimeout();
    void Finish();
    void ShowCountdown();

    ui::Static mName;
    ui::Static mInfo;
    ui::Static mCountdownText;
    ui::Button mAccept;
    ui::Button mRefuse;
    gdi::Font mFont;
    int32_t mInviterId = 0;
    int32_t mQueryId = 0;
    int32_t mInviterRoomId = 0;
    int32_t mCountdown = 0;
    int32_t mTimerTaskId = 0;
    std::string mInviterName;
    int32_t mFailed = 1;
    int32_t mResultCode = 3;
    bool mPending = false;
    int32_t mBackground = 0;
};

}  // namespace tavlin
