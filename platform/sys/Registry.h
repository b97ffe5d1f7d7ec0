#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace sys {

// The current user's registry as a file-backed store: $XDG_CONFIG_HOME/tavlin/registry.ini
// (~/.config when unset), one section a key path, written to a temporary name and renamed.
// Values of the Run key ("Software\Microsoft\Windows\CurrentVersion\Run") are XDG autostart entries
// instead: $XDG_CONFIG_HOME/autostart/tavlin-<value name>.desktop. Key paths accept '\' or '/'.
// Value texts must be single lines.
namespace Registry {

bool SetString(const std::string& key, const std::string& name, const std::string& value);
bool SetDword(const std::string& key, const std::string& name, uint32_t value);
std::optional<std::string> GetString(const std::string& key, const std::string& name);
std::optional<uint32_t> GetDword(const std::string& key, const std::string& name);
bool DeleteValue(const std::string& key, const std::string& name);

}  // namespace Registry

// The XDG autostart entry for one command line (a program path in double quotes, optionally followed by
// blank-separated arguments); exposed for tests.
std::string MakeAutostartEntry(const std::string& name, const std::string& command);

}  // namespace sys
