/*
 * Checks that a figure can take a face, sells the face it wears and restores the default one. A
 * save opens a confirmation whose event comes back to OnBuyFaceReq, which uploads the purchase,
 * with a picture if the face was adjusted; the text reply ends in OnAfterUpload, which writes the
 * new item ids into the edited figure and copies its items to the desktop figure. Rebuilds of the
 * edited figure are matched to their sprite event through mBuildSeqId, and the follow-up work
 * waits for that event. mFacePicture names the temporary picture for as long as this object has to
 * delete it.
 */
#include "library/client/studio/itemuse/UseFaceItemLogic.h"

#include <filesystem>
#include <system_error>
#include <vector>

#include "library/client/movie/ComposeSceneLogic.h"
#include "library/client/net/ItemInfoMap.h"
#include "library/client/net/ItemInfos.h"
#include "library/client/net/NetworkEvent.h"
#include "library/client/net/PresenceRequests.h"
#include "library/client/net/PresenceResponses.h"
#include "library/client/net/TvThreadManager.h"
#include "library/client/net/UploadFaceoff.h"
#include "library/client/scene/Role.h"
#include "library/client/studio/itemuse/ItemUseStrings.h"
#include "library/client/studio/itemuse/PurchasesOut.h"
#include "library/client/studio/itemuse/SelfFigure.h"
#include "library/client/studio/logic/CategoryKinds.h"
#include "library/client/studio/window/ConfirmBox.h"
#include "library/client/studio/window/TavlinWnd.h"
#include "library/client/ui/ResourceFormat.h"
#include "library/common/ClientOptions.h"
#include "library/common/Event.h"
#include "library/common/EventType.h"
#include "library/common/Helper.h"
#include "library/common/IniConfig.h"
#include "library/common/KeyValueParams.h"
#include "library/common/LEC.h"
#include "library/common/Logger.h"
#include "library/common/NEC.h"
#include "library/common/UEC.h"
#include "library/common/UserInfo.h"
#include "platform/dx/Math.h"

