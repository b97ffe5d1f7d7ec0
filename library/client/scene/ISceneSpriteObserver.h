#pragma once

#include "platform/dx/Vector.h"

namespace tavlin {

class ISceneSpriteObserver;

// What an observer reaches of the scene sprite it follows.
class ObservedSceneSprite {
public:
    // The point over the place the figure stands on (screen coordinates).
    virtual void GetPopPoint(dx::D3DXVECTOR2& point) = 0;
    // The pop point moved sideways with the figure's head: a walk takes the head away from the place
    // the figure stands on, where the pop point stays. Tags, bubbles and notices stand by it.
    virtual void GetHeadPopPoint(dx::D3DXVECTOR2& point) = 0;
    virtual void DetachObserver(ISceneSpriteObserver* observer) = 0;

protected:
    ~ObservedSceneSprite() = default;
};

// Follows a scene sprite's head point and visibility; detaches itself when destroyed.
class ISceneSpriteObserver {
public:
    ISceneSpriteObserver() = default;
    ISceneSpriteObserver(const ISceneSpriteObserver&) = delete;
    ISceneSpriteObserver& operator=(const ISceneSpriteObserver&) = delete;
    virtual ~ISceneSpriteObserver() {
        if (mObserved) mObserved->DetachObserver(this);
    }
    virtual void OnSceneSpriteMove(const dx::D3DXVECTOR2& headPoint, const dx::D3DXVECTOR2& move) = 0;
    virtual void OnSceneSpriteShow(bool shown) = 0;

    ObservedSceneSprite* mObserved = nullptr;
};

}  // namespace tavlin
