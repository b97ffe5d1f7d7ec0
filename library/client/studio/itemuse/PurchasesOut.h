#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "library/client/net/UploadCallback.h"
#include "library/common/IEventHandler.h"

namespace tavlin {

class UseItemLogic;

// The purchases that went out and have no result yet, kept for as long as the Application runs: a
// tab switch or a closed studio destroys the item logic that made one, not its guard. While one is
// out, a new buy or save of any of its items is refused. Its result goes to the logic that made it
// while that lives; once the logic is gone the result is told here, once (a prompt over the studio,
// outside it while it is closed), and the shown points are asked for anew. A purchase on the
// presence link ends with its reply or a lost link, one uploaded to the web with the end of its
// upload. Main thread only.
class PurchasesOut : public IEventHandler {
public:
    // What a web purchase's reply does once its logic is gone.
    using OrphanReply = std::function<void(const std::string& reply)>;

    // The running Application's.
    static PurchasesOut& Get();

    PurchasesOut() = default;
    ~PurchasesOut() override;
    PurchasesOut(const PurchasesOut&) = delete;
    PurchasesOut& operator=(const PurchasesOut&) = delete;

    // A purchase of the template ids on the presence link, answered by NEC::BuyItemRsp with the id;
    // the note tells it done.
    void AddOnLink(int32_t seqId, std::vector<int32_t> templateIds, std::string note, UseItemLogic* owner);
    // A purchase uploaded to the web: the listener to hand to the upload. It passes the upload's
    // results to `forward` while the owner lives, otherwise a reply goes to `orphanReply` and a
    // failure is told; the file goes once the upload has ended without its owner.
    UploadCallbackListener* AddOnWeb(int32_t seqId, std::vector<int32_t> templateIds, UseItemLogic* owner,
                                     UploadCallbackListener* forward, OrphanReply orphanReply,
                                     std::string file);
    // True while a purchase of the template id is out.
    bool IsOut(int32_t templateId) const;
    // The logic goes: its purchases stay out and their results are told here.
    void Disown(const UseItemLogic* owner);
    size_t Count() const { return mOut.size(); }

    // NEC::BuyItemRsp and LEC::LoginStatusChange.
    void Handle(Event* event) override;

private:
    struct Purchase : UploadCallbackListener {
        void OnBeforeUpload(int32_t total) override;
        void OnUploading(int32_t bytes) override;
        void OnAfterUpload(const std::string& reply) override;
        void OnInterrupt() override;
        void OnUploadFailed(const std::string& reason) override;

        PurchasesOut* keeper = nullptr;
        int32_t seqId = 0;
        std::vector<int32_t> templateIds;
        std::string note;
        bool onWeb = false;
        UseItemLogic* owner = nullptr;
        UploadCallbackListener* forward = nullptr;
        OrphanReply orphanReply;
        std::string file;
    };

    Purchase& Add(int32_t seqId, std::vector<int32_t> templateIds, UseItemLogic* owner);
    // Takes the purchase out of the list; it is freed later, since its own callback may be running.
    void End(Purchase& purchase);
    void Listen(bool on);

    std::vector<std::unique_ptr<Purchase>> mOut;
    std::vector<std::unique_ptr<Purchase>> mEnded;
    bool mListening = false;
};

}  // namespace tavlin
