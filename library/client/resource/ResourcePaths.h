#pragma once

#include <string>

namespace tavlin {

// Backslashes turned into slashes.
std::string NormalizeResourceName(std::string name);
// A relative name that stays under the folder it is put in: not empty, no leading "/", no drive
// letter, no empty, "." or ".." level, no control character.
bool IsSafeResourceName(const std::string& name);
// The part behind the last "/", or the whole path when it has none.
std::string NameAfterLastSlash(const std::string& path);

}  // namespace tavlin
