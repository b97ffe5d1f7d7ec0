#pragma once

#include <memory>
#include <string>

#include "library/client/resource/AnimationPlayer.h"
#include "library/client/scene/PictureAniParam.h"
#include "library/client/scene/Sprite2d.h"

namespace tavlin {

class CheckBoundPred;
class ItemInfo;

// Plays a frame animation from a strip picture, with the item's parameter text.
class PicAnimSprite : public ResourceSprite2d, public AnimationPlayerListener {
public:
    explicit PicAnimSprite(Sprite* parent) : ResourceSprite2d(parent) {}
    ~PicAnimSprite() override;

    // Takes the parameter text and loads the item's picture.
    void SetItem(const ItemInfo* item);
    void Play();
    void Stop();
    // Drops the picture, then stops.
    void StopAndRelease();
    void DoUpdate(uint32_t elapsed) override;
    // Still only without a picture: one plays its frames.
    bool AppendLook(std::string&) override { return !mModel; }
    void VisitBound(CheckBoundPred& visitor) const;

    void OnResourceLoaded(ResourceNode* node) override;
    void Notify(void*) override {}
    void OnAnimationEvent(int32_t code, const std::string& name) override;

    // What the end of the animation does with the picture.
    enum EndMode : int32_t { ShowFirst = 0, ShowLast = 1, Drop = 2 };

    d3d::RECT mBound{};
    int32_t mEndMode = Drop;
    PictureAniParam mParams{""};

protected:
    void OnModelLoaded(ResourceNode* node);

private:
    std::unique_ptr<AnimationObject> BuildAnimation();
    void OnAnimationEnd();

    std::unique_ptr<AnimationPlayer> mPlayer;
};

// The animation shown centred in the target while a figure loads.
class LoadingSprite : public PicAnimSprite {
public:
    static constexpr const char* kPicture = "res/local/loading.dds";

    explicit LoadingSprite(Sprite* parent);

    void DoBeforeRender() override;
    void OnResourceLoaded(ResourceNode* node) override;
    void Notify(void* data) override;
    bool AfterReset() override;
    // Takes part in update and drawing only while active, without joining or leaving the tree.
    void SetActive(bool active) { mAttached = active; }

    // The rectangle centred in the target, then converted for the pass.
    void CenterRect(d3d::RECT& rect);
    void TranslateRect(d3d::RECT& rect);

private:
    void Load();
};

}  // namespace tavlin
