// Links from web pages: the command-link parser must take anything and never keep a half result.
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>

#include "library/client/ui/NavigateStrategyBase.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string url(reinterpret_cast<const char*>(data), size);
    std::string command;
    std::map<std::string, std::string> params;
    if (!tavlin::NavigateStrategyBase::ParseUrl(url.c_str(), command, params)) {
        if (!command.empty() || !params.empty()) __builtin_trap();
        return 0;
    }
    if (command.empty()) __builtin_trap();
    for (const auto& [key, value] : params) {
        if (key.empty() || value.empty()) __builtin_trap();
    }
    return 0;
}
