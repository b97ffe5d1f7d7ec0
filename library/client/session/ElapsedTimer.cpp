/*
 * Adds up the time between readings of a clock that the caller can replace.
 */
#include "library/client/session/ElapsedTimer.h"

#include "library/common/ClientClock.h"
#include "library/common/Helper.h"

namespace tavlin {

ElapsedTimer::ElapsedTimer()
    : mNow([] {
          const ClientClock* clock = Helper::GetClock();
          // Without a client clock the time stays 0.
          return clock ? clock->GetCurrentTime() : 0u;
      }) {}

void ElapsedTimer::Reset() {
    mStart = mNow();
    mElapsed = 0;
}

void ElapsedTimer::Accumulate() {
    const uint32_t now = mNow();
    // Unsigned subtraction survives a wrap: 0xFFFFFFF0 to 0x10 adds 32.
    mElapsed += now - mStart;
    mStart = now;
}

}  // namespace tavlin
