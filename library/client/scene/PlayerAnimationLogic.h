#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "library/client/scene/SceneSprite.h"
#include "library/common/IEventHandler.h"

namespace tavlin {

class BubbleFrameWnd;
class FilmController;

// The play requests of one desktop figure: the desktop figures fill a request (after Reset), and
// StartController builds its film (an idle film for an animation item, a prop film for an
// interactive prop), starts it and shows the request's behaviour text in a speech bubble over the
// figure. A forced request keeps unforced ones out until its film ends (channel 2 event 188).
class PlayerAnimationLogic : public IEventHandler, public ISceneSpriteObserver {
public:
    PlayerAnimationLogic();
    ~PlayerAnimationLogic() override;

    // Whether a request may replace the current one: not while a forced one plays, unless forced.
    bool CanPlay(bool forced) const;
    void StartController();
    // Stops the film, lets unforced requests in again, gives the bubble back and clears the request.
    void Stop();
    void Reset();
    void PlayBehaveText();
    int32_t GetAnmationId() const { return mAnimationId; }
    // 0 when the same animation is replayed with mNoBlendOnRepeat, else "BLEND_DURATION".
    int32_t GetBlendTime() const;
    // The film of the request, not started; null for a missing item or another item type.
    std::unique_ptr<FilmController> BuildController() const;

    void Handle(Event* event) override;
    void OnSceneSpriteMove(const dx::D3DXVECTOR2& headPoint, const dx::D3DXVECTOR2& move) override;
    void OnSceneSpriteShow(bool shown) override;

    FilmController* GetController() const { return mController.get(); }
    BubbleFrameWnd* GetBehaveWnd() const { return mBehaveWnd; }

    // The request, filled by the desktop figures.
    int32_t mRequestId = 0;
    int32_t mUserId = 0;
    int32_t mAnimationId = 0;
    int32_t mMassId = 0;
    int32_t mEffectId = 0;
    int32_t mSoundId = 0;
    int32_t mLastAnimationId = 0;
    int32_t mFinalAnimationId = 0;
    std::string mBehaveText;
    bool mForced = false;
    bool mNoBlendOnRepeat = false;

private:
    // Gives the bubble back to its pool and stops following the figure.
    void RecycleBehaveWnd();
    std::unique_ptr<FilmController> BuildIdleFilm() const;
    std::unique_ptr<FilmController> BuildPropFilm() const;

    std::unique_ptr<FilmController> mController;
    BubbleFrameWnd* mBehaveWnd = nullptr;
};

}  // namespace tavlin
