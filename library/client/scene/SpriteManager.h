#pragma once

#include <cstdint>
#include <list>
#include <vector>

#include "library/client/render/IRenderable.h"
#include "library/client/scene/RenderStrategies.h"
#include "library/common/UpdateTask.h"
#include "platform/win/Types.h"

namespace tavlin {

class InputManager;
class RenderWrapper;
class SceneSprite;
class Sprite;

// Told of every mouse message the sprite manager handles, with the top sprite it went to (or null).
class ISpriteManagerListener {
public:
    virtual ~ISpriteManagerListener() = default;
    virtual void OnSpriteEvent(Sprite* sprite, int32_t code) = 0;
};

// Holds the top sprites (scene sprites), updates and draws them once per tick, and turns the mouse
// messages of their windows into sprite notices. Main thread only.
class SpriteManager : public IUpdatable, public IRenderable {
public:
    explicit SpriteManager(InputManager* inputManager);
    ~SpriteManager() override;

    void Update(uint32_t time, uint32_t frames) override;
    void Render(uint32_t time, uint32_t frames) override;
    // The next frame while input waits or a sprite is dragged; else the soonest change of the top
    // scenes (SceneSprite::FramesUntilChange; a hidden scene catches up on the time at its next update).
    uint32_t FramesUntilChange() override;
    void Update(uint32_t elapsed);
    void Render();

    bool AddChildSprite(Sprite* parent, Sprite* child);
    void RemoveChildSprite(Sprite* parent, Sprite* child);
    RenderWrapper* GetSpriteRenderWrapper(Sprite* sprite);

    void SetCapture(win::HWND window);
    void ReleaseCapture();
    void AttachListener(ISpriteManagerListener* listener);
    void DetachListener(ISpriteManagerListener* listener);
    // Deletes every top sprite; the exit step, before the manager goes.
    void DeleteAllSprites();
    // Drag mode while a sprite is set: it sits centred on the cursor with the capture held, and
    // mouse messages go to the top sprite under the cursor and to it. Null ends the mode.
    void SetDragSprite(SceneSprite* sprite);
    // Drops every reference the manager keeps to the sprite.
    void ForgetSprite(Sprite* sprite);

    const std::list<SceneSprite*>& GetTopSprites() const { return mTopSprites; }
    Sprite* GetHover() const { return mHover; }
    Sprite* GetLeftPressed() const { return mLeftPressed; }
    SceneSprite* GetDragSprite() const { return mDragSprite; }
    bool IsCaptured() const { return mCaptured; }

    // Shared by every sprite of a kind.
    Render2dStrategy mRender2dStrategy;
    Render3dStrategy mRender3dStrategy;
    RenderTextStrategy mRenderTextStrategy;
    RenderParticleStrategy mRenderParticleStrategy;

private:
    void Dispatch(const win::MSG& message);
    void HandleMouseMessage(const win::MSG& message);
    void OnMouseLeave();
    void OnMouseHover(win::HWND window);
    void SetDragOffset(float x, float y, SceneSprite* sprite);
    SceneSprite* FindByWindow(win::HWND window) const;
    // The first top sprite other than the drag sprite whose target covers the screen point.
    SceneSprite* HitTest(int32_t x, int32_t y) const;
    static void CenterOnCursor(int32_t x, int32_t y, SceneSprite* sprite);
    void EraseTop(Sprite* sprite);
    void TrackMouse(win::HWND window, uint32_t flags);

    InputManager* mInputManager;
    uint32_t mLastTime;
    std::list<SceneSprite*> mTopSprites;
    Sprite* mLeftPressed = nullptr;
    Sprite* mRightPressed = nullptr;
    Sprite* mHover = nullptr;
    SceneSprite* mDragSprite = nullptr;
    float mDragOffsetX = 0;
    float mDragOffsetY = 0;
    bool mTracking = false;
    bool mCaptured = false;
    std::vector<ISpriteManagerListener*> mListeners;
};

// The render target of the sprite's tree through the process's manager; logged when there is none.
RenderWrapper* FindRenderWrapper(Sprite* sprite);

}  // namespace tavlin
