#include "library/client/ui/HyperStatic.h"

#include "library/common/EventType.h"
#include "library/common/Helper.h"
#include "library/common/Logger.h"
#include "library/common/UEC.h"
#include "platform/sys/Process.h"
#include "platform/ui/Pictures.h"
#include "platform/win/Constants.h"
#include "platform/win/Window.h"

namespace tavlin {

namespace {

bool IsWebAddress(const std::string& address) {
    return address.rfind("http://", 0) == 0 || address.rfind("https://", 0) == 0;
}

}  // namespace

HyperStaticUrlCmd::HyperStaticUrlCmd(std::string address, Opener opener)
    : mAddress(std::move(address)), mOpener(opener ? std::move(opener) : Opener(&sys::ShellOpen)) {}

void HyperStaticUrlCmd::Execute() {
    if (!IsWebAddress(mAddress)) {
        TV_LOG_ERROR("refused link " << FormatNameValue("address", mAddress));
        return;
    }
    mOpener(mAddress);
}

std::string HyperStaticRedirectCmd::Address() const { return Helper::MakeRedirectUrl(mPage); }

void HyperStaticRedirectCmd::Execute() { HyperStaticUrlCmd(Address(), mOpener).Execute(); }

HyperStaticQueryChatCmd::HyperStaticQueryChatCmd(int32_t memberId, std::string memberName, QueryChatLinkOwner* owner)
    : mMemberId(memberId), mMemberName(std::move(memberName)), mOwner(owner) {}

void HyperStaticQueryChatCmd::Execute() {
    TV_LOG_FUNC();
    if (mOwner) mOwner->OnLinkUsed();
    int32_t memberId = mMemberId;
    bool chatting = false;
    Helper::SendEvent(EventType::UserInterface, UEC::IsFriendChating, &memberId, &chatting);
    if (chatting) {
        Helper::ShowPromptBoxById(kChatOpenStringId, Helper::GetTavlinWndHandle(), true, kPromptMilliseconds);
        return;
    }
    std::string memberName = mMemberName;
    Helper::SendEvent(EventType::UserInterface, UEC::QueryChatReq, &memberId, &memberName);
}

HyperStatic::HyperStatic() {
    mCursor = ui::LoadSystemCursor(kHandCursor);
    if (!mCursor) mCursor = ui::LoadProgramCursor(kFallbackCursor);
}

void HyperStatic::SetCommand(std::unique_ptr<HyperStaticCommand> command) { mCommand = std::move(command); }

void HyperStatic::OnLButtonDown(win::UINT, win::POINT) {
    if (mCommand) mCommand->Execute();
}

bool HyperStatic::OnSetCursor(win::HWND hwnd, win::UINT hitTest, win::UINT message) {
    if (hwnd == GetSafeHwnd() && hitTest == win::HTCLIENT) {
        win::SetCursor(mCursor);
        return true;
    }
    return ui::Static::OnSetCursor(hwnd, hitTest, message);
}

void HyperStatic::OnDestroy() {
    mCommand.reset();
    ui::Static::OnDestroy();
}

}  // namespace tavlin
