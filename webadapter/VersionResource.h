#pragma once

#include <optional>
#include <string>

// Version resources of the programs: an ELF section named "tavlin_version" whose bytes are
// zero-terminated "query path=value" entries, for example
//   "\VarFileInfo\Translation=080404b0" and "\StringFileInfo\080404b0\FileVersion=1.0.0".
// The translation value lists language-and-code-page ids (eight hex digits each, blank-separated).
namespace tavlin {

constexpr const char* kVersionSection = "tavlin_version";

// The section's bytes; nullopt when the file is missing, not a 64-bit ELF file or has no such section.
std::optional<std::string> ReadVersionResource(const std::string& filePath);

// The value of one query path in a resource; nullopt when there is no such entry.
std::optional<std::string> QueryVersionValue(const std::string& resource, const std::string& path);

// The FileVersion string of the file's first translation; unreadable when the file has no version
// resource; empty when the resource has no translation, or the translation no FileVersion.
std::string GetFileVersion(const std::string& filePath, const std::string& unreadable = "");

}  // namespace tavlin
