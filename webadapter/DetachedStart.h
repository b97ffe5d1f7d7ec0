#pragma once

#include <string>
#include <vector>

namespace tavlin {

// Starts a program from its argument vector without a shell and never waits for it (a background
// thread collects its exit). True only when the process was started.
bool StartDetached(const std::vector<std::string>& argv);

}  // namespace tavlin
