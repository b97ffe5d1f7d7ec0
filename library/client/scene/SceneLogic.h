#pragma once

#include <cstdint>
#include <functional>
#include <list>
#include <string>
#include <vector>

#include "library/client/scene/ISpriteListener.h"
#include "platform/dx/Matrix.h"

namespace tavlin {

class FigureResources;
class ItemInfo;
class ItemInfos;
class Role;
class RoleSprite;
class Scene;
class SceneSprite;
class TextSprite;
struct RoleInfo;

// Owns one scene with figures and its scene sprite, and forwards every change a feature makes to a
// figure or the scene under a request id: channel 2 event 38 announces the request, 39 reports that
// the sprite it went to has loaded, 40 that it failed. Each request is kept with its sprite until
// that sprite ends a load, so requests never overtake each other. Main thread only.
class SceneLogic : public ISpriteListener {
public:
    // The name of the signed-in user's own desktop figure, registered by the desktop figures.
    using SelfRoleNameSource = std::function<std::string()>;
    static void SetSelfRoleNameSource(SelfRoleNameSource source);

    SceneLogic();
    ~SceneLogic() override;

    void OnSpriteNotify(Sprite* sprite, int32_t code, void* argument) override;
    virtual void ClearScene();
    virtual void OnSpriteLoaded(Sprite* sprite) { SendLoadedEvent(sprite); }
    virtual void CreateLoadingSprite(SceneSprite*) {}

    // ---- scene building ----
    static Scene* NewScene(const RoleInfo& info, const std::vector<ItemInfo>& items, int32_t sceneId);
    static Scene* NewScene(const RoleInfo& info, int32_t sceneId);
    static Scene* NewScene(const Role& role, int32_t sceneId);
    SceneSprite* NewSprite(Scene* scene);
    void AttachSprite(SceneSprite* sprite);
    void BuildScene(const RoleInfo& info);
    void BuildScene(const Role& role, int32_t seqId);
    void BuildSelfScene(const ItemInfos& items, int32_t seqId);
    void ReplaceRole(const ItemInfos& items, int32_t seqId);
    void ReplaceRole(const std::vector<ItemInfo>& items, int32_t seqId);
    void RebuildSprites();
    SceneSprite* GetSprite() const { return mSceneSprite; }
    Scene* GetScene() const { return mScene; }
    bool IsLoading() const { return !mPending.empty(); }
    void RefreshSceneSprite();
    // Where the figures of scenes built from now on load from; null for the process's resource manager.
    void SetFigureResources(FigureResources* resources) { mFigureResources = resources; }

    // ---- figure changes (role: the role sprite's name) ----
    void ToggleAspect(const ItemInfo& item, const std::vector<ItemInfo>* suitParts, const std::string& role,
                      int32_t seqId);
    void ToggleAspect(const ItemInfo& item, const std::string& role, int32_t seqId);
    void PutonAspect(const ItemInfo& item, const std::string& role, int32_t seqId);
    void TakeoffAspect(const ItemInfo& item, const std::string& role, int32_t seqId);
    void ChangePart(const ItemInfo& item, const std::string& role, int32_t seqId);
    void WearItems(const ItemInfo& item, const std::vector<ItemInfo>& items, const std::string& role, int32_t seqId);
    void AddAnimation(const ItemInfo& item, const std::string& role, int32_t seqId);
    void SetFaceTexture(const std::string& path, const std::string& role, int32_t seqId);
    void ChangeFace(const ItemInfo& face, const std::string& role, int32_t seqId);
    // An INVALID_SEQ_ID request is neither announced nor tracked.
    void LoadInteract(const ItemInfo& item, const std::string& role, int32_t seqId);
    // No request; a missing figure still sends 40 (with id 0).
    void RemoveInteract(const ItemInfo& item, const std::string& role);
    void SetRoleFaceTexture(const dx::D3DXMATRIX* transform, const std::string& role);
    // The path stays unchanged without the figure.
    void GetRoleFaceTexture(const std::string& role, std::string& path) const;
    void AddRoleAnimation(const ItemInfo& item, const std::string& role);
    void DelRoleAnimation(const ItemInfo& item, const std::string& role);
    void DelRoleAnimationById(int32_t templateId, const std::string& role);
    void DelRoleAnimationByName(const std::string& name, const std::string& role);

    // ---- the scene's animation list ----
    void AddSequence(int32_t insertIndex, const ItemInfo& item, const std::string& role, int32_t seqId);
    void AddInterActSequence(int32_t insertIndex, const ItemInfo& item, const std::string& role, int32_t seqId);
    void RemoveSequenceAt(int32_t index, const std::string& role, int32_t seqId);
    void RemoveSequence(const std::string& name, const std::string& role, int32_t seqId);
    void ClearAnimations();
    void SetSubtitle(int32_t index, const std::string& text);
    std::vector<std::string> GetSequence() const;
    std::vector<std::string> GetSubtitles() const;
    void MoveSequence(int32_t from, int32_t to);

    // ---- background and picture animations ----
    void UseBg(const ItemInfo& item, int32_t seqId);
    void ClearBg(int32_t seqId);
    void UseEffect(const ItemInfo& item, int32_t seqId);
    void UseMass(const ItemInfo& item, int32_t seqId);
    void ClearEffect(int32_t seqId);
    void ClearMass(int32_t seqId);

protected:
    void SendLoadingEvent(int32_t seqId);
    // Completes every request pending on the sprite, in request order (39 with id 0 when none).
    void SendLoadedEvent(Sprite* sprite);
    void SendLoadFailedEvent(int32_t seqId);

    Scene* mScene = nullptr;
    SceneSprite* mSceneSprite = nullptr;
    TextSprite* mLoadingSprite = nullptr;
    bool mSequence = false;
    int32_t mInsertIndex = -1;

private:
    struct PendingRequest {
        int32_t seqId;
        Sprite* sprite;
    };

    // Announces the request; the operation runs on the target and waits for its load end, or the
    // request fails at once without a target.
    template <class Target, class Run>
    void Request(int32_t seqId, Target* target, Run run);
    // A request that loads nothing: announced and answered at once (failed without a target).
    template <class Target, class Clear>
    void ClearNow(int32_t seqId, Target* target, Clear clear);
    void SendSpriteLoaded(int32_t seqId, Sprite* sprite);
    // The ids pending on the sprite, in request order, which are no longer pending.
    std::vector<int32_t> TakePending(Sprite* sprite);
    // Answers at once when the name is still in the list, else the figure drops the animation.
    void DropAnimationIfUnused(RoleSprite& sprite, const std::string& name);
    RoleSprite* FindRoleSprite(const std::string& role) const;
    void AddSequenceName(const std::string& name);
    // The list entry of AddSequence and AddInterActSequence; runs the figure's load after it.
    template <class Load>
    void AddSequenceEntry(int32_t insertIndex, const ItemInfo& item, const std::string& role, int32_t seqId, Load load);
    // Ends every request pending on the sprite with 40.
    void FailPending(Sprite* sprite);
    // Requests on sprites about to be deleted fail.
    void FailAllPending();
    void StartOrStopParticles(Sprite* sprite, void* argument, bool start);
    void DeleteScene();

    std::list<PendingRequest> mPending;
    FigureResources* mFigureResources = nullptr;
};

}  // namespace tavlin
