/*
 * Tracks what a studio logic is waiting for and decides when it may save, give up or be switched
 * off. Outgoing requests are seen as logic events in Handle, and each one restarts a single
 * time-out; a purchase is also registered with PurchasesOut before it is marked as sent. A reply,
 * a cancelled confirmation, the time-out, a lost login or Detach ends the wait, with a sent
 * purchase treated separately in each of the last three. Snapshot upload is independent of this
 * state: it writes two temporary files and leaves them to the uploader once that accepts them.
 */
#include "library/client/studio/itemuse/UseItemLogic.h"

#include <algorithm>
#include <filesystem>
#include <system_error>
#include <utility>

#include "library/client/movie/ComposeSceneLogic.h"
#include "library/client/net/ItemInfo.h"
#include "library/client/net/NetworkEvent.h"
#include "library/client/scene/Role.h"
#include "library/client/scene/RoleSprite.h"
#include "library/client/scene/Scene.h"
#include "library/client/scene/SceneSprite.h"
#include "library/client/studio/itemuse/ItemUseStrings.h"
#include "library/client/studio/itemuse/PurchasesOut.h"
#include "library/client/studio/logic/UploadSnapshotLogic.h"
#include "library/common/ClientOptions.h"
#include "library/common/Event.h"
#include "library/common/EventType.h"
#include "library/common/Helper.h"
#include "library/common/LEC.h"
#include "library/common/LayoutKeys.h"
#include "library/common/Logger.h"
#include "library/common/LoginStatus.h"
#include "library/common/UEC.h"
#include "platform/gdi/Dc.h"
#include "platform/gdi/Image.h"
#include "platform/gdi/ImageCodec.h"

