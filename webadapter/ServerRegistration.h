#pragma once

#include <string>
#include <vector>

#include "platform/com/Registration.h"

namespace tavlin {

// The registry records of the WebAdapter class, its interface and the TavlinLib type library,
// for the library file at `libraryPath`.
std::vector<com::RegistryRecord> WebAdapterRecords(const std::string& libraryPath);

}  // namespace tavlin
