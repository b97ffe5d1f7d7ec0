#include "library/common/PositionSwapper.h"

#include <cmath>

#include "library/common/ClientOptions.h"

namespace tavlin {

PositionSwapper::PositionSwapper(float fromLeft, float fromTop, float fromRight, float fromBottom,
                                 float toLeft, float toTop, float toRight, float toBottom)
    : mFromLeft(fromLeft),
      mFromRight(fromRight),
      mToLeft(toLeft),
      mToRight(toRight),
      mXScale((toRight - toLeft) / (fromRight - fromLeft)),
      mXScaleInverse(1.0f / mXScale),
      mFromTop(fromTop),
      mFromBottom(fromBottom),
      mToTop(toTop),
      mToBottom(toBottom),
      mYScale((toBottom - toTop) / (fromBottom - fromTop)),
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
