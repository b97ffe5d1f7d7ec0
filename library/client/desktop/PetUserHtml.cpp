/*
 * Connects a web page's script to the desktop client. The constructor registers the callable
 * methods; many of them only pack their arguments and send them on as user interface events, and
 * some pass back an answer. Confirmation takes a round trip: OnShowDelConfirm hands an event to a
 * session hook, and Handle later receives it and calls the named script function. Each page has
 * its own serial, which ties that answer to the page that asked. Payload types set on sending must
 * match those checked in Handle.
 */
#include "library/client/desktop/PetUserHtml.h"

#include <algorithm>
#include <atomic>
#include <utility>

#include "library/client/desktop/DesktopLogic.h"
#include "library/client/desktop/PetMessageItem.h"
#include "library/client/desktop/SceneLogicAdapter.h"
#include "library/client/scene/SceneSprite.h"
#include "library/client/session/SessionHooks.h"
#include "library/common/ClientOptions.h"
#include "library/common/Event.h"
#include "library/common/EventDispatcher.h"
#include "library/common/EventType.h"
#include "library/common/Helper.h"
#include "library/common/LEC.h"
#include "library/common/Logger.h"
#include "library/common/TextEncoding.h"
#include "library/common/UEC.h"
#include "library/common/UserInfo.h"
#include "platform/ui/RuntimeClass.h"
#include "platform/web/PageHost.h"

