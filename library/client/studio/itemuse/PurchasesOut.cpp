/*
 * Keeps a record of each purchase from the moment it is sent until its result, and decides who
 * tells that result. Link purchases are matched to their reply by id in Handle; web purchases are
 * themselves the upload's listener and end in their own callbacks. Both ways lead through End,
 * which moves the record from mOut to mEnded, so its fields can still be read afterwards. Disown
 * clears the owner and the forward target, and from then on results are told here. The dispatcher
 * registration lasts only while mOut holds something.
 */
#include "library/client/studio/itemuse/PurchasesOut.h"

#include <algorithm>
#include <filesystem>
#include <system_error>
#include <utility>

#include "library/client/net/NetworkEvent.h"
#include "library/client/studio/itemuse/ItemUseStrings.h"
#include "library/client/studio/itemuse/UseItemLogic.h"
#include "library/common/ApplicationSlots.h"
#include "library/common/Event.h"
#include "library/common/EventDispatcher.h"
#include "library/common/EventType.h"
#include "library/common/Helper.h"
#include "library/common/LEC.h"
#include "library/common/LoginStatus.h"
#include "library/common/NEC.h"

namespace tavlin {
namespace {

constexpr int32_t kNotEnoughMoney = 4;

}  // namespace

PurchasesOut& PurchasesOut::Get() {
    // The address of this static serves as the slot's key; its value is not used. The
    // shared_ptr<void> made from make_shared still destroys a PurchasesOut, so the slot can own it
    // without knowing the type.
    static const char kKey = 0;
    std::shared_ptr<void>& slot = ApplicationSlot(&kKey);
    if (!slot) slot = std::make_shared<PurchasesOut>();
    return *static_cast<PurchasesOut*>(slot.get());
}

// Goes with the Application, after its dispatcher: nothing is unregistered here.
PurchasesOut::~PurchasesOut() {
    // Only ownerless purchases have their file removed here. The error_code overload reports a
    // failed removal instead of throwing, which a destructor needs.
    for (const auto& purchase : mOut) {
        if (!purchase->owner && !purchase->file.empty()) {
            std::error_code error;
            std::filesystem::remove(purchase->file, error);
        }
    }
}

PurchasesOut::Purchase& PurchasesOut::Add(int32_t seqId, std::vector<int32_t> templateIds,
                                          UseItemLogic* owner) {
    // Records ended earlier are freed here, at the next purchase, and not in End, whose callers go
    // on using them.
    mEnded.clear();
    // A request seen twice is one purchase.
    std::erase_if(mOut, [&](const auto& out) { return out->seqId == seqId && out->owner == owner; });
    auto purchase = std::make_unique<Purchase>();
    purchase->keeper = this;
    purchase->seqId = seqId;
    purchase->templateIds = std::move(templateIds);
    purchase->owner = owner;
    mOut.push_back(std::move(purchase));
    Listen(true);
    return *mOut.back();
}

void PurchasesOut::AddOnLink(int32_t seqId, std::vector<int32_t> templateIds, std::string note,
                             UseItemLogic* owner) {
    Add(seqId, std::move(templateIds), owner).note = std::move(note);
}

UploadCallbackListener* PurchasesOut::AddOnWeb(int32_t seqId, std::vector<int32_t> templateIds,
                                               UseItemLogic* owner, UploadCallbackListener* forward,
                                               OrphanReply orphanReply, std::string file) {
    Purchase& purchase = Add(seqId, std::move(templateIds), owner);
    purchase.onWeb = true;
    purchase.forward = forward;
    purchase.orphanReply = std::move(orphanReply);
    purchase.file = std::move(file);
    return &purchase;
}

bool PurchasesOut::IsOut(int32_t templateId) const {
    return std::any_of(mOut.begin(), mOut.end(), [templateId](const auto& purchase) {
        return std::find(purchase->templateIds.begin(), purchase->templateIds.end(), templateId) !=
               purchase->templateIds.end();
    });
}

// The records stay in mOut, so IsOut still refuses their template ids. With forward null, a web
// purchase takes the orphanReply or prompt branch of its callbacks.
void PurchasesOut::Disown(const UseItemLogic* owner) {
    for (const auto& purchase : mOut) {
        if (purchase->owner != owner) continue;
        purchase->owner = nullptr;
        purchase->forward = nullptr;
    }
}

void PurchasesOut::End(Purchase& purchase) {
    const auto found =
        std::find_if(mOut.begin(), mOut.end(), [&](const auto& out) { return out.get() == &purchase; });
    // A purchase that has already ended is no longer in mOut, so ending it again does nothing.
    if (found == mOut.end()) return;
    if (!purchase.owner && !purchase.file.empty()) {
        std::error_code error;
        std::filesystem::remove(purchase.file, error);
    }
    mEnded.push_back(std::move(*found));
    mOut.erase(found);
    if (mOut.empty()) Listen(false);
}

void PurchasesOut::Listen(bool on) {
    if (on == mListening) return;
    EventDispatcher* dispatcher = Helper::GetEventDispatcher();
    if (!dispatcher) return;
    // Set only once a dispatcher was found, so that a call made without one leaves the state as it
    // was and a later call tries again.
    mListening = on;
    if (on) {
        dispatcher->Register(EventType::Network, this);
        dispatcher->Register(EventType::Logic, this);
    } else {
        dispatcher->UnregisterAll(this);
    }
}

void PurchasesOut::Handle(Event* event) {
    if (event->GetType() == EventType::Logic && event->GetCode() == LEC::LoginStatusChange) {
        // A reply on the presence link cannot come after the link is gone.
        const LoginStatus::Enum* status = event->GetUserData().Get<LoginStatus::Enum>();
        if (!status || *status == LoginStatus::Login) return;
        // Collected first because End erases from mOut, which would break a loop running over it.
        std::vector<Purchase*> lost;
        for (const auto& purchase : mOut) {
            if (!purchase->onWeb) lost.push_back(purchase.get());
        }
        for (Purchase* purchase : lost) End(*purchase);
        return;
    }
    if (event->GetType() != EventType::Network || event->GetCode() != NEC::BuyItemRsp) return;
    const int32_t* seqId = PointerParam<int32_t>(event->GetPayload2());
    if (!seqId) return;
    const auto found = std::find_if(mOut.begin(), mOut.end(), [&](const auto& purchase) {
        return !purchase->onWeb && purchase->seqId == *seqId;
    });
    if (found == mOut.end()) return;
    Purchase& purchase = **found;
    // Ended before the owner is looked at, so the guard on its items is lifted in either case. The
    // reference stays valid because End only moves the unique_ptr to mEnded.
    End(purchase);
    if (purchase.owner) return;  // the logic that made it takes its reply
    // A result of 4 gets the prompt about missing points; any other non-zero result, or none at
    // all, gets the general failure prompt.
    const int32_t* result = PointerParam<int32_t>(event->GetPayload3());
    if (!result || *result != 0) {
        ShowStudioPrompt(result && *result == kNotEnoughMoney ? ItemUseStrings::kNotEnoughPoints
                                                              : ItemUseStrings::kBuyFailed,
                         true);
        return;
    }
    ShowStudioPromptText(purchase.note, false);
    Helper::SendEvent(EventType::Logic, LEC::RefreshToken);
}

// Progress matters only to the logic that started the upload; without it the numbers are dropped.
void PurchasesOut::Purchase::OnBeforeUpload(int32_t total) {
    if (forward) forward->OnBeforeUpload(total);
}

void PurchasesOut::Purchase::OnUploading(int32_t bytes) {
    if (forward) forward->OnUploading(bytes);
}

// End comes first, so a handler that starts a new purchase or asks IsOut no longer finds this one
// out. The object itself lives on in mEnded, which is why forward and orphanReply can be read
// after the call.
void PurchasesOut::Purchase::OnAfterUpload(const std::string& reply) {
    keeper->End(*this);
    if (forward) {
        forward->OnAfterUpload(reply);
    } else if (orphanReply) {
        orphanReply(reply);
    }
}

void PurchasesOut::Purchase::OnInterrupt() {
    keeper->End(*this);
    if (forward) {
        forward->OnInterrupt();
    } else {
        ShowStudioPrompt(ItemUseStrings::kBuyFaceFailed, true);
    }
}

void PurchasesOut::Purchase::OnUploadFailed(const std::string& reason) {
    keeper->End(*this);
    if (forward) {
        forward->OnUploadFailed(reason);
    } else {
        ShowStudioPrompt(ItemUseStrings::kBuyFaceFailed, true);
    }
}

}  // namespace tavlin
