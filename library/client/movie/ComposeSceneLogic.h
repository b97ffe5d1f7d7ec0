#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "library/client/render/DxReset.h"
#include "library/client/scene/WndSceneLogic.h"
#include "library/common/IEventHandler.h"
#include "library/common/UsingType.h"
#include "platform/gdi/Bitmap.h"
#include "platform/gdi/Image.h"
#include "platform/win/Types.h"

namespace tavlin {

class AnimationSequence;
class BitmapWrapper;
class ItemInfo;
class ItemInfos;
class MovieTransfer;
class OutputMovieWrapper;
class RenderWrapper;
class RoleSprite;
class SubtittleSprite;
class TextSprite;
class TextureSprite;
class ViewerBase;
class WindowWrapper;

// One entry of the timing list of a scene's animation sequence (all times in ms).
struct PlayAnimationQueueInf {
    int32_t index = 0;
    std::string name;
    int32_t startTime = 0;
    int32_t length = 0;
    int32_t blendTime = 0;
};

// The scene behind the studio's preview window in the movie and expression editors and the dress-up
// tab: one figure with a background and an animation sequence. It turns and dresses the figure,
// answers questions about the movie, plays the sequence (or a queue of its own) with the subtitle in
// step, and draws the scene where the output status says:
//   0 nowhere, 1 the preview window, 2 the upload snapshot, 3 the movie export, 4 the GIF export,
//   5 the small snapshot (6, for Render only: keep the current status).
// The render targets and cameras are owned here and lent to the scene sprite. Every output needs
// the preview window to measure: without it every status draws nowhere. Main thread only.
class ComposeSceneLogic : public WndSceneLogic, public IEventHandler, public DxResetBase {
public:
    ComposeSceneLogic();
    ~ComposeSceneLogic() override;

    void OnSpriteNotify(Sprite* sprite, int32_t code, void* argument) override;
    void Handle(Event* event) override;
    bool AfterReset() override;
    bool BeforeReset() override { return true; }

    // ---- the figure ----
    RoleSprite* GetRoleSprite();
    SubtittleSprite* GetSubtitleSprite();
    void AttachRoleSprite();
    void DetachRoleSprite();
    void AddAspect(const ItemInfo* item);
    void ToggleAspectAsUserAction(const ItemInfo& item, const std::vector<ItemInfo>* suitParts,
                                  const std::string& role, int32_t seqId);
    void ResetRoleAnimation();
    void Yaw(float amount);

    // ---- playback ----
    void Update(int32_t elapsed, bool render);
    void SetPlayRange(int32_t startIndex, int32_t playCount, const std::vector<std::string>* names);
    bool HasAnimation() const;
    bool PlayAnimation();
    void Play();
    void Stop();
    void UpdateAnimationText();
    void SetSubtitle(bool show);
    int32_t GetAnimationLength(int32_t index);
    bool GetPlayAnimtionQueueInf(std::vector<PlayAnimationQueueInf>* list, int32_t* total);
    int32_t GetStartTime(int32_t* total);

    // ---- output ----
    void InitOutputSize();
    void SetOutputStatus(int32_t status);
    RenderWrapper* GetRenderWrapper(int32_t status);
    ViewerBase* GetViewer(int32_t status);
    UsingType::Enum GetUsingType() const;
    void Render(int32_t status);
    // The image belongs to the bitmap target; null when nothing could be drawn.
    virtual gdi::Image* GetSnapShot(int32_t status);
    // The clear colour of the preview and of the snapshots (from the skin).
    static uint32_t PreviewColor();
    gdi::Image* GetUploadSnapShot() { return GetSnapShot(2); }
    gdi::Image* GetSmallSnapShot() { return GetSnapShot(5); }
    // The figure at a random moment of the sequence's first animation; null without one.
    gdi::BitmapPtr GetMoiveRandomSnapShot();
    void ShowLogo(bool show, bool small);
    void ReleaseOutputWrappers();

    // Written by the movie controller before an export; not owned.
    MovieTransfer* mMovieTransfer = nullptr;
    int32_t mStartIndex = 0;

    int32_t GetCurrentIndex() const { return mCurrentIndex; }
    int32_t GetPlayCount() const { return mPlayCount; }
    int32_t GetOutputStatus() const { return mOutputStatus; }
    win::SIZE GetOutputSize() const { return mOutputSize; }
    win::SIZE GetGifOutputSize() const { return mGifOutputSize; }
    WindowWrapper* GetPreviewTarget() const { return mWindowWrapper.get(); }
    OutputMovieWrapper* GetMovieTarget() const { return mMovieWrapper.get(); }
    OutputMovieWrapper* GetGifTarget() const { return mGifWrapper.get(); }
    BitmapWrapper* GetBitmapTarget() const { return mBitmapWrapper.get(); }
    TextureSprite* GetWatermark() const { return mWatermark; }
    TextSprite* GetMiniLogo() const { return mMiniLogo; }

private:
    // Attached to the logos only: tells whether one is still alive (the tree deletes them with a
    // scene sprite that goes first).
    class LogoWatch : public ISpriteListener {
    public:
        void OnSpriteNotify(Sprite*, int32_t, void*) override {}
    };

    void OnUIPreviewWndCreated(Event* event);
    void OnUIAddBgItem(const ItemInfo* item);
    void OnTryBodycardContent(const ItemInfos* items, const int32_t* bodyCardId);
    void OnGetPreviewRoleName(std::string* name);
    void OnGetPreviewRoleBodyType(int32_t* bodyType);
    void OnGetMovieAnimationIds(std::vector<int32_t>* ids);
    void OnGetMovieAspectIds(std::vector<int32_t>* ids);
    void OnGetMovieRoleBodyCardId(int32_t* bodyId);
    void OnGetMovieBackgroundId(int32_t* bgId);
    void OnGetMakeAnimationName(const int32_t* index, std::string* ret);
    AnimationSequence* GetSceneSequence() const;
    void DeleteLogos(bool watermark, bool miniLogo);

    std::unique_ptr<WindowWrapper> mWindowWrapper;
    std::unique_ptr<OutputMovieWrapper> mMovieWrapper;
    std::unique_ptr<OutputMovieWrapper> mGifWrapper;
    std::unique_ptr<BitmapWrapper> mBitmapWrapper;
    std::array<std::unique_ptr<ViewerBase>, 6> mViewers;
    TextureSprite* mWatermark = nullptr;
    TextSprite* mMiniLogo = nullptr;
    LogoWatch mLogoWatch;
    win::SIZE mOutputSize{0, 0};
    win::RECT mOutputRect{0, 0, 0, 0};
    win::SIZE mGifOutputSize{0, 0};
    int32_t mCurrentIndex = 0;
    int32_t mPlayCount = -1;
    std::unique_ptr<AnimationSequence> mPlayQueue;
    AnimationSequence* mAnimationSequence = nullptr;
    int32_t mOutputStatus = 1;
    bool mMissingWindowLogged = false;
};

}  // namespace tavlin
