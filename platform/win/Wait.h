#pragma once

#include <functional>

namespace win {

// Blocks until `done` holds, running meanwhile the messages other threads send to this thread: a
// thread that waits for another one must not leave that one's SendMessage unanswered.
void WaitRunningSentMessages(const std::function<bool()>& done);

}  // namespace win
