#pragma once

#include <cstdint>
#include <string>

namespace sys {

// The private temporary folder (inside PrivateRuntimeDir), ending with '/'; empty when unavailable.
std::string GetTempPath();

// GetTempFileName semantics: "<folder>/<up to 3 prefix characters><hex number>.tmp".
// With unique 0 a fresh number is chosen and the file is created empty (exclusively, mode 0600);
// otherwise the name is formed from `unique` and nothing is created. Empty text on failure.
std::string GetTempFileNameA(const std::string& folder, const std::string& prefix, uint32_t unique);

}  // namespace sys
