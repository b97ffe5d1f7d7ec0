#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "library/client/net/ItemInfo.h"
#include "library/client/scene/FilmClip.h"
#include "library/client/scene/ISpriteListener.h"
#include "library/common/IEventHandler.h"

namespace tavlin {

class PicAnimSprite;
class RoleSprite;
class SceneLogic;
class Sprite;

// A clip that puts an item on a desktop figure, found by user id, through the figure's scene logic
// under a request id, and has loaded when the scene logic reports the load of its target sprite
// (channel 2 event 39). A load the scene logic reports failed (40) ends the clip.
class AnimationClip : public FilmClip, public IEventHandler {
public:
    AnimationClip(int32_t id, FilmClipMediator* mediator, int32_t userId, int32_t templateId);
    ~AnimationClip() override;

    bool IsEnd() const override { return mEnded; }
    void Handle(Event* event) override;

protected:
    void DoLoad() override;
    void DoStart() override;
    void DoStop() override { OnEnd(); }
    void DoUpdate(uint32_t) override {}

    virtual void AddItem(const ItemInfo& item, int32_t seqId) = 0;
    virtual Sprite* GetTargetSprite() = 0;
    virtual void PlayItem(const ItemInfo& item) = 0;

    // The figure's scene logic, or null.
    SceneLogic* GetSceneLogic() const;
    // The item, looked up in the item map once it is there.
    const ItemInfo* GetItem();

    int32_t mUserId;
    int32_t mTemplateId;
    int32_t mSeqId;
    std::optional<ItemInfo> mItem;
};

// A picture animation beside the figure: kind 0 the scene's "_Mass" picture, 1 its "_Effect" one.
// Ended by itself the picture stays; stopped from outside the picture is released.
class Animation2dClip : public AnimationClip, public ISpriteListener {
public:
    Animation2dClip(int32_t id, FilmClipMediator* mediator, int32_t userId, int32_t pictureKind, int32_t templateId);
    ~Animation2dClip() override;

    void OnSpriteNotify(Sprite* sprite, int32_t code, void* argument) override;

protected:
    void AddItem(const ItemInfo& item, int32_t seqId) override;
    Sprite* GetTargetSprite() override;
    void PlayItem(const ItemInfo& item) override;
    void DoStop() override;
    void OnEnd() override;

private:
    PicAnimSprite* GetPicture() const;

    int32_t mPictureKind;
    bool mEndedBySprite = false;
};

// An animation or interactive prop on the figure's first role; ends when the figure reports the
// end of this item's animation.
class Animation3dClip : public AnimationClip, public ISpriteListener {
public:
    Animation3dClip(int32_t id, FilmClipMediator* mediator, int32_t userId, int32_t templateId, int32_t blendTime,
                    bool interrupt);

    void OnSpriteNotify(Sprite* sprite, int32_t code, void* argument) override;

    int32_t GetBlendTime() const { return mBlendTime; }

protected:
    void AddItem(const ItemInfo& item, int32_t seqId) override;
    Sprite* GetTargetSprite() override;
    void PlayItem(const ItemInfo& item) override;
    void OnEnd() override;

private:
    RoleSprite* GetRoleSprite() const;
    // The name of the figure's first role; empty without one.
    std::string GetRoleName() const;
    void DelItem(const ItemInfo& item);

    int32_t mBlendTime;
    bool mInterrupt;
};

}  // namespace tavlin
