#pragma once

#include <atomic>
#include <cstdint>
#include <string>

namespace tavlin {

// Appends the bytes of a plain value to a look.
template <class T>
void AppendLookBytes(std::string& look, const T& value) {
    look.append(reinterpret_cast<const char*>(&value), sizeof value);
}

// A number no other call of the process returns, so that a look can name a made thing even after
// another took its address; any thread.
inline uint64_t NextLookSerial() {
    static std::atomic<uint64_t> serial{0};
    return ++serial;
}

}  // namespace tavlin
