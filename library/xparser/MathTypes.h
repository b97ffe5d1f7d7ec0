#pragma once

#include "platform/dx/Math.h"

// The D3DX maths types used by the parser's classes.
namespace XP {

using dx::D3DXMATRIX;
using dx::D3DXQUATERNION;
using dx::D3DXVECTOR3;

}  // namespace XP
