#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "library/client/net/ItemInfo.h"
#include "library/client/net/UploadCallback.h"
#include "library/client/studio/itemuse/FaceAdjustLogic.h"
#include "library/client/studio/itemuse/UseItemLogic.h"

namespace tavlin {

class Role;

// The faces of the dress-up tab: keeps the edited figure on one of the default bodies that can wear
// a face, hands the worn face item to the face adjust logic (without one, has it show the worn face),
// saves a face (a purchase uploaded with the face picture made from the member's photo) and restores
// the default face. The face picture goes to the private temporary folder and is removed once its
// upload has ended.
class UseFaceItemLogic : public UseItemLogic, public UploadCallbackListener {
public:
    UseFaceItemLogic();
    ~UseFaceItemLogic() override;

    void Attach() override;
    void Detach() override;
    void SetSceneLogic(ComposeSceneLogic* scene) override;

    // The face category was selected; changed: the member changed the figure since the last save.
    void CheckRoleCanFace(bool changed);

    void OnBeforeUpload(int32_t) override {}
    void OnUploading(int32_t) override {}
    void OnAfterUpload(const std::string& reply) override;
    void OnInterrupt() override;
    void OnUploadFailed(const std::string& reason) override;

    // Template id → item id of the bought items: pairs only for positions present in both lists,
    // the first pair of a template id wins.
    static std::map<int32_t, int32_t> ParseBoughtItemIds(const std::string& templateIds, const std::string& itemIds);
    static void ApplyBoughtItemIds(const std::map<int32_t, int32_t>& ids, Role& role);
    // The face texture record of an upload reply's fields; false when the reply names none.
    static bool MakeFaceTextureItem(const std::string& path, int32_t templateId, int32_t itemId, ItemInfo& out);
    bool IsSameBodyCardAsDesktop();

    FaceAdjustLogic& GetFaceAdjustLogic() { return *mFaceAdjustLogic; }
    const ItemInfo* GetDefaultBodycard() const { return mDefaultBodycard.get(); }
    int32_t GetBuildSeqId() const { return mBuildSeqId; }
    // The studio window was disabled until the rebuilt figure loads.
    bool IsStudioDisabled() const { return mStudioDisabled; }
    // The face picture of the upload under way; empty without one.
    const std::string& GetFacePicture() const { return mFacePicture; }

protected:
    // A body card other than the desktop figure's is a change of its own.
    void MarkChanged() override;

private:
    void OnUISaveCast();
    // Keeps the name of the face a photo goes on (the one with a face mask) from the face page.
    void OnFaceList(Event* event);
    void OnBuyFaceReq();
    void OnUIRestoreCast();
    void AddDefaultHeadItem();
    void OnSpriteLoaded(Event* event);
    void OnNetDefaultBody(Event* event);
    void OnNetRestoreFace(Event* event);
    void EndUpload();
    void EnableStudio(bool enable);

    std::unique_ptr<FaceAdjustLogic> mFaceAdjustLogic;
    std::unique_ptr<ItemInfo> mDefaultBodycard;
    int32_t mBuildSeqId = 0;
    int32_t mUploadSeqId = 0;
    bool mStudioDisabled = false;
    std::string mFacePicture;
    // The face record a confirmation shows.
    ItemInfo mShownFace;
    std::string mPhotoFaceName;
};

}  // namespace tavlin
