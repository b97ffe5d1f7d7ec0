#pragma once

#include "library/common/SingletonBase.h"

namespace tavlin {

// Maps points of one rectangle onto another, one axis at a time; an axis whose source span is
// empty keeps scale 1.
class PositionSwapper {
public:
    PositionSwapper() = default;
    PositionSwapper(float fromLeft, float fromTop, float fromRight, float fromBottom, float toLeft,
                    float toTop, float toRight, float toBottom);
    virtual ~PositionSwapper() = default;

    // (v - from) * scale + to, rounded half away from zero.
    int MapX(float x) const;
    int MapY(float y) const;
    float GetXScale() const { return mXScale; }
    float GetYScale() const { return mYScale; }

private:
    float mFromLeft = 0, mFromRight = 0, mToLeft = 0, mToRight = 0, mXScale = 0, mXScaleInverse = 0;
    float mFromTop = 0, mFromBottom = 0, mToTop = 0, mToBottom = 0, mYScale = 0, mYScaleInverse = 0;
};

// The movie preview's mapping: the preview rectangle onto itself.
class MoviePositionSwapper : public PositionSwapper, public SingletonBase<MoviePositionSwapper> {
public:
    MoviePositionSwapper();
};

}  // namespace tavlin