namespace tavlin {

namespace {

// Starts at 1 and is atomic, so pages made on different threads get different numbers. A number
// repeats only after the 32-bit counter wraps.
uint32_t NextSerial() {
    static std::atomic<uint32_t> serial{0};
    return ++serial;
}

// The limit counts bytes, not characters: a character that takes three bytes in UTF-8 uses three
// of it.
bool IsAcceptableName(const std::string& name) {
    return !name.empty() && name.size() <= PetUserHtml::kMaxNameBytes && IsValidUtf8(name);
}

}  // namespace

PetUserHtml::PetUserHtml() : mSerial(NextSerial()) {
    using com::VarType;
    using com::Variant;
    using Args = std::vector<Variant>;
    const std::vector<VarType> replyArgs{VarType::Int, VarType::Int, VarType::String, VarType::Int,
                                         VarType::Int, VarType::Int, VarType::Int, VarType::String};
    // OnReplay takes the eight reply arguments with the message id in front, nine in all. Changing
    // replyArgs therefore changes both methods, and the indexes in both lambdas must follow.
    std::vector<VarType> replayArgs{VarType::Int};
    replayArgs.insert(replayArgs.end(), replyArgs.begin(), replyArgs.end());
    AddExternalMethod("OnShowPet", {VarType::Bool, VarType::Int, VarType::String}, VarType::Empty,
                      [this](const Args& args, Variant*) {
                          OnShowPet(args[0].Bool(), args[1].Int(), args[2].String());
                          return com::S_OK;
                      });
    AddExternalMethod("OnShowSelf", {VarType::Int}, VarType::Empty, [this](const Args& args, Variant*) {
        OnShowSelf(args[0].Int());
        return com::S_OK;
    });
    AddExternalMethod("IsUserShow", {VarType::Int}, VarType::Bool, [this](const Args& args, Variant* result) {
        const bool shown = IsUserShow(args[0].Int());
        // The caller may pass no place for the result, in which case the answer is dropped.
        if (result) *result = Variant(shown);
        return com::S_OK;
    });
    AddExternalMethod("OnShowPetItem", {VarType::Int, VarType::Int, VarType::Int}, VarType::Empty,
                      [this](const Args& args, Variant*) {
                          OnShowPetItem(args[0].Int(), args[1].Int(), args[2].Int());
                          return com::S_OK;
                      });
    AddExternalMethod("OnReplay", replayArgs, VarType::Empty, [this](const Args& args, Variant*) {
        OnReplay(args[0].Int(), args[1].Int(), args[2].Int(), args[3].String(), args[4].Int(), args[5].Int(),
                 args[6].Int(), args[7].Int(), args[8].String());
        return com::S_OK;
    });
    AddExternalMethod("IsUserIdle", {VarType::Int}, VarType::Int, [this](const Args& args, Variant* result) {
        const int32_t idle = IsUserIdle(args[0].Int());
        if (result) *result = Variant(idle);
        return com::S_OK;
    });
    AddExternalMethod("ShowPromptBox", {VarType::String, VarType::Int}, VarType::Empty,
                      [this](const Args& args, Variant*) {
                          ShowPromptBox(args[0].String(), args[1].Int());
                          return com::S_OK;
                      });
    AddExternalMethod("OnShowDelConfirm", {VarType::String, VarType::String, VarType::String, VarType::String},
                      VarType::Empty, [this](const Args& args, Variant*) {
                          OnShowDelConfirm(args[0].String(), args[1].String(), args[2].String(), args[3].String());
                          return com::S_OK;
                      });
    AddExternalMethod("OnReplyPetItem", replyArgs, VarType::Empty, [this](const Args& args, Variant*) {
        OnReplyPetItem(args[0].Int(), args[1].Int(), args[2].String(), args[3].Int(), args[4].Int(), args[5].Int(),
                       args[6].Int(), args[7].String());
        return com::S_OK;
    });
    AddExternalMethod("OnSignedUp", {VarType::String, VarType::String}, VarType::Empty,
                      [this](const Args& args, Variant*) {
                          OnSignedUp(args[0].String(), args[1].String());
                          return com::S_OK;
                      });
    // Handle depends on this registration to receive confirmation answers.
    if (EventDispatcher* dispatcher = Helper::GetEventDispatcher())
        dispatcher->Register(EventType::UserInterface, this);
}

PetUserHtml::~PetUserHtml() {
    // Without this the dispatcher would go on holding a pointer to the destroyed page.
    if (EventDispatcher* dispatcher = Helper::GetEventDispatcher()) dispatcher->UnregisterAll(this);
}

void PetUserHtml::RegisterRuntimeClass() {
    // Registers a factory under the class name; each call of it makes a new page.
    ui::RegisterRuntimeClass("PetUserHtml", [] { return std::make_unique<PetUserHtml>(); });
}

void PetUserHtml::OnShowPet(bool show, int32_t userId, const std::string& name) {
    // Copied because the event carries a pointer to a non-const string. The pointers refer to
    // locals and a parameter, so receivers must not keep them after the call.
    std::string shown = name;
    Helper::SendEvent(EventType::UserInterface, UEC::ShowPet, &userId, &shown, &show);
}

void PetUserHtml::OnShowSelf(int32_t show) {
    // Only the low 16 bits count: 1 and -1 mean show, while 0 and 0x10000 mean hide.
    Helper::SendEvent(EventType::UserInterface, UEC::ShowSelf, (show & 0xFFFF) != 0);
}

// False covers three cases: no scene logic for the user, which is also logged, no sprite, and a
// sprite whose window is hidden.
bool PetUserHtml::IsUserShow(int32_t userId) {
    SceneLogicAdapter* sl = DesktopLogic::Instance()->GetSceneLogic(userId);
    if (!sl) {
        TV_LOG_ERROR("sl is null ");
        return false;
    }
    SceneSprite* sprite = sl->GetSprite();
    return sprite && sprite->IsWndVisible();
}

void PetUserHtml::OnShowPetItem(int32_t userId, int32_t actionType, int32_t category) {
    // The category shares the third payload with a second value that is fixed at 1 here, so
    // receivers must read the payload as a pair of int32_t.
    std::pair<int32_t, int32_t> kind{category, 1};
    Helper::SendEvent(EventType::UserInterface, UEC::ShowPetItem, &userId, &actionType, &kind);
}

void PetUserHtml::OnReplay(int32_t messageId, int32_t extraId, int32_t userId, const std::string& extraText,
                           int32_t interPropId, int32_t pictureAnimId1, int32_t pictureAnimId2, int32_t soundId,
                           const std::string& behaveText) {
    // Differs from OnReplyPetItem in marking the item as a replay and carrying a message id. The
    // event points to this local item, which lives only until the method returns.
    PetMessageItem item{.isReplay = true, .messageId = messageId, .extraId = extraId, .userId = userId,
                        .extraText = extraText, .interPropId = interPropId, .pictureAnimId1 = pictureAnimId1,
                        .pictureAnimId2 = pictureAnimId2, .soundId = soundId, .behaveText = behaveText};
    Helper::SendEvent(EventType::UserInterface, UEC::PetMessagePlay, &item);
}

int32_t PetUserHtml::IsUserIdle(int32_t userId) {
    // The receiver writes its answer through the pointer before SendEvent returns. If none does,
    // the page gets 0.
    int32_t idle = 0;
    Helper::SendEvent(EventType::UserInterface, UEC::IsPetMessageIdle, &userId, &idle);
    return idle;
}

void PetUserHtml::ShowPromptBox(const std::string& text, int32_t time) {
    // The prompt belongs to the handle Helper supplies, not to the page's own parent window. A
    // negative time counts as 0.
    Helper::ShowPromptBox(text, Helper::GetTavlinWndHandle(), false, static_cast<uint32_t>(std::max(time, 0)));
}

void PetUserHtml::OnShowDelConfirm(const std::string& caption, const std::string& text, const std::string& function,
                                   const std::string& argument) {
    // The name later becomes a script call, so anything but a plain identifier is refused before
    // the user is asked. The log gets the length, not the text itself.
    if (!IsPlainIdentifier(function)) {
        TV_LOG_ERROR("refused confirmation callback " << TV_NV(function.size()));
        return;
    }
    const auto& showConfirm = GetSessionHooks().showConfirmMessage;
    // Without the hook no question can be shown, so the request ends here and the script function
    // is not called.
    if (!showConfirm) {
        ReportMissingHook("showConfirmMessage");
        return;
    }
    // The event carries its own copies and this page's serial: only the asking page is called back.
    Event* event = Event::Acquire();
    event->SetType(EventType::UserInterface);
    event->SetCode(UEC::PetPageConfirmed);
    // The argument and function are stored as std::string and the serial as uint32_t. Handle
    // checks for exactly these types, so changing one here without the other would make the answer
    // be ignored or lose its argument.
    event->SetUserData(argument);
    event->SetPayload2(mSerial);
    event->SetPayload3(function);
    // The event goes to the hook together with the texts and is not used here afterwards.
    showConfirm(event, caption, text);
}

void PetUserHtml::OnReplyPetItem(int32_t extraId, int32_t userId, const std::string& extraText, int32_t interPropId,
                                 int32_t pictureAnimId1, int32_t pictureAnimId2, int32_t soundId,
                                 const std::string& behaveText) {
    // isReplay and messageId keep their defaults, which sets a reply apart from the item built in
    // OnReplay.
    PetMessageItem item{.extraId = extraId, .userId = userId, .extraText = extraText, .interPropId = interPropId,
                        .pictureAnimId1 = pictureAnimId1, .pictureAnimId2 = pictureAnimId2, .soundId = soundId,
                        .behaveText = behaveText};
    Helper::SendEvent(EventType::UserInterface, UEC::PetMessageReply, &item);
}

void PetUserHtml::OnSignedUp(const std::string& accountName, const std::string& nickName) {
    // The names of the current user are changed only for a document from the configured web host.
    // A missing document, one held in memory or a page of another host is refused and logged.
    web::Document* document = GetEngine() ? GetEngine()->GetDocument() : nullptr;
    if (!document || document->IsInMemory() || !web::IsPageOfHost(document->GetUrl(), gClientConst.WebHost)) {
        TV_LOG_ERROR("sign-up refused: not a page of the web host");
        return;
    }
    // Both names are checked before either is stored, so a bad nickname cannot leave a new account
    // name beside the old nickname.
    if (!IsAcceptableName(accountName) || !IsAcceptableName(nickName)) {
        TV_LOG_ERROR("refused sign-up names " << TV_NV(accountName.size()) << TV_NV(nickName.size()));
        return;
    }
    UserInfo& user = UserInfo::GetInstance();
    user.mAccountName = accountName;
    user.mNickName = nickName;
    // Points into the stored nickname rather than the parameter, so it stays valid until mNickName
    // next changes.
    const char* name = user.mNickName.c_str();
    Helper::SendEvent(EventType::Logic, LEC::NickNameChanged, name);
}

void PetUserHtml::Handle(Event* event) {
    if (event->GetType() != EventType::UserInterface || event->GetCode() != UEC::PetPageConfirmed) return;
    // The type is checked before the value is read, and an event without a uint32_t serial is
    // ignored.
    const uint32_t* serial = event->GetPayload2().Holds<uint32_t>() ? event->GetPayload2().Get<uint32_t>() : nullptr;
    // Each registered page can receive the answer, but only the one that asked goes on: with pages
    // 3 and 4 open, serial 4 stops at page 3.
    if (!serial || *serial != mSerial) return;
    TV_LOG_EVENT_BEGIN(UEC::PetPageConfirmed);
    const std::string* argument = event->GetUserData().Holds<std::string>() ? event->GetUserData().Get<std::string>() : nullptr;
    const std::string* function = event->GetPayload3().Holds<std::string>() ? event->GetPayload3().Get<std::string>() : nullptr;
    // The name is checked again because it arrives with the event, which may not have come from
    // OnShowDelConfirm.
    if (function && IsPlainIdentifier(*function)) {
        // A missing or empty argument calls the function with no arguments, so the script cannot
        // tell an empty string from none.
        if (!argument || argument->empty()) {
            CallJScript(*function);
        } else {
            CallJScript(*function, *argument);
        }
    }
    TV_LOG_EVENT_END(UEC::PetPageConfirmed);
}

// Accepts ASCII letters, digits and underscores, with no digit first: "del_2" passes, while
// "2del", "a.b", "f(1)" and an empty name fail. The dollar sign, though legal in JavaScript names,
// is refused too.
bool PetUserHtml::IsPlainIdentifier(const std::string& name) {
    if (name.empty() || (name[0] >= '0' && name[0] <= '9')) return false;
    return std::all_of(name.begin(), name.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
    });
}

}  // namespace tavlin
