// Saved login files: the reader must take any bytes and keep what it reads within the file's size.
#include <cstddef>
#include <cstdint>
#include <string>

#include "library/client/session/LoginHistory.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    tavlin::LoginHistory history("/nonexistent/", "Tavkey");
    history.Parse(bytes);
    if (history.accountName.size() + history.password.size() > size) __builtin_trap();
    if (!history.accountName.empty() && history.accountName.find('/') != std::string::npos) __builtin_trap();
    return 0;
}