namespace tavlin {
namespace {

constexpr int32_t kLoadingStringId = 172;
constexpr uint32_t kLoadingMilliseconds = 2000;

// The error_code overload does not throw, and a missing file is no error, so cleanup paths can
// call this without knowing whether the file was written.
void RemoveFile(const std::string& path) {
    std::error_code error;
    std::filesystem::remove(path, error);
}

}  // namespace

void ShowStudioPrompt(int32_t stringId, bool modal, uint32_t milliseconds) {
    ShowStudioPromptText(Helper::LoadResourceString(stringId), modal, milliseconds);
}

// The given time is a lower limit: 2000 ms with a text needing 3500 ms stays up 3500 ms, and the
// default 0 leaves the reading time alone to decide.
void ShowStudioPromptText(const std::string& text, bool modal, uint32_t milliseconds) {
    Helper::ShowPromptBox(text, Helper::GetTavlinWndHandle(), modal,
                          std::max(milliseconds, Helper::NoteMilliseconds(text)));
}

UseItemLogic::~UseItemLogic() {
    // The scheduler holds a pointer to mTimeout, a member of this object, so a task still running
    // would fire into freed memory.
    StopTimeout();
    // A detached logic may still listen for the reply of its purchase, which is told without it.
    StopListening();
    // AddOnLink was given this pointer, which must be withdrawn before the object goes.
    PurchasesOut::Get().Disown(this);
}

UseItemLogic::UseItemLogic() {
    On(EventType::Logic, LEC::PlayerChangeAppearance, [this](Event*) { UploadSnapShot(); });
    On(EventType::UserInterface, UEC::CancelConfirmBox, [this](Event* event) { OnUICancelConfirmBox(event); });
}

void UseItemLogic::Attach() { Listen({EventType::UserInterface, EventType::Network, EventType::Logic}); }

void UseItemLogic::Detach() {
    StopListening();
    // The early return leaves the ids and the running time-out in place, so the member is still
    // told when the purchase gets no reply in time.
    if (IsPurchaseOut()) {
        // The purchase's reply must still be seen, or the member could pay twice.
        if (!mPurchaseOnWeb) Listen({EventType::Network});
        return;
    }
    if (!IsEmpty()) GiveUp(false);
}

void UseItemLogic::Handle(Event* event) {
    // Runs before the table, so a handler registered with On already sees the pending state as
    // this event left it.
    if (event->GetType() == EventType::Logic) OnLogicEvent(event);
    ItemLogicBase::Handle(event);
}

void UseItemLogic::OnLogicEvent(Event* event) {
    if (event->GetCode() == LEC::LoginStatusChange) {
        const LoginStatus::Enum* status = event->GetUserData().Get<LoginStatus::Enum>();
        // After a lost link no reply can come for a purchase made on it, so it is dropped with the
        // rest. For a purchase on the web GiveUp returns at once, keeping the other ids and the
        // timer too.
        if (status && *status != LoginStatus::Login && !IsEmpty()) GiveUp(mPurchaseOnWeb);
        return;
    }
    // A held request of this logic passes on its way to the link: it has gone out.
    if (IsEmpty() || !event->GetPayload2().Holds<int32_t*>()) return;
    const int32_t* seqId = PointerParam<int32_t>(event->GetPayload2());
    if (!seqId || *seqId == gClientConst.INVALID_SEQ_ID) return;
    if (event->GetCode() == LEC::BuyItemReq && HasSeqId(*seqId)) {
        std::vector<int32_t> templateIds;
        // Null entries are skipped; without a list the purchase is still registered under its id,
        // only with no template ids to refuse.
        if (const auto* items = PointerParam<std::vector<ItemInfo*>>(event->GetUserData())) {
            for (const ItemInfo* item : *items) {
                if (item) templateIds.push_back(item->GetTemplateId());
            }
        }
        // The note is built now, because this object may be gone when the result is told.
        PurchasesOut::Get().AddOnLink(*seqId, std::move(templateIds), PurchaseNote(), this);
        PurchaseSent(*seqId, false);
    } else {
        RequestSent();
    }
}

void UseItemLogic::PurchaseSent(int32_t seqId, bool onWeb) {
    // The purchase counts as out only while this id is also among the pending ids, so removing it
    // there ends the purchase without resetting this field.
    mPurchaseSeqId = seqId;
    mPurchaseOnWeb = onWeb;
    RequestSent();
}

bool UseItemLogic::RefuseWhileWaiting() {
    if (IsEmpty()) return false;
    if (IsPurchaseOut()) ShowStudioPrompt(ItemUseStrings::kPurchaseOut, true);
    return true;
}

bool UseItemLogic::RefuseOut(const std::vector<int32_t>& templateIds) {
    const PurchasesOut& out = PurchasesOut::Get();
    // One hit is enough: for ids 12 and 15 with only 15 out, a single prompt appears and the
    // result is true. An empty list is not refused.
    for (int32_t templateId : templateIds) {
        if (!out.IsOut(templateId)) continue;
        ShowStudioPrompt(ItemUseStrings::kPurchaseOut, true);
        return true;
    }
    return false;
}

void UseItemLogic::ReportBought(const std::string& note) {
    ShowStudioPromptText(note, false);
    Helper::SendEvent(EventType::Logic, LEC::RefreshToken);
}

void UseItemLogic::SendRequest(int32_t code, const UserData& request, const UserData& seqId) {
    Event* event = Event::Acquire();
    event->SetType(EventType::Logic);
    event->SetCode(code);
    event->SetUserData(request);
    event->SetPayload2(seqId);
    Helper::DispatchEvent(event);
    RequestSent();
}

bool UseItemLogic::CheckReply(Event* event, int32_t refusedPrompt) {
    bool pending = false;
    // Passing a bool variable selects the base class overload, which sets it when the refused
    // reply was one this logic waited for; replies to others stay silent.
    if (CheckReply(event, pending)) return true;
    if (pending) ShowStudioPrompt(refusedPrompt, true);
    return false;
}

void UseItemLogic::RequestSent() {
    // Stopping the old task first keeps one deadline, counted from the latest request: with a
    // limit of 10000 ms, requests at 0 and 4000 ms leave it at 14000 ms.
    StopTimeout();
    mTimeoutId = Helper::ScheduleTimeTaskOnce(&mTimeout, 0, static_cast<uint32_t>(gClientConst.ITEM_USE_TIMEOUT));
}

void UseItemLogic::StopTimeout() {
    if (mTimeoutId != 0) Helper::TerminateTask(mTimeoutId);
}

int32_t UseItemLogic::TimeoutTask::Execute(int32_t, uint32_t, uint32_t, int32_t) {
    // The one-shot task has fired, so its id is cleared before GiveUp can reach StopTimeout and
    // terminate it.
    mOwner.mTimeoutId = 0;
    // Tested first because an outstanding purchase also makes IsEmpty false and would otherwise be
    // dropped. With nothing pending, a late firing does nothing.
    if (mOwner.IsPurchaseOut()) {
        TV_LOG_NOTICE("no purchase reply in time, it is still waited for");
        ShowStudioPrompt(ItemUseStrings::kPurchaseUnknown, true);
    } else if (!mOwner.IsEmpty()) {
        TV_LOG_NOTICE("no reply in time, the pending requests are dropped");
        mOwner.GiveUp(false);
    }
    return 0;
}

void UseItemLogic::GiveUp(bool keepPurchase) {
    if (keepPurchase && IsPurchaseOut()) return;
    StopTimeout();
    // The ids go before OnGiveUp, so an override already finds the logic idle.
    ClearSeqIds();
    mPurchaseSeqId = 0;
    OnGiveUp();
}

Role* UseItemLogic::GetRole() const {
    Scene* scene = mComposeSceneLogic ? mComposeSceneLogic->GetScene() : nullptr;
    return scene ? scene->GetFirstRole() : nullptr;
}

std::string UseItemLogic::GetRoleName() const {
    const Role* role = GetRole();
    return role ? role->mName : std::string();
}

bool UseItemLogic::IsLoading() {
    SceneSprite* sl = mComposeSceneLogic ? mComposeSceneLogic->GetSprite() : nullptr;
    if (!sl) {
        TV_LOG_ERROR("sl is null ");
        // A missing sprite counts as loading, so the save is refused; this is only logged, without
        // a prompt.
        return true;
    }
    RoleSprite* rs = sl->GetFirstRoleSprite();
    if (!rs) {
        TV_LOG_ERROR("rs is null ");
        return true;
    }
    if (rs->IsLoading()) {
        ShowStudioPrompt(kLoadingStringId, false, kLoadingMilliseconds);
        return true;
    }
    return false;
}

bool UseItemLogic::BeginSave() {
    if (RefuseWhileWaiting()) return false;
    // Must come before the question below, so that a change found by the override can count in its
    // answer.
    MarkChanged();
    bool changed = false;
    // The answer is written through the pointer during the call; if nobody answers, changed stays
    // false and the save is refused.
    Helper::SendEvent(EventType::UserInterface, UEC::IsUserAction, &changed);
    if (!changed) {
        ShowStudioPrompt(ItemUseStrings::kNoChange, true);
        return false;
    }
    return !IsLoading();
}

void UseItemLogic::OnUICancelConfirmBox(Event* event) {
    const int32_t* seqId = PointerParam<int32_t>(event->GetPayload2());
    if (!seqId) {
        TV_LOG_ERROR("seqId is null ");
        return;
    }
    CheckSeqId(*seqId);
    // Other requests may still be pending, and they keep the time-out.
    if (IsEmpty()) StopTimeout();
}

bool UseItemLogic::MakeSmallSnapShot(gdi::Image& source, gdi::Image& out) {
    const win::RECT clip = gLayout.CAST_CLIP_IMAGE_RECT;
    const win::RECT target = gLayout.CAST_SMALL_IMAGE_RECT;
    if (!out.Create(target.right - target.left, target.bottom - target.top, 32)) {
        TV_LOG_ERROR("imgDest.Create fail");
        return false;
    }
    bool drawn = false;
    if (gdi::Dc* dc = out.GetDC()) {
        dc->SetStretchBltMode(gdi::HALFTONE);
        drawn = source.StretchBlt(*dc, gdi::Rect{target.left, target.top, target.right, target.bottom},
                                  gdi::Rect{clip.left, clip.top, clip.right, clip.bottom});
        // Released whether or not the stretch succeeded, and before the caller saves the picture.
        out.ReleaseDC();
    }
    if (!drawn) TV_LOG_ERROR("imgDest.Draw fail");
    return drawn;
}

void UseItemLogic::UploadSnapShot() {
    if (!mComposeSceneLogic) {
        TV_LOG_ERROR("mComposeSceneLogic is null ");
        return;
    }
    UploadPictures(mComposeSceneLogic->GetUploadSnapShot(), [this] { return mComposeSceneLogic->GetSmallSnapShot(); });
}

void UseItemLogic::UploadPictures(gdi::Image* upload, const std::function<gdi::Image*()>& small) {
    std::string name;
    if (!Helper::GetTempFileNameA(name)) return;
    // Only the unique name is needed, as a stem: "x" gives "x.big" and "x.sml", and no file should
    // remain under the bare name.
    RemoveFile(name);
    const std::string big = name + ".big";
    const std::string smallFile = name + ".sml";
    if (!upload || !upload->Save(big, gdi::ImageFormat::Jpeg)) {
        TV_LOG_ERROR("Save snap error");
        // A failed save may leave a partial file. Each later exit likewise removes what has been
        // written so far.
        RemoveFile(big);
        return;
    }
    // The small picture may be drawn where the large one was: it is asked for once that is saved.
    gdi::Image* source = small();
    gdi::Image imgDest;
    if (!source || !MakeSmallSnapShot(*source, imgDest)) {
        RemoveFile(big);
        return;
    }
    if (!imgDest.Save(smallFile, gdi::ImageFormat::Bmp)) {
        TV_LOG_ERROR("Save snap error");
        RemoveFile(big);
        RemoveFile(smallFile);
        return;
    }
    UploadSnapshotLogic* uploader = Helper::GetUploadSnapshotLogic();
    // Once Upload returns true the files belong to the uploader; deleting them here would pull
    // them away from a running upload.
    if (!uploader || !uploader->Upload(big, smallFile)) {
        TV_LOG_ERROR("uploader is null ");
        RemoveFile(big);
        RemoveFile(smallFile);
    }
}

}  // namespace tavlin
