#pragma once

#include "platform/gdi/Dc.h"

// A flicker-free stand-in for a target DC: drawing goes to an off-screen bitmap of the rectangle
// (the target's clip box without one) with the same logical coordinates as on the target, and is
// copied to the target in one block when the object goes away. The buffer is not cleared.
class CMemDC : public gdi::Dc {
public:
    explicit CMemDC(gdi::Dc* target, const gdi::Rect* rect = nullptr);
    ~CMemDC() override;

    const gdi::Rect& GetRect() const { return mRect; }

private:
    gdi::Dc* mTarget;
    gdi::Rect mRect;
};
