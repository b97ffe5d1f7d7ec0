/*
 * Connects two embedded web pages to the client. Each constructor registers the methods its page's
 * script may call, with their argument types, and the lambdas pass the arguments on to members.
 * InformationHtml turns a media id into a queued load request. SignUpHtml checks and stores the
 * new names, then tells its owner to resume.
 */
#include "library/client/studio/window/StudioPages.h"

#include <memory>

#include "library/common/Event.h"
#include "library/common/EventType.h"
#include "library/common/Helper.h"
#include "library/common/LEC.h"
#include "library/common/Logger.h"
#include "library/common/TextEncoding.h"
#include "library/common/UEC.h"
#include "library/common/UserInfo.h"
#include "platform/ui/RuntimeClass.h"
#include "platform/win/Constants.h"

namespace tavlin {

namespace {

constexpr uint32_t kAlertMilliseconds = 1000;

bool IsAcceptableName(const std::string& name) {
    // The limit counts bytes, so a name in multi-byte characters may hold fewer characters than
    // the limit.
    return !name.empty() && name.size() <= SignUpHtml::kMaxNameBytes && IsValidUtf8(name);
}

}  // namespace

InformationHtml::InformationHtml() {
    AddExternalMethod("OnOpenAnimationScript", {com::VarType::Int}, com::VarType::Empty,
                      [this](const std::vector<com::Variant>& args, com::Variant*) {
                          OnOpenAnimationScript(args.at(0).Int());
                          return com::S_OK;
                      });
}

void InformationHtml::RegisterRuntimeClass() {
    ui::RegisterRuntimeClass("InformationHtml", [] { return std::make_unique<InformationHtml>(); });
}

// The event is queued and not sent, so the id travels by value and no pointer has to outlive this
// call.
void InformationHtml::OnOpenAnimationScript(int32_t mediaId) {
    TV_LOG_DEBUG(TV_NV(mediaId));
    Event* event = Event::Acquire();
    event->SetType(EventType::UserInterface);
    event->SetCode(UEC::LoadScprit);
    event->SetUserData(mediaId);
    Helper::QueueEvent(event);
}

SignUpHtml::SignUpHtml() {
    AddExternalMethod("OnSignedUp", {com::VarType::String, com::VarType::String}, com::VarType::Empty,
                      [this](const std::vector<com::Variant>& args, com::Variant*) {
                          OnSignedUp(args.at(0).String(), args.at(1).String());
                          return com::S_OK;
                      });
    AddExternalMethod("OnAlert", {com::VarType::String}, com::VarType::Empty,
                      [this](const std::vector<com::Variant>& args, com::Variant*) {
                          OnAlert(args.at(0).String());
                          return com::S_OK;
                      });
}

bool SignUpHtml::Create(const win::RECT& rect, ui::Wnd* parent, ISignUpOwner* owner) {
    // Set before the base creates the view, so a page event raised during creation already finds
    // the owner. The pointer is borrowed and may be null.
    mOwner = owner;
    return HtmlView::Create(rect, parent, &mEvents);
}

// Both names must pass before either is stored.
void SignUpHtml::OnSignedUp(const std::string& account, const std::string& nickName) {
    if (!IsAcceptableName(account) || !IsAcceptableName(nickName)) {
        TV_LOG_ERROR("refused sign-up names " << TV_NV(account.size()) << TV_NV(nickName.size()));
        return;
    }
    // The owner may close this page when it resumes: the object goes once this call has returned.
    KeepAlive alive(*this);
    UserInfo& user = UserInfo::GetInstance();
    user.mAccountName = account;
    user.mNickName = nickName;
    // Points into the stored UserInfo string, which is already updated when the handlers run, so
    // they see the same name in both places.
    const char* name = user.mNickName.c_str();
    Helper::SendEvent(EventType::Logic, LEC::NickNameChanged, name);
    if (mOwner) mOwner->ResumeAfterSignUp(true);
}

void SignUpHtml::OnAlert(const std::string& text) {
    Helper::ShowPromptBox(text, GetSafeHwnd(), true, kAlertMilliseconds);
}

// A loaded page makes the owner's prompt unnecessary.
void SignUpHtml::Events::OnDocumentComplete(const std::string&) {
    if (mView.mOwner) mView.mOwner->HideSignUpPrompt();
}

// A failed load also brings the page's window up.
void SignUpHtml::Events::OnNavigateError(const std::string&) { mView.ShowWindow(win::SW_SHOW); }

}  // namespace tavlin
