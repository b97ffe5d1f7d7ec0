/*
 * Maps each axis linearly from a source span to a target span. The constructor fixes the scales
 * once, and MapX and MapY then only shift, scale and round with them.
 */
#include "library/common/PositionSwapper.h"

#include <cmath>

#include "library/common/ClientOptions.h"

namespace tavlin {
namespace {

// An empty source span maps by offset alone, never to an infinite or undefined scale.
float ScaleOf(float toStart, float toEnd, float fromStart, float fromEnd) {
    // With a source of 0..200 and a target of 0..100 the scale is 0.5, so 31 maps to 15.5 and
    // rounds to 16.
    return fromEnd == fromStart ? 1.0f : (toEnd - toStart) / (fromEnd - fromStart);
}

}  // namespace

// Members initialize in the order of their declaration, so each scale must stay declared ahead of
// its inverse, which is computed from it.
PositionSwapper::PositionSwapper(float fromLeft, float fromTop, float fromRight, float fromBottom,
                                 float toLeft, float toTop, float toRight, float toBottom)
    : mFromLeft(fromLeft),
      mFromRight(fromRight),
      mToLeft(toLeft),
      mToRight(toRight),
      mXScale(ScaleOf(toLeft, toRight, fromLeft, fromRight)),
      mXScaleInverse(1.0f / mXScale),
      mFromTop(fromTop),
      mFromBottom(fromBottom),
      mToTop(toTop),
      mToBottom(toBottom),
      mYScale(ScaleOf(toTop, toBottom, fromTop, fromBottom)),
      mYScaleInverse(1.0f / mYScale) {}

int PositionSwapper::MapX(float x) const {
    return static_cast<int>(std::lround((x - mFromLeft) * mXScale + mToLeft));
}
int PositionSwapper::MapY(float y) const {
    return static_cast<int>(std::lround((y - mFromTop) * mYScale + mToTop));
}

MoviePositionSwapper::MoviePositionSwapper()
    : PositionSwapper(0, 0, static_cast<float>(gClientConst.PREVIEW_WND_WIDTH),
                      static_cast<float>(gClientConst.PREVIEW_WND_HEIGTH), 0, 0,
                      static_cast<float>(gClientConst.PREVIEW_WND_WIDTH),
                      static_cast<float>(gClientConst.PREVIEW_WND_HEIGTH)) {}

}  // namespace tavlin
