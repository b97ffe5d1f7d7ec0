#pragma once

#include <string>

namespace tavlin {

// Backslashes turned into slashes.
std::string NormalizeResourceName(std::string name);
// A relative name that stays under the folder it is put in: not empty, no leading "/", no drive
// letter, no empty, "." or ".." level, no control character.
bool IsSafeResourceName(const std::string& name);
// folder + "/" + name.
std::string MakeNetResPath(const std::string& folder, const std::string& name);
// The path under which the web host offers a local path: every "_" turned into "/".
std::string ToWebPath(const std::string& localPath);
// The part behind the last "/", or the whole path when it has none.
std::string NameAfterLastSlash(const std::string& path);

}  // namespace tavlin
