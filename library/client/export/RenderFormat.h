#pragma once

#include <cstdint>
#include <string>

namespace tavlin {

// Output formats of an export, combined with bitwise or.
struct RenderFormat {
    enum Enum : int32_t { Mpg = 1, Flv = 2, Gp3 = 4, Gif = 8 };
};

// One entry of the process-wide media file-type table.
struct MediaFileType {
    int32_t mFlag;
    std::string mExtension;
    std::string mFormatName;
};

// Lookups over the table (1 ".mpg" "mpg", 2 ".flv" "flv", 4 ".3gp" "3gp", 8 ".gif" "gif",
// 22 ".jpg" "jpg"), first match in that order. Extensions compare without regard to case.
// A lookup that finds nothing gives an empty text or 0.
std::string GetExtensionByFlag(int32_t flag);
std::string GetFormatNameByFlag(int32_t flag);
int32_t GetFlagByExtension(const std::string& extension);
std::string GetFormatNameByExtension(const std::string& extension);

}  // namespace tavlin
