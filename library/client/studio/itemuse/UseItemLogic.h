#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "library/client/studio/itemuse/ItemLogicBase.h"
#include "library/common/Task.h"
#include "library/common/UserData.h"

namespace gdi {
class Image;
}

namespace tavlin {

class ComposeSceneLogic;
class Event;
class Role;

// Base of the logics that change the figure edited in the studio's dress-up tab (dress-up items,
// transform cards, faces). The tab logic owns one of each, gives each its compose scene and attaches
// only the one of the selected material category. The base keeps the ids of the requests a logic
// waits for, refuses a save while the figure loads, drops the id of a cancelled confirmation, and
// uploads the snapshot pair of a saved look on LEC::PlayerChangeAppearance.
// A logic is never busy for good: its pending ids are dropped on Detach, when the presence link
// drops, and when no reply came within ITEM_USE_TIMEOUT ms of the last request that went out (a
// held request goes out when it passes on channel 2). A purchase that went out is the exception:
// points may have been taken, so it stays pending until its reply or its failure (a lost link for a
// purchase on the link); the time-out only tells the member, and a detached logic keeps listening on
// channel 1 for its reply. The purchase is also kept by PurchasesOut, which outlives the logic: a
// new buy of its items is refused meanwhile, also by another logic, and its result is told there
// once the logic is gone. Main thread only.
class UseItemLogic : public ItemLogicBase {
public:
    // Unregisters what a detached logic kept for an outstanding purchase; the purchase stays out.
    ~UseItemLogic() override;

    // Every request of the logic passing on channel 2 first, then the table.
    void Handle(Event* event) override;
    // Channels 5, 1 and 2, in this order.
    virtual void Attach();
    // Every channel; the pending ids are dropped, except those of a purchase that went out.
    virtual void Detach();
    virtual void SetSceneLogic(ComposeSceneLogic* scene) { mComposeSceneLogic = scene; }

    ComposeSceneLogic* GetSceneLogic() const { return mComposeSceneLogic; }
    // True while a request of the logic waits for its reply.
    bool IsWaiting() const { return !IsEmpty(); }
    // True while a purchase of the logic went out and has neither a reply nor a failure.
    bool IsPurchaseOut() const { return mPurchaseSeqId != 0 && HasSeqId(mPurchaseSeqId); }
    // The part CAST_CLIP_IMAGE_RECT of the source stretched (halftone) onto CAST_SMALL_IMAGE_RECT
    // of a new picture of that rectangle's size; false (logged) when it cannot be made.
    static bool MakeSmallSnapShot(gdi::Image& source, gdi::Image& out);
    // Saves the large picture, then the small one cut from what `small` gives, into the private
    // temporary folder and hands both to the snapshot uploader; the files go once their upload has
    // ended. Failures are logged.
    static void UploadPictures(gdi::Image* upload, const std::function<gdi::Image*()>& small);

    // Shop mode: worn items may still have to be bought.
    bool mBuying = false;

protected:
    UseItemLogic();

    // Saves the edited figure's snapshot pair into the private temporary folder and hands it to the
    // snapshot uploader; the files go once their upload has ended. Failures are logged.
    void UploadSnapShot();
    // True (with prompt 172 while the role loads) when the figure cannot be saved now.
    bool IsLoading();
    // The opening of every save: false (the member told why) while a request waits, when the member
    // changed nothing (after MarkChanged) or while the figure loads.
    bool BeginSave();
    // Called by BeginSave before it asks whether the member changed the figure.
    virtual void MarkChanged() {}
    void OnUICancelConfirmBox(Event* event);

    // The edited figure: the first role of the compose scene, or null.
    Role* GetRole() const;
    // The name of the edited figure's role sprite; empty without it.
    std::string GetRoleName() const;

    // Starts the reply time-out: call after a request went out at once.
    void RequestSent();
    // Sends a request on channel 2 at once (p1 the request, read during the call; p2 its id when
    // given) and starts the reply time-out.
    void SendRequest(int32_t code, const UserData& request, const UserData& seqId = UserData());
    // CheckReply; a refused reply of this logic also shows the prompt (modal).
    bool CheckReply(Event* event, int32_t refusedPrompt);
    using ItemLogicBase::CheckReply;
    // The request of the pending id charges points and went out (a held LEC::BuyItemReq is marked
    // when it passes); onWeb: it is not answered on the presence link.
    void PurchaseSent(int32_t seqId, bool onWeb);
    // True while the logic waits; a purchase without a result also tells the member.
    bool RefuseWhileWaiting();
    // True (prompt 781) while a purchase of any of the template ids is out, of any logic.
    static bool RefuseOut(const std::vector<int32_t>& templateIds);
    // What the member is told when the purchase under way is done.
    virtual std::string PurchaseNote() const { return {}; }
    // A confirmed purchase: the note says what was bought and the shown points are asked for anew.
    static void ReportBought(const std::string& note);
    // The pending ids were dropped (time-out, lost link, detach): forget the road under way.
    virtual void OnGiveUp() {}

    ComposeSceneLogic* mComposeSceneLogic = nullptr;

private:
    class TimeoutTask : public ITask {
    public:
        explicit TimeoutTask(UseItemLogic& owner) : mOwner(owner) {}
        int32_t Execute(int32_t id, uint32_t time, uint32_t frames, int32_t userParam) override;

    private:
        UseItemLogic& mOwner;
    };

    // Drops the pending ids; keepPurchase: a purchase that went out stays.
    void GiveUp(bool keepPurchase);
    void StopTimeout();
    void OnLogicEvent(Event* event);

    TimeoutTask mTimeout{*this};
    int32_t mTimeoutId = 0;
    int32_t mPurchaseSeqId = 0;
    bool mPurchaseOnWeb = false;
};

// A prompt over the studio window, up for the milliseconds or as long as the text takes to read.
void ShowStudioPrompt(int32_t stringId, bool modal, uint32_t milliseconds = 0);
void ShowStudioPromptText(const std::string& text, bool modal, uint32_t milliseconds = 0);

}  // namespace tavlin
