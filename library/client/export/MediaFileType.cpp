/*
 * Looks up output file types by flag or by extension in one fixed table. The public functions each
 * search it once and turn a miss into an empty string or 0.
 */
#include <algorithm>
#include <array>
#include <cctype>

#include "library/client/export/RenderFormat.h"

namespace tavlin {

namespace {

const std::array<MediaFileType, 5>& Table() {
    // Built on first use and kept until the program ends, so the pointers returned by the Find
    // functions stay valid.
    static const std::array<MediaFileType, 5> table{{{1, ".mpg", "mpg"},
                                                     {2, ".flv", "flv"},
                                                     {4, ".3gp", "3gp"},
                                                     {8, ".gif", "gif"},
                                                     {22, ".jpg", "jpg"}}};
    return table;
}

std::string Lower(std::string text) {
    // std::tolower is undefined for negative values other than EOF, hence the unsigned char
    // parameter.
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

// Compares the whole value, so a combined mask such as 3 finds nothing.
const MediaFileType* FindByFlag(int32_t flag) {
    for (const MediaFileType& type : Table())
        if (type.mFlag == flag) return &type;
    return nullptr;
}

// Case is ignored but the dot counts: ".MPG" finds the first row, "mpg" finds none.
const MediaFileType* FindByExtension(const std::string& extension) {
    const std::string wanted = Lower(extension);
    for (const MediaFileType& type : Table())
        if (Lower(type.mExtension) == wanted) return &type;
    return nullptr;
}

}  // namespace

std::string GetExtensionByFlag(int32_t flag) {
    const MediaFileType* type = FindByFlag(flag);
    return type ? type->mExtension : std::string();
}

std::string GetFormatNameByFlag(int32_t flag) {
    const MediaFileType* type = FindByFlag(flag);
    return type ? type->mFormatName : std::string();
}

int32_t GetFlagByExtension(const std::string& extension) {
    const MediaFileType* type = FindByExtension(extension);
    // No row has flag 0, so it can stand for an unknown extension.
    return type ? type->mFlag : 0;
}

std::string GetFormatNameByExtension(const std::string& extension) {
    const MediaFileType* type = FindByExtension(extension);
    return type ? type->mFormatName : std::string();
}

}  // namespace tavlin
