/*
 * Turns chat input into lines and plays the animations attached to them. OnUISendChat packs a
 * typed line into a ClientChatInf and raises it as a logic event, OnLogicSendChat recasts such a
 * record as a ServerChatInf from the member, and ShowChatInf puts a ServerChatInf into a bubble
 * and the log. Animations take two steps: ShowChatInf asks for a preload, and OnPlayerPreloadDone
 * starts playback. The selectable animations come from RequestChatAnimations and
 * OnNetChatAnimation, which keeps them in mChatAnimations for the input window and for finding the
 * paired id when sending. Both requests draw ids from the one sequence counter, and their answers
 * are dropped if CheckSeqId refuses them.
 */
#include "library/client/chat/ChatLogic.h"

#include "library/client/chat/ChatBubbleWndLogic.h"
#include "library/client/chat/ChatInputWnd.h"
#include "library/client/chat/ChatMessageLogger.h"
#include "library/client/chat/Room.h"
#include "library/client/desktop/DesktopLogic.h"
#include "library/client/net/ChatRecords.h"
#include "library/client/net/ItemInfoMap.h"
#include "library/client/net/NetworkEvent.h"
#include "library/client/net/PresenceRequests.h"
#include "library/client/net/PresenceResponses.h"
#include "library/client/scene/Role.h"
#include "library/client/scene/RoleSprite.h"
#include "library/client/scene/SceneSprite.h"
#include "library/common/Assert.h"
#include "library/common/ClientOptions.h"
#include "library/common/ConfigInstance.h"
#include "library/common/Event.h"
#include "library/common/EventType.h"
#include "library/common/Helper.h"
#include "library/common/LEC.h"
#include "library/common/Logger.h"
#include "library/common/TextHelpers.h"
#include "platform/dx/Vector.h"
#include "platform/win/Constants.h"
#include "platform/win/Window.h"

