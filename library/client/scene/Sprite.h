#pragma once

#include <cstdint>
#include <list>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "library/common/LookBytes.h"

namespace tavlin {

class ISpriteListener;
class RenderItem;
class RenderStrategy;
class SpriteManager;
struct RenderHelper;

// A node of the drawn tree: owned children, an optional render item, a strategy that draws it, a
// per-frame update and listeners told of mouse, animation and loading events. Main thread only.
class Sprite {
public:
    explicit Sprite(Sprite* parent);
    Sprite(const Sprite&) = delete;
    Sprite& operator=(const Sprite&) = delete;
    virtual ~Sprite();

    virtual void Attach();
    virtual void Detach();
    virtual void SetName(const std::string& name) { mName = name; }
    virtual std::string GetStateText() { return {}; }
    virtual RenderItem* CreateRenderItem() { return nullptr; }
    virtual void DoMultiSampleRender();
    virtual void DoNormalSampleRender();
    virtual void DoPresent() {}
    virtual void DoBeforeRender() {}
    virtual bool CanRender();
    virtual bool IsActive(uint32_t elapsed);
    virtual void BeforeUpdate(uint32_t) {}
    virtual void DoUpdate(uint32_t) {}
    virtual void UpdateChildren(uint32_t elapsed);
    virtual RenderStrategy* GetRenderStrategy() { return nullptr; }
    // Appends what the sprite's own picture depends on; false when it cannot tell, so that its
    // scene is drawn every frame.
    virtual bool AppendLook(std::string&) { return false; }
    // As AppendLook, but naming only what another sprite drawn alike would name too (no addresses of
    // its own), so that sprites of one look share their frames; false when it cannot tell.
    virtual bool AppendSharedLook(std::string&) { return false; }

    // Tree edits behind Attach and Detach; only the sprite manager calls them.
    void AddChild(Sprite* child) { mChildren.push_back(child); }
    void RemoveChild(Sprite* child) { mChildren.remove(child); }
    Sprite* FindChild(const std::string& name) const;
    Sprite* GetRoot();
    // Descending depth, stable, recursively.
    void SortChildren();

    void SetRenderContext(RenderHelper* context);
    void MultiSampleRender(RenderItem* item);
    void MultiSampleToNormalSample(RenderItem* item);
    void NormalSampleRender(RenderItem* item);
    void Present(RenderItem* item);
    void Update(uint32_t elapsed);
    // The looks of the attached tree from this sprite down (a detached one draws nothing); false
    // when one of them cannot tell.
    bool AppendTreeLook(std::string& look);
    // The same with the shared looks.
    bool AppendSharedTreeLook(std::string& look);

    void AttachListener(ISpriteListener* listener);
    void DetachListener(ISpriteListener* listener);
    // Tells every listener; a listener may delete the sprite, and the walk then stops. False when the
    // sprite is gone on return: the caller must not touch it any more.
    bool NotifyListener(int32_t code, void* argument);
    void PurgeListeners();

    const std::string& GetName() const { return mName; }
    Sprite* GetParent() const { return mParent; }
    const std::list<Sprite*>& GetChildren() const { return mChildren; }
    bool IsAttached() const { return mAttached; }
    RenderItem* GetRenderItem() const { return mRenderItem; }

    int32_t mId = 0;
    bool mHidden = false;
    float mZorder = 0.999f;
    bool mNormalSample = false;

protected:
    std::string mName;
    std::list<Sprite*> mChildren;
    Sprite* mParent;
    bool mAttached = false;
    SpriteManager* mSpriteManager;
    RenderItem* mRenderItem = nullptr;

    // Expires when the sprite is deleted: a method that calls out checks it before going on.
    std::weak_ptr<char> LifeToken() const { return mAlive; }

    // The pass and the class for the profiler; empty while it is off.
    std::string ProfileName(const char* pass) const;

private:
    // The item a pass draws into: the sprite's own, else the one passed down.
    RenderItem* CurrentItem(RenderItem* item) const { return mRenderItem ? mRenderItem : item; }

    std::vector<ISpriteListener*> mListeners;
    std::vector<ISpriteListener*> mPendingListeners;
    std::map<ISpriteListener*, std::string> mListenerNames;
    bool mListenersDirty = false;
    int32_t mNotifyDepth = 0;
    std::shared_ptr<char> mAlive = std::make_shared<char>();  // dies with the sprite
};

}  // namespace tavlin