namespace tavlin {
namespace {

constexpr int32_t kBodyCardType = 6;
// Type given to the texture item that is built from a purchase reply.
constexpr int32_t kFaceTextureType = 7;
constexpr int32_t kFacePart = 13;

// The worn face item: the first of type 1 and part 13.
ItemInfo* FaceItemOf(Role& role) {
    // The lookup by part yields a template id, with 0 for an empty part.
    const int32_t templateId = role.GetItemIdByPart(kFacePart);
    return templateId != 0 ? role.FindItemInfo(templateId) : nullptr;
}

// Keeps empty pieces so that positions in two parallel lists still line up: "1,,3" gives "1", ""
// and "3", and "5," gives "5" and "". Empty text gives no pieces at all, not one empty piece.
std::vector<std::string> SplitComma(const std::string& text) {
    std::vector<std::string> pieces;
    if (text.empty()) return pieces;
    size_t start = 0;
    while (true) {
        const size_t comma = text.find(',', start);
        pieces.push_back(text.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    return pieces;
}

// False when the key holds a value that is no number in range; an absent key leaves out as it is.
bool ReadNumber(const KeyValueParams& params, std::string_view key, int32_t& out) {
    if (params.GetString(key).empty()) return true;
    if (params.GetCheckedInt(key, out)) return true;
    TV_LOG_ERROR("bad number " << key << "=" << params.GetString(key));
    return false;
}

// The most points the service keeps for a member; a balance outside 0 to this is no balance.
constexpr int32_t kMaxPoints = 999'999'999;

// Reads a face purchase reply: true for a success whose balance, when given, is one; otherwise the
// member is told why (the balance is named only when the reply gives one in range) and false.
bool ReadSuccess(const std::string& reply, KeyValueParams& params, int32_t& token, bool& hasToken) {
    if (!params.Parse(reply, '=', ';', '\\')) {
        TV_LOG_ERROR("Parse fail");
        ShowStudioPrompt(ItemUseStrings::kBuyFaceFailed, true);
        return false;
    }
    // Tells an absent balance from a bad one: a success without a token passes with hasToken
    // false, while one with token=-5 is refused below.
    const bool tokenGiven = !params.GetString("token").empty();
    hasToken = params.GetCheckedInt("token", token) && token >= 0 && token <= kMaxPoints;
    if (params.GetString("result") != "true") {
        // A refusal that reports the balance already known here is read as too few points. With 30
        // known, token=30 gives the points prompt, while token=50 or no token gives the general
        // one.
        ShowStudioPrompt(hasToken && token == UserInfo::GetInstance().mTokens
                             ? ItemUseStrings::kNotEnoughPoints
                             : ItemUseStrings::kFaceFailed,
                         true);
        return false;
    }
    if (tokenGiven && !hasToken) {
        TV_LOG_ERROR("bad balance token=" << params.GetString("token"));
        ShowStudioPrompt(ItemUseStrings::kBuyFaceFailed, true);
        return false;
    }
    return true;
}

// A face bought by a logic that is gone: the balance is kept and the member told; the figures stay.
void TellFaceBought(const std::string& reply, const std::string& name) {
    KeyValueParams params;
    int32_t token = 0;
    bool hasToken = false;
    if (!ReadSuccess(reply, params, token, hasToken)) return;
    UserInfo& user = UserInfo::GetInstance();
    if (hasToken) user.mTokens = token;
    int32_t price = 0;
    // A bad price is logged and skipped, and the note and refreshes still follow; in OnAfterUpload
    // a bad price ends the handling.
    if (!params.GetString("price").empty() && ReadNumber(params, "price", price)) user.mPrice = price;
    ShowStudioPromptText(FormatResourceString(ItemUseStrings::kBought, name), false);
    Helper::SendEvent(EventType::Logic, LEC::RefreshToken);
    Helper::SendEvent(EventType::Logic, LEC::ClearCategoryCache);
}

}  // namespace

// The adjust logic is owned here, and Attach, Detach and SetSceneLogic are passed on to it, so
// both follow the same scene and the same events. LEC::BuyFaceReq is the event that OnUISaveCast
// gives to its confirmation box.
UseFaceItemLogic::UseFaceItemLogic() : mFaceAdjustLogic(std::make_unique<FaceAdjustLogic>()) {
    On(EventType::UserInterface, UEC::SaveCast, [this](Event*) { OnUISaveCast(); });
    On(EventType::UserInterface, UEC::RestoreCast, [this](Event*) { OnUIRestoreCast(); });
    On(EventType::Logic, LEC::SpriteLoaded, [this](Event* event) { OnSpriteLoaded(event); });
    On(EventType::Logic, LEC::BuyFaceReq, [this](Event*) { OnBuyFaceReq(); });
    On(EventType::Logic, LEC::AddDefaultHeadItem, [this](Event*) { AddDefaultHeadItem(); });
    On(EventType::Network, NEC::DefaultBodyRsp, [this](Event* event) { OnNetDefaultBody(event); });
    On(EventType::Network, NEC::RestoreFace, [this](Event* event) { OnNetRestoreFace(event); });
    On(EventType::Logic, LEC::UpdateFaceList, [this](Event* event) { OnFaceList(event); });
}

UseFaceItemLogic::~UseFaceItemLogic() {
    // The picture of a purchase still out goes with its upload.
    if (!mFacePicture.empty() && !IsPurchaseOut()) EndUpload();
}

void UseFaceItemLogic::Attach() {
    UseItemLogic::Attach();
    mFaceAdjustLogic->Attach();
    // The default card is not carried over from one attachment to the next; OnNetDefaultBody sets
    // it again.
    mDefaultBodycard.reset();
}

void UseFaceItemLogic::Detach() {
    UseItemLogic::Detach();
    mFaceAdjustLogic->Detach();
}

void UseFaceItemLogic::SetSceneLogic(ComposeSceneLogic* scene) {
    UseItemLogic::SetSceneLogic(scene);
    mFaceAdjustLogic->SetSceneLogic(scene);
}

// Looks at the desktop figure when changed is true, otherwise at the edited one, and does nothing
// without a body card. A body other than the default leads to a request for the default body and a
// prompt. A default body goes on to AddDefaultHeadItem, after a rebuild of the edited figure if
// changed is true.
void UseFaceItemLogic::CheckRoleCanFace(bool changed) {
    Role* role = changed ? SelfFigure::Get().GetRole() : GetRole();
    const ItemInfo* bodyCard = role ? role->GetBodycardItem() : nullptr;
    if (!bodyCard) return;
    if (!UserInfo::GetInstance().IsDefaultBodyCard(bodyCard->GetTemplateId())) {
        DefaultBodyReq request{NewSeqId()};
        SendRequest(LEC::GetDefaultBody, &request);
        const std::string word = Helper::LoadResourceString(
            UserInfo::GetInstance().mGender == 0 ? ItemUseStrings::kMaleWord : ItemUseStrings::kFemaleWord);
        ShowStudioPromptText(FormatResourceValues(ItemUseStrings::kOnlyDefaultBody, {word, word}), true);
        return;
    }
    if (changed) {
        // The animations are taken out of a copy, because role here is the desktop figure, which
        // is not meant to lose them.
        Role copy(*role);
        std::vector<int32_t> animations;
        // The ids are collected first, so that the loop does not walk a list that DelAnimation is
        // changing.
        copy.GetAnimationIds(animations);
        for (int32_t id : animations) copy.DelAnimation(id);
        // OnSpriteLoaded waits for this id and then posts AddDefaultHeadItem, which is why this
        // branch returns without posting it.
        mBuildSeqId = Helper::NewSeqId();
        if (mComposeSceneLogic) mComposeSceneLogic->ReplaceRole(copy.mItems, mBuildSeqId);
        return;
    }
    TV_LOG_DEBUG("post event");
    Helper::PostEvent(EventType::Logic, LEC::AddDefaultHeadItem);
}

// Answers the request from CheckRoleCanFace. The whole item list is tried on the edited figure,
// but only if it contains a body card; if it has several, the last one counts.
void UseFaceItemLogic::OnNetDefaultBody(Event* event) {
    if (!CheckReply(event)) return;
    const DefaultBodyRsp* rsp = PointerParam<DefaultBodyRsp>(event->GetUserData());
    if (!rsp) {
        TV_LOG_ERROR("rsp is null ");
        return;
    }
    if (rsp->itemInfos.empty()) return;
    ItemInfos items;
    std::unique_ptr<ItemInfo> bodyCard;
    for (const ItemInfo& item : rsp->itemInfos) {
        if (item.GetItemType() == kBodyCardType) bodyCard = std::make_unique<ItemInfo>(item);
        items.PushCopy(item);
    }
    // Without a body card there is no default body to show.
    if (!bodyCard) {
        TV_LOG_ERROR("mDefaultBodycard is null ");
        return;
    }
    // Replaced only once the reply has proved usable, so a failed reply leaves the earlier card in
    // place.
    mDefaultBodycard = std::move(bodyCard);
    int32_t templateId = mDefaultBodycard->GetTemplateId();
    Helper::SendEvent(EventType::Logic, LEC::TryBodycardContent, &items, &templateId);
    TV_LOG_DEBUG("PostEvent AddDefaultHeadItem");
    // Must follow TryBodycardContent, since AddDefaultHeadItem looks for the face on the edited
    // figure.
    Helper::SendEvent(EventType::Logic, LEC::AddDefaultHeadItem);
}

void UseFaceItemLogic::AddDefaultHeadItem() {
    TV_LOG_FUNC();
    Role* role = GetRole();
    if (!role) {
        TV_LOG_ERROR("role is null ");
        return;
    }
    if (ItemInfo* face = FaceItemOf(*role)) {
        // A face already worn goes through the same event as a face added from the UI, so both
        // take one path.
        Helper::SendEvent(EventType::UserInterface, UEC::AddFaceItem, face, true);
    } else {
        mFaceAdjustLogic->ShowWornFace();
    }
    Helper::SendEvent(EventType::Logic, LEC::SelectCategoryTreeItem, CategoryType::Face, 0);
}

// Common end of the rebuilds started by CheckRoleCanFace, OnNetRestoreFace and OnAfterUpload.
// Events for other sprites carry other ids and are ignored.
void UseFaceItemLogic::OnSpriteLoaded(Event* event) {
    const int32_t* seqId = event->GetUserData().Get<int32_t>();
    if (!seqId) return;
    TV_LOG_DEBUG(FormatNameValue("seqId", *seqId));
    // The invalid id is turned away by itself, so it cannot match even if mBuildSeqId holds that
    // value.
    if (*seqId == gClientConst.INVALID_SEQ_ID || *seqId != mBuildSeqId) return;
    TV_LOG_DEBUG(TV_NV(mBuildSeqId));
    Helper::PostEvent(EventType::Logic, LEC::PlayerChangeAppearance);
    mFaceAdjustLogic->ResetPhotoState();
    // Undoes the disabling in OnAfterUpload; the other two rebuilds leave the studio enabled, and
    // for them this changes nothing.
    EnableStudio(true);
    Helper::PostEvent(EventType::Logic, LEC::AddDefaultHeadItem);
}

void UseFaceItemLogic::EnableStudio(bool enable) {
    // Recorded even when there is no studio window to switch.
    mStudioDisabled = !enable;
    if (TavlinWnd* studio = Helper::GetTavlinWnd()) {
        if (enable) {
            studio->Enable();
        } else {
            studio->Disable();
        }
    }
}

void UseFaceItemLogic::OnUIRestoreCast() {
    ConfirmBox::ShowRestoreFace(PrepareHeld(EventType::Logic, LEC::RestoreFaceReq));
}

void UseFaceItemLogic::OnNetRestoreFace(Event* event) {
    if (!CheckReply(event)) return;
    const RestoreFaceRsp* rsp = PointerParam<RestoreFaceRsp>(event->GetUserData());
    if (!rsp) {
        TV_LOG_ERROR("rsp is null ");
        return;
    }
    if (rsp->itemInfos.empty()) TV_LOG_ERROR("rsp->itemInfos.size() > 0 is false ");
    // Both figures are checked before either is touched, so a missing one cannot leave them
    // showing different faces.
    if (!GetRole() || !SelfFigure::Get().GetRole()) {
        TV_LOG_ERROR("role is null ");
        return;
    }
    ItemInfos items;
    items.PushAll(rsp->itemInfos);
    // The appearance event is not posted here but in OnSpriteLoaded, when the rebuild with this id
    // has loaded.
    mBuildSeqId = Helper::NewSeqId();
    if (mComposeSceneLogic) mComposeSceneLogic->ReplaceRole(items, mBuildSeqId);
    SelfFigure::Get().Replace(items);
    Helper::SendEvent(EventType::Logic, LEC::RevertUserAction);
    Helper::SendEvent(EventType::Logic, LEC::ClearCategoryCache);
}

// Compares template ids, so two copies of the same card count as equal. A missing figure or card
// gives false, which MarkChanged then treats as a change.
bool UseFaceItemLogic::IsSameBodyCardAsDesktop() {
    Role* self = SelfFigure::Get().GetRole();
    Role* edited = GetRole();
    const ItemInfo* a = self ? self->GetBodycardItem() : nullptr;
    const ItemInfo* b = edited ? edited->GetBodycardItem() : nullptr;
    return a && b && a->GetTemplateId() == b->GetTemplateId();
}

void UseFaceItemLogic::MarkChanged() {
    if (!IsSameBodyCardAsDesktop()) Helper::SendEvent(EventType::Logic, LEC::UserAction);
}

// Only asks for confirmation; nothing is sent until the box returns BuyFaceReq. The face is taken
// from the edited figure, so what is sold is what the figure wears.
void UseFaceItemLogic::OnUISaveCast() {
    if (!BeginSave()) return;
    Role* role = GetRole();
    ItemInfo* face = role ? FaceItemOf(*role) : nullptr;
    if (!face) {
        // A photo chosen before its face: the member is told which face to pick.
        TV_LOG_NOTICE("a face saved before one was picked");
        if (mFaceAdjustLogic->IsPhotoLoaded() && !mPhotoFaceName.empty()) {
            ShowStudioPromptText(FormatResourceString(ItemUseStrings::kPickPhotoFace, mPhotoFaceName), true);
        } else {
            ShowStudioPrompt(ItemUseStrings::kPickFace, true);
        }
        return;
    }
    if (RefuseOut({face->GetTemplateId()})) return;
    // The registered item is preferred to the worn one for display. The copy in mShownFace
    // outlives this call, because the box gets its address and the bought note later uses its
    // name.
    const ItemInfo* stored = ItemInfoMap::FindRegistered(face->GetTemplateId());
    mShownFace = stored ? *stored : *face;
    // Carries no item and no sequence id: OnBuyFaceReq reads the face from the figure again and
    // makes the id when it sends.
    Event* event = Event::Acquire();
    event->SetType(EventType::Logic);
    event->SetCode(LEC::BuyFaceReq);
    ConfirmBox::ShowBuyFace({&mShownFace}, event);
}

void UseFaceItemLogic::OnFaceList(Event* event) {
    const auto* faces = PointerParam<std::vector<ItemInfo*>>(event->GetUserData());
    if (!faces) return;
    for (const ItemInfo* face : *faces) {
        KeyValueParams params;
        // The first face with a mask_path in its parts text gives the name for the prompt in
        // OnUISaveCast. A list without such a face keeps the earlier name.
        if (face && params.Parse(face->partsText, '=', ';', '\\') && !params.GetString("mask_path").empty()) {
            mPhotoFaceName = face->GetName();
            return;
        }
    }
}

void UseFaceItemLogic::OnBuyFaceReq() {
    // A second confirmation of the same save must not post a second purchase.
    if (RefuseWhileWaiting()) return;
    // Read again, because the figure may have changed while the box was open; the purchase check
    // below is repeated for the same reason.
    Role* role = GetRole();
    ItemInfo* face = role ? FaceItemOf(*role) : nullptr;
    if (!face) {
        TV_LOG_ERROR("itemInfo is null ");
        return;
    }
    if (RefuseOut({face->GetTemplateId()})) return;
    const UserInfo& user = UserInfo::GetInstance();
    FaceoffData data;
    data.sessionId = user.mSessionId;
    data.accountId = user.mAccountId;
    data.headId = face->GetTemplateId();
    const ItemInfo* bodyCard = role->GetBodycardItem();
    data.bodyCardId = bodyCard ? bodyCard->GetTemplateId() : 0;
    // An unchanged face is bought without a picture: the path stays empty, and so does
    // mFacePicture.
    if (!mFaceAdjustLogic->IsFaceUnchanged()) {
        std::string name;
        // Until the path is handed to mFacePicture, every early return after this point has to
        // delete the file itself.
        if (!Helper::GetTempFileNameA(name)) {
            Helper::ShowPromptBox("template file create fail", nullptr, true, 1000);
            return;
        }
        if (!mFaceAdjustLogic->SaveFaceImage(name)) {
            // With an error_code, a file that cannot be deleted does not raise an exception; the
            // failure is ignored.
            std::error_code error;
            std::filesystem::remove(name, error);
            return;
        }
        data.faceTexturePath = name;
    }
    TvThreadManager* transfers = Helper::GetThreadManager();
    if (!transfers) {
        TV_LOG_ERROR("transfers is null ");
        if (!data.faceTexturePath.empty()) {
            std::error_code error;
            std::filesystem::remove(data.faceTexturePath, error);
        }
        return;
    }
    // From here on the picture belongs to the upload: EndUpload deletes it, and the destructor
    // leaves it alone while the purchase is out.
    mFacePicture = data.faceTexturePath;
    mUploadSeqId = NewSeqId();
    // The purchase is marked as sent and its listener registered before the upload starts, so that
    // even a very quick reply finds both in place.
    PurchaseSent(mUploadSeqId, true);
    // Held by value in the callback below, which can run after this object and mShownFace are
    // gone.
    const std::string name = !mShownFace.GetName().empty() ? mShownFace.GetName() : face->GetName();
    UploadCallbackListener* listener = PurchasesOut::Get().AddOnWeb(
        mUploadSeqId, {face->GetTemplateId()}, this, this,
        [name](const std::string& reply) { TellFaceBought(reply, name); }, mFacePicture);
    transfers->UploadFaceoff(data, listener);
}

// Shared end of successful and failed uploads. Clearing the path makes a second call harmless, as
// it finds no file left to delete.
void UseFaceItemLogic::EndUpload() {
    CheckSeqId(mUploadSeqId);
    if (!mFacePicture.empty()) {
        std::error_code error;
        std::filesystem::remove(mFacePicture, error);
        mFacePicture.clear();
    }
}

void UseFaceItemLogic::OnInterrupt() {
    ShowStudioPrompt(ItemUseStrings::kBuyFaceFailed, true);
    EndUpload();
}

// A failed upload is handled like an interrupted one, and its text is not shown to the member.
void UseFaceItemLogic::OnUploadFailed(const std::string&) { OnInterrupt(); }

// Pairs the two lists by position: "101,102" with "9001,9002" gives 101 to 9001 and 102 to 9002.
// If the lengths differ, the surplus is dropped, so "101,102" with "9001" gives only the first
// pair.
std::map<int32_t, int32_t> UseFaceItemLogic::ParseBoughtItemIds(const std::string& templateIds,
                                                                 const std::string& itemIds) {
    const std::vector<std::string> templates = SplitComma(templateIds);
    const std::vector<std::string> items = SplitComma(itemIds);
    if (templates.size() != items.size()) TV_LOG_ERROR("itemIdsValue.size() == templateIdsValue.size() is false ");
    std::map<int32_t, int32_t> ids;
    for (size_t i = 0; i < templates.size() && i < items.size(); ++i) {
        int32_t templateId = 0;
        int32_t itemId = 0;
        if (!ParseIntChecked(templates[i].c_str(), templateId) ||
            !ParseIntChecked(items[i].c_str(), itemId)) {
            TV_LOG_ERROR("bad item id " << templates[i] << "=" << items[i]);
            // Skips just this pair; the ones after it keep their positions.
            continue;
        }
        // The first pair wins for a repeated template: "7,7" with "1,2" leaves 7 with item 1.
        ids.try_emplace(templateId, itemId);
    }
    return ids;
}

// Writes the ids into the figure's own items, in place. Templates that the figure does not wear
// are logged and passed over.
void UseFaceItemLogic::ApplyBoughtItemIds(const std::map<int32_t, int32_t>& ids, Role& role) {
    for (const auto& [templateId, itemId] : ids) {
        ItemInfo* item = role.FindItemInfo(templateId);
        if (!item) {
            TV_LOG_ERROR("item is null ");
            continue;
        }
        item->id = itemId;
    }
}

// Returns false, with out untouched, when the path is empty or either id is 0. OnAfterUpload takes
// that to mean there is no new texture and skips the rebuild.
bool UseFaceItemLogic::MakeFaceTextureItem(const std::string& path, int32_t templateId, int32_t itemId, ItemInfo& out) {
    if (path.empty() || templateId == 0 || itemId == 0) return false;
    out = ItemInfo{};
    out.id = itemId;
    out.templateId = templateId;
    out.itemType = kFaceTextureType;
    out.imagePath = path;
    out.number4 = 1;
    return true;
}

void UseFaceItemLogic::OnAfterUpload(const std::string& reply) {
    // Done before the reply is read, so the wait ends and the picture is deleted whatever the
    // reply says.
    EndUpload();
    KeyValueParams params;
    int32_t token = 0;
    bool hasToken = false;
    if (!ReadSuccess(reply, params, token, hasToken)) return;
    UserInfo& user = UserInfo::GetInstance();
    int32_t price = 0;
    int32_t textureTemplateId = 0;
    int32_t textureItemId = 0;
    // All three numbers are checked before anything is changed, so a bad one leaves the figures,
    // the balance and the price as they were. Absent ones stay 0.
    if (!ReadNumber(params, "price", price) ||
        !ReadNumber(params, "face_texture_tempalte_id", textureTemplateId) ||
        !ReadNumber(params, "face_texture_item_id", textureItemId)) {
        ShowStudioPrompt(ItemUseStrings::kBuyFaceFailed, true);
        return;
    }
    Role* role = GetRole();
    if (!role) {
        TV_LOG_ERROR("role is null ");
        return;
    }
    // Has to come before GetAllItems below, so that the desktop figure receives the items with
    // their new ids.
    ApplyBoughtItemIds(ParseBoughtItemIds(params.GetString("template_ids"), params.GetString("item_ids")), *role);
    ItemInfo faceTexture;
    if (MakeFaceTextureItem(params.GetString("face_texture_path"), textureTemplateId, textureItemId,
                            faceTexture)) {
        mBuildSeqId = Helper::NewSeqId();
        if (mComposeSceneLogic) {
            mComposeSceneLogic->ChangeFace(faceTexture, role->mName, mBuildSeqId);
            dx::D3DXMATRIX identity;
            // The identity matrix adds no shift, scaling or rotation to the texture.
            dx::D3DXMatrixIdentity(&identity);
            mComposeSceneLogic->SetRoleFaceTexture(&identity, role->mName);
        }
        // The studio stays disabled while the new face loads; OnSpriteLoaded enables it again and
        // posts the appearance event.
        EnableStudio(false);
    } else {
        // Without a new texture there is no rebuild to wait for, so the event is posted right
        // away.
        Helper::PostEvent(EventType::Logic, LEC::PlayerChangeAppearance);
    }
    ItemInfos items;
    role->GetAllItems(items);
    SelfFigure::Get().Replace(items);
    // A reply without the new balance leaves the shown one; the display asks the server anyway.
    if (hasToken) user.mTokens = token;
    // Tests the key, not the number, because an absent price would otherwise overwrite the stored
    // one with 0.
    if (!params.GetString("price").empty()) user.mPrice = price;
    const ItemInfo* bought = FaceItemOf(*role);
    // The name shown in the confirmation is preferred; the worn face supplies it only when that
    // name is empty.
    const std::string& name =
        !mShownFace.GetName().empty() || !bought ? mShownFace.GetName() : bought->GetName();
    ShowStudioPromptText(FormatResourceString(ItemUseStrings::kBought, name), false);
    Helper::SendEvent(EventType::Logic, LEC::RefreshToken);
    Helper::SendEvent(EventType::Logic, LEC::RevertUserAction);
    Helper::SendEvent(EventType::Logic, LEC::ClearCategoryCache);
}

}  // namespace tavlin
