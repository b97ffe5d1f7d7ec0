#pragma once

#include <cstdint>

namespace tavlin {

// A unit of work run by a transfer worker; the first Release after it ran deletes it.
class ThreadCommand {
public:
    virtual ~ThreadCommand() = default;
    virtual void Execute() = 0;
    void Release();

    int32_t mRef = 0;
};

}  // namespace tavlin
