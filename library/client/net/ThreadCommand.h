#pragma once

#include <cstdint>
#include <string>

namespace tavlin {

// A unit of work run by a transfer worker; the first Release after it ran deletes it.
class ThreadCommand {
public:
    virtual ~ThreadCommand() = default;
    virtual void Execute() = 0;
    // Execute ended with an exception: tells the command's listener that it failed.
    virtual void OnFailed(const std::string& /*reason*/) {}
    void Release();

    int32_t mRef = 0;
};

}  // namespace tavlin
