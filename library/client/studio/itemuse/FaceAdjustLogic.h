#pragma once

#include <cstdint>
#include <string>

#include "library/client/net/ItemInfo.h"
#include "library/client/studio/itemuse/ItemLogicBase.h"

namespace tavlin {

class ComposeSceneLogic;
class Event;
class ImageAdjustWnd;
class Role;

// The face swap from a photo: turns the face adjust panel's requests (choose a photo, move it, set
// its scale, reset) into the texture transform of the edited figure's face, puts a chosen face item
// on the figure with its part items, loads its mask into the photo window, and writes the face
// picture for the purchase upload. Owned by the face item logic, which attaches it and gives it the
// compose scene. The chosen photo is copied under "res/local/photo/" of the program folder and worn
// from there, so the loaders keep taking resource names only; the copy goes with the next photo and
// with the logic. Main thread only.
class FaceAdjustLogic : public ItemLogicBase {
public:
    FaceAdjustLogic();
    ~FaceAdjustLogic() override;

    // Channels 5, 2 and 1; the photo is forgotten.
    virtual void Attach();
    virtual void Detach();
    void SetSceneLogic(ComposeSceneLogic* scene) { mComposeSceneLogic = scene; }

    // The face picture as JPEG; false (logged) without a picture or when it cannot be written.
    bool SaveFaceImage(const std::string& path);
    // No photo chosen, and the window's offset and scale at the figure's own texture defaults.
    bool IsFaceUnchanged();
    void ResetPhotoState();
    // The face the figure wears now, in the window as a default head's first load: for a figure
    // without a face item to put on. A figure without any face leaves the window as it is.
    void ShowWornFace();

    bool IsPhotoLoaded() const { return mLoadedPhoto; }
    bool IsDefaultHead() const { return mIsDefaultHead; }
    int32_t GetLoadSeqId() const { return mLoadSeqId; }
    const ItemInfo& GetFaceItem() const { return mFaceItem; }
    // The photo window, looked up through the face adjust panel on first use; null without it.
    ImageAdjustWnd* GetImageAdjustWnd();

private:
    void FaceTransfrom();
    void OnUIAddFaceItem(Event* event);
    void OnNetItemInfoList(Event* event);
    void RefreshFaceImage();
    // The file of the figure's face texture; empty without a figure or a face.
    std::string WornFacePath() const;
    void OnUILoadedFaceImage(Event* event);
    void OnUISelectUserPhoto(Event* event);
    void OnUIOffsetFace(Event* event);
    void OnUISetScaleFace(Event* event);
    void OnUIResetOffsetFace();
    void OnUIResetAllFace();
    void Redraw();
    Role* GetRole() const;
    // Copies the member's photo under the program folder, where the figure's loaders read resource
    // names; the name of the copy, or empty when the file is no usable picture.
    std::string CopyUserPhoto(const std::string& path);
    void RemovePhotoCopy();

    ImageAdjustWnd* mImageAdjustWnd = nullptr;
    ComposeSceneLogic* mComposeSceneLogic = nullptr;
    int32_t mLoadSeqId = 0;
    bool mLoadedPhoto = false;
    bool mIsDefaultHead = false;
    ItemInfo mFaceItem;
    std::string mPhotoCopy;  // the resource name of the photo's copy, or empty
};

}  // namespace tavlin
