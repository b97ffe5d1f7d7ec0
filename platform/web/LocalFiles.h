#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace web {

// The path of a "file://" address when it names a file under one of `folders` (absolute paths).
// The path is percent-decoded and `\` read as `/`; control characters, ".." parts and paths that
// leave their folder through a link give nullopt. Nothing is read.
std::optional<std::string> ConfinedFilePath(std::string_view url, const std::vector<std::string>& folders);

// Whether a "file://" address names a file under one of `folders` (see ConfinedFilePath).
bool IsLocalPageUnder(std::string_view url, const std::vector<std::string>& folders);

}  // namespace web
