/*
 * Sets up an off-screen bitmap on construction and copies it back on destruction, so the target
 * must outlive the object.
 */
#include "library/client/ui/CMemDC.h"

CMemDC::CMemDC(gdi::Dc* target, const gdi::Rect* rect) : mTarget(target) {
    if (mTarget == nullptr) return;
    if (rect) mRect = *rect;
    else mTarget->GetClipBox(mRect);
    SelectBitmap(gdi::Bitmap::Create(mRect.Width(), mRect.Height(), true));
    // With left 10, drawing at x = 10 lands in bitmap column 0.
    SetWindowOrg(mRect.left, mRect.top);
}

CMemDC::~CMemDC() {
    if (mTarget && GetBitmap())
        mTarget->BitBlt(mRect.left, mRect.top, mRect.Width(), mRect.Height(), *this, mRect.left, mRect.top, gdi::SRCCOPY);
}
