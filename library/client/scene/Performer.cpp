/*
 * Runs linked steps in turn: Finish starts the successor from inside the ending step, Abort
 * recurses down the chain, and both leave deletion to the next frame.
 */
#include "library/client/scene/Performer.h"

#include "library/common/NextFrameDelete.h"

namespace tavlin {

void Performer::Finish() {
    OnDone();
    if (mNext) mNext->Perform();
    DeleteOnNextFrame(this);
}

void Performer::Abort() {
    OnAbort();
    if (mNext) mNext->Abort();
    DeleteOnNextFrame(this);
}

Performer* PerformerChain::Append(Performer* step) {
    if (!mHead) {
        mHead = step;
    } else {
        mTail->mNext = step;
    }
    mTail = step;
    return step;
}

void PerformerChain::Start() {
    if (mHead) mHead->Perform();
}

}  // namespace tavlin
