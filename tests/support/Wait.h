#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <concepts>
#include <thread>

namespace tavlin::test {

// How long a wait may last. It measures nothing: it only ends a broken test instead of hanging the
// run, so it lies far beyond what a loaded two-core machine running the checked build needs.
inline constexpr std::chrono::milliseconds kWaitLimit = std::chrono::seconds(60);

// Until `done` holds: asks it, and while it does not hold runs `step` (a round of what the code under
// test needs to go on: messages, results, ticks), then pauses. Fails, saying how long it waited, when
// `done` still does not hold after `limit`.
template <std::predicate Done, std::invocable Step>
::testing::AssertionResult WaitUntil(Done&& done, Step&& step, std::chrono::milliseconds limit = kWaitLimit,
                                     std::chrono::milliseconds pause = std::chrono::milliseconds(1)) {
    const auto start = std::chrono::steady_clock::now();
    long rounds = 0;
    while (!done()) {
        const auto waited = std::chrono::steady_clock::now() - start;
        if (waited >= limit) {
            return ::testing::AssertionFailure()
                   << "still not so after "
                   << std::chrono::duration_cast<std::chrono::milliseconds>(waited).count() << " ms ("
                   << rounds << " rounds)";
        }
        step();
        ++rounds;
        if (pause.count() > 0) std::this_thread::sleep_for(pause);
    }
    return ::testing::AssertionSuccess();
}

// Until `done` holds, asked every `pause`: what it waits for runs elsewhere (threads, processes).
template <std::predicate Done>
::testing::AssertionResult WaitUntil(Done&& done, std::chrono::milliseconds limit = kWaitLimit,
                                     std::chrono::milliseconds pause = std::chrono::milliseconds(1)) {
    return WaitUntil(
        done, [] {}, limit, pause);
}

}  // namespace tavlin::test
