#pragma once

#include <string>

namespace tavlin {

// The file of the loaded module (program or shared library) that holds `address`; empty when unknown.
std::string ModuleFileOf(const void* address);

// The path cut at its last '/', without the separator.
std::string FolderOf(const std::string& path);

}  // namespace tavlin