namespace tavlin {

namespace {

constexpr int32_t kChatAnimationStringId = 329;
constexpr int32_t kDefaultPrivateLength = 10;

}  // namespace

// ---- chat lines and chat animations ----

void ChatLogic::OnUISendChat(Event* event) {
    const std::string* text = PointerParam<std::string>(event->GetUserData());
    if (!text) {
        TV_LOG_ERROR("chatStr is null ");
        return;
    }
    const int32_t* target = PointerParam<int32_t>(event->GetPayload3());
    if (!target) {
        TV_LOG_ERROR("friendId is null ");
        return;
    }
    // Unlike the text and the target, the animation is optional: a null pointer sends the line
    // with animation id 0.
    const int32_t* animation = PointerParam<int32_t>(event->GetPayload2());
    ClientChatInf inf;
    // The target alone decides the type: 0 gives a public line (0), and a user id such as 42 gives
    // a private one (1).
    inf.chatType = *target != 0 ? 1 : 0;
    inf.toUserId = *target;
    inf.text = *text;
    inf.animationId = animation ? *animation : 0;
    // The loop runs to the end, so if an id is listed twice the last pair wins.
    for (const auto& [id, paired] : mChatAnimations) {
        if (id == inf.animationId) inf.secondAnimationId = paired;
    }
    if (inf.animationId != 0) {
        const ItemInfoMap* items = Helper::GetItemInfoMap();
        if (const ItemInfo* item = items ? items->Find(inf.animationId) : nullptr) inf.animationName = item->GetName();
    }
    Helper::SendEvent(EventType::Logic, LEC::SendChatInf, &inf);
}

void ChatLogic::OnLogicSendChat(const ClientChatInf* inf) {
    if (!inf) {
        TV_LOG_ERROR("inf is null ");
        return;
    }
    ServerChatInf own;
    own.chatType = inf->chatType;
    own.fromUserId = Helper::GetUserId();
    own.toUserId = inf->toUserId;
    own.animationId = inf->animationId;
    own.secondAnimationId = inf->secondAnimationId;
    own.text = inf->text;
    own.animationName = inf->animationName;
    // ShowChatInf shows a bubble only when textLength is above 0, so the length has to be filled
    // in here along with the text.
    own.textLength = static_cast<int32_t>(CountTextBytes(inf->text));
    ShowChatInf(own);
}

void ChatLogic::HidePrivateText(ServerChatInf& inf) {
    if (inf.textLength > 0) {
        // The new length doesn't depend on the real one, so it doesn't show how much was written.
        // With the option at 10, a line of 3 and a line of 200 both become 10 blanks. An option of
        // -3 gives 0, which also keeps the size_t cast below from turning a negative into a huge
        // count.
        const int32_t length = gSysCfg->GetInt(gClientConst.DEBUG_SEC, "PRIVATE_CONTENT_LENGTH", kDefaultPrivateLength);
        inf.textLength = length > 0 ? length : 0;
    } else {
        inf.textLength = 0;
    }
    // Blanks only: nothing of another pair's private text is kept.
    inf.text.assign(static_cast<size_t>(inf.textLength), ' ');
}

// Takes its own copy of the line, so the cutting, blanking and renaming below don't reach the
// caller's record. A sender who isn't in the room is dropped before anything is shown or logged.
void ChatLogic::ShowChatInf(ServerChatInf inf) {
    TV_LOG_DEBUG(FormatNameValue("inf.fromUserId", inf.fromUserId));
    const Room::PlayerInfo* from = mRoom->GetPlayerInfo(inf.fromUserId);
    if (!from) {
        TV_LOG_ERROR("fromPlayer is null ");
        return;
    }
    // A member without a figure (beyond the cap) is still in the log.
    SceneLogicAdapter* logic = DesktopLogic::Instance()->GetSceneLogic(inf.fromUserId);
    SceneSprite* sprite = logic ? logic->GetSprite() : nullptr;
    if (!sprite) TV_LOG_NOTICE("no figure " << TV_NV(inf.fromUserId));
    if (inf.textLength < 0) inf.textLength = 0;
    // What a line costs to lay out, show and log is bounded: a longer one is cut first.
    inf.text = Helper::CutText(inf.text, ChatBubbleWndLogic::kMostTextBytes);
    const bool fromSelf = Helper::IsSelf(inf.fromUserId);
    const bool toSelf = Helper::IsSelf(inf.toUserId);
    // Has to come before ShowBubble and the logger, since both read inf.text. Lines to or from the
    // member keep their text.
    if (inf.chatType == 1 && !fromSelf && !toSelf) HidePrivateText(inf);
    // A motion is named as the member's own list names it, not as the sender's client did.
    const ItemInfoMap* items = inf.animationId != 0 ? Helper::GetItemInfoMap() : nullptr;
    if (const ItemInfo* motion = items ? items->Find(inf.animationId) : nullptr)
        inf.animationName = motion->GetName();
    if (sprite && inf.textLength > 0) {
        ShowBubble(*sprite, inf.text, inf.chatType == 1, inf.chatType == 0 || toSelf || fromSelf);
    }
    std::vector<int32_t> ids;
    // Zero means no animation and is left out, so ids 0 and 7 preload as the single entry 7.
    for (int32_t id : {inf.animationId, inf.secondAnimationId}) {
        if (id != 0) ids.push_back(id);
    }
    if (sprite && !ids.empty()) DesktopLogic::Instance()->PreloadPlayer(inf.fromUserId, ids, NewSeqId());
    // A target that isn't in the room is no error: the line is logged with an empty target name.
    const Room::PlayerInfo* to = mRoom->GetPlayerInfo(inf.toUserId);
    if (ChatMessageLogger* logger = ChatMessageLogger::GetInstance()) logger->AddUserChatMsg(inf, from->name, to ? to->name : std::string());
    if (const win::HWND focus = win::GetFocus()) TV_LOG_DEBUG("focusWnd " << focus);
}

void ChatLogic::ShowBubble(SceneSprite& sprite, const std::string& text, bool isPrivate, bool readable) {
    dx::D3DXVECTOR2 pop{};
    sprite.GetHeadPopPoint(pop);
    const win::POINT head{static_cast<int32_t>(pop.x), static_cast<int32_t>(pop.y)};
    mBubbles->ShowBubbleFrame(sprite.mId, head, text, isPrivate, readable);
}

void ChatLogic::RequestChatAnimations() {
    RoleSprite* role = DesktopLogic::Instance()->GetDefaultRoleSprite();
    TV_ASSERT(DesktopLogic::Instance()->GetDefaultSceneLogic());
    ChatAnimationsReq request;
    // Without a role sprite or role the request still goes out, with body card id 0.
    request.bodyCardId = role && role->GetRole() ? role->GetRole()->GetBodycardId() : 0;
    request.seqId = NewSeqId();
    Helper::SendEvent(EventType::Logic, LEC::GetChatAnimation, &request);
}

void ChatLogic::OnNetChatAnimation(Event* event) {
    const int32_t* seqId = PointerParam<int32_t>(event->GetPayload2());
    if (!seqId || !CheckSeqId(*seqId)) return;
    const int32_t* result = PointerParam<int32_t>(event->GetPayload3());
    // A missing result counts as success; only a non-zero one stops here, leaving the earlier list
    // in place.
    if (result && *result != 0) {
        TV_LOG_ERROR("result fail" << TV_NV(*result));
        return;
    }
    const ChatAnimationsRsp* rsp = PointerParam<ChatAnimationsRsp>(event->GetUserData());
    if (!rsp) {
        TV_LOG_ERROR("rsp is null ");
        return;
    }
    ItemInfoMap* items = Helper::GetItemInfoMap();
    // Cleared only after all checks have passed, so a refused or failed answer doesn't empty the
    // list.
    mChatAnimations.clear();
    for (size_t i = 0; i < rsp->animationItems.size(); ++i) {
        const ItemInfo& animation = rsp->animationItems[i];
        if (items) items->AddIfAbsent(animation.GetTemplateId(), animation);
        int32_t paired = 0;
        // The two lists are matched by index. With three animations and two paired items, the
        // third gets paired id 0; surplus paired items are ignored.
        if (i < rsp->pairedItems.size()) {
            const ItemInfo& second = rsp->pairedItems[i];
            if (items) items->AddIfAbsent(second.GetTemplateId(), second);
            paired = second.GetTemplateId();
        }
        mChatAnimations.emplace_back(animation.GetTemplateId(), paired);
    }
    FillAnimationList();
}

void ChatLogic::OnPlayerPreloadDone(Event* event) {
    const int32_t* seqId = event->GetUserData().Get<int32_t>();
    if (!seqId || !CheckSeqId(*seqId)) return;
    const std::vector<int32_t>* ids = event->GetPayload2().Get<std::vector<int32_t>>();
    const int32_t* userId = event->GetPayload3().Get<int32_t>();
    if (!ids || ids->empty() || !userId) return;
    // The first id is the main animation and the second its pair, with 0 passed when only one was
    // preloaded.
    DesktopLogic::Instance()->PlayAnimation(*userId, (*ids)[0], ids->size() > 1 ? (*ids)[1] : 0, true, false, 0);
}

void ChatLogic::FillAnimationList() {
    if (!mInputWnd || !mInputWnd->GetSafeHwnd()) return;
    // Emptied first, so filling the list again doesn't repeat entries.
    mInputWnd->ClearAnimations();
    // The first entry carries only a name from the resources and stands ahead of the real
    // animations.
    ItemInfo none;
    none.name = Helper::LoadResourceString(kChatAnimationStringId);
    mInputWnd->AddAnimation(none);
    const ItemInfoMap* items = Helper::GetItemInfoMap();
    for (const auto& [id, paired] : mChatAnimations) {
        // Ids missing from the item map are skipped, so a row in the window needn't match the same
        // index in mChatAnimations. OnNetChatAnimation adds its items to the map before calling
        // here for this reason.
        if (const ItemInfo* item = items ? items->Find(id) : nullptr) mInputWnd->AddAnimation(*item);
    }
}

}  // namespace tavlin
