#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace tavlin {

// Bounds on a skin file from the service.
struct SkinArchiveLimits {
    uint64_t maxEntryBytes = 8u << 20;
    uint64_t maxArchiveBytes = 64u << 20;  // the file, and the sum of its unpacked entries
    size_t maxEntries = 4096;
};

// A plain element picture name: decimal digits, ".", and png, bmp, jpg, gif or dds (any case).
bool IsSkinPictureName(const std::string& name);

// Unpacks the ZIP skin file into `folder` through a temporary folder beside it that is renamed into
// place, so that `folder` is replaced whole or not at all. Every entry must be a regular file with a
// picture name and within the limits. False with the reason in `error` otherwise.
bool UnpackSkinArchive(const std::string& archivePath, const std::string& folder, std::string& error,
                       const SkinArchiveLimits& limits = {});

}  // namespace tavlin
