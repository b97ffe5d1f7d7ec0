#pragma once

#include "platform/dx/Vector.h"

namespace tavlin {

// A bound visitor: receives the points of a figure's bound one at a time.
class CheckBoundPred {
public:
    virtual ~CheckBoundPred() = default;
    virtual void operator()(const dx::D3DXVECTOR3* point) = 0;
};

}  // namespace tavlin
