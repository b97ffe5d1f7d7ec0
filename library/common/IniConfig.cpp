/*
 * Loads an INI file into memory, answers typed reads from it and writes it back when something
 * changed. The constructor turns the text into UTF-8 before SimpleIni parses it. Scalar getters
 * fetch the value text and convert it, while the list getters, colours included, go through
 * ParseList. Writes pass through SetString, which sets mDirty; Save clears the mark only after the
 * file is written, and the destructor calls Save.
 */
#include "library/common/IniConfig.h"

#include <SimpleIni.h>
#include <fcntl.h>
#include <locale.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string_view>

#include "library/common/Logger.h"
#include "library/common/TextEncoding.h"
#include "platform/sys/AtomicFile.h"

namespace tavlin {

// Defined here so that users of the header need no SimpleIni; mDocument can be made and destroyed
// only where this type is complete.
struct IniConfig::Document {
    // Narrow texts, one value per key, single-line values.
    CSimpleIniA ini{false, false, false};
};

namespace {

// A value text split at every comma: adjacent commas give empty parts, nothing is trimmed.
std::vector<std::string> SplitAtCommas(const char* text) {
    // The result has at least one part: "" gives one empty part and "1,,2" gives "1", "" and "2".
    std::vector<std::string> parts;
    std::string part;
    for (const char* p = text; *p; ++p) {
        if (*p == ',') {
            parts.push_back(std::move(part));
            part.clear();
        } else {
            part += *p;
        }
    }
    parts.push_back(std::move(part));
    return parts;
}

// Exactly `count` comma-separated numbers of a value; false when there is no value or another count.
template <class T>
bool ParseList(const char* text, T* values, size_t count, T (*parse)(const char*)) {
    if (!text) return false;
    const std::vector<std::string> parts = SplitAtCommas(text);
    // Checked before the first conversion, so false leaves values untouched. Parts that are not
    // numbers become 0: "10,,20" read as three ints gives 10, 0, 20.
    if (parts.size() != count) return false;
    for (size_t i = 0; i < count; ++i) values[i] = parse(parts[i].c_str());
    return true;
}

// Each component keeps its low 8 bits, so 256 becomes 0. "255,128,0" packs to 0xFFFF8000 for
// Direct3D and to 0x000080FF otherwise.
uint32_t PackColor(const int32_t rgb[3], bool direct3d) {
    const uint32_t red = static_cast<uint32_t>(rgb[0]) & 0xFF;
    const uint32_t green = static_cast<uint32_t>(rgb[1]) & 0xFF;
    const uint32_t blue = static_cast<uint32_t>(rgb[2]) & 0xFF;
    if (direct3d) return 0xFF000000u | (red << 16) | (green << 8) | blue;
    return red | (green << 8) | (blue << 16);
}

}  // namespace

int32_t ParseIntLikeAtoi(const char* text) {
    // strtoll saturates by itself and the clamp narrows further: "3000000000" gives 2147483647, a
    // text without digits 0.
    const long long value = std::strtoll(text, nullptr, 10);
    return static_cast<int32_t>(std::clamp<long long>(value, INT32_MIN, INT32_MAX));
}

bool ParseIntChecked(const char* text, int32_t& out) {
    char* end = nullptr;
    // strtoll sets errno on overflow but does not clear it, so an old ERANGE would refuse a good
    // number.
    errno = 0;
    const long long value = std::strtoll(text, &end, 10);
    if (end == text || errno == ERANGE || value < INT32_MIN || value > INT32_MAX) return false;
    out = static_cast<int32_t>(value);
    return true;
}

float ParseFloatLikeAtof(const char* text) {
    // Made once and kept for the life of the process; it fixes the decimal point to '.' whatever
    // locale is set.
    static const locale_t cLocale = ::newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
    const double value = ::strtod_l(text, nullptr, cLocale);
    // A finite double beyond the largest float has no defined conversion, so it becomes infinity:
    // "1e39" gives INFINITY. Infinities and NaN pass through the cast.
    if (std::isfinite(value) && std::fabs(value) > 3.4028234663852886e38) {
        return value > 0 ? INFINITY : -INFINITY;
    }
    return static_cast<float>(value);
}

IniConfig::IniConfig(std::string path) : mDocument(std::make_unique<Document>()), mPath(std::move(path)) {
    std::replace(mPath.begin(), mPath.end(), '\\', '/');
    std::ifstream file(mPath, std::ios::binary);
    if (!file) return;
    std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    // A failed read leaves the store empty and mDirty false, so the destructor does not overwrite
    // the file.
    if (file.bad()) return;
    ToUtf8FromForeign(text);
    if (mDocument->ini.LoadData(text.data(), text.size()) < 0) mDocument->ini.Reset();
}

IniConfig::~IniConfig() {
    // The result is dropped here; a caller who needs to know the outcome calls Save first.
    Save();
}

void IniConfig::GetKeys(const char* section, std::vector<std::string>& keys) const {
    keys.clear();
    const CSimpleIniA::TKeyVal* entries = mDocument->ini.GetSection(section);
    if (!entries) return;
    for (const auto& entry : *entries) keys.emplace_back(entry.first.pItem);
}

const char* IniConfig::GetString(const char* section, const char* key, const char* defaultValue) const {
    return mDocument->ini.GetValue(section, key, defaultValue);
}

int32_t IniConfig::GetInt(const char* section, const char* key, int32_t defaultValue) const {
    const char* text = mDocument->ini.GetValue(section, key, nullptr);
    return text ? ParseIntLikeAtoi(text) : defaultValue;
}

bool IniConfig::GetBool(const char* section, const char* key, bool defaultValue) const {
    const char* text = mDocument->ini.GetValue(section, key, nullptr);
    return text ? std::string_view(text) != "0" : defaultValue;
}

float IniConfig::GetFloat(const char* section, const char* key, float defaultValue) const {
    const char* text = mDocument->ini.GetValue(section, key, nullptr);
    return text ? ParseFloatLikeAtof(text) : defaultValue;
}

bool IniConfig::GetInts(const char* section, const char* key, int32_t* values, size_t count) const {
    return ParseList(mDocument->ini.GetValue(section, key, nullptr), values, count, &ParseIntLikeAtoi);
}

bool IniConfig::GetFloats(const char* section, const char* key, float* values, size_t count) const {
    return ParseList(mDocument->ini.GetValue(section, key, nullptr), values, count, &ParseFloatLikeAtof);
}

uint32_t IniConfig::GetColor(const char* section, const char* key, uint32_t defaultValue) const {
    // Left unset, since PackColor reads it only after GetInts has filled all three.
    int32_t rgb[3];
    return GetInts(section, key, rgb, 3) ? PackColor(rgb, false) : defaultValue;
}

uint32_t IniConfig::GetDxColor(const char* section, const char* key, uint32_t defaultValue) const {
    int32_t rgb[3];
    return GetInts(section, key, rgb, 3) ? PackColor(rgb, true) : defaultValue;
}

std::array<float, 4> IniConfig::GetFloat4(const char* section, const char* key,
                                          const std::array<float, 4>& defaultValue) const {
    std::array<float, 4> values;
    return GetFloats(section, key, values.data(), 4) ? values : defaultValue;
}

bool IniConfig::SetString(const char* section, const char* key, const char* text) {
    // A line break would start a new line, even a section, in the saved file.
    for (const char* part : {section, key, text}) {
        if (std::strpbrk(part, "\r\n")) {
            TV_LOG_ERROR("line break refused " << TV_NV(section) << TV_NV(key));
            return false;
        }
    }
    mDocument->ini.SetValue(section, key, text, nullptr, true);
    mDirty = true;
    return true;
}

bool IniConfig::SetBool(const char* section, const char* key, bool value) {
    return SetString(section, key, value ? "1" : "0");
}

bool IniConfig::Save() {
    if (!mDirty) return true;
    std::string text;
    // The false leaves out the UTF-8 byte order mark.
    if (mDocument->ini.Save(text, false) < 0) return false;
    if (!sys::WriteFileAtomic(mPath, text.data(), text.size(), 0600)) {
        TV_LOG_ERROR("cannot write " << TV_NV(mPath));
        return false;
    }
    mDirty = false;
    return true;
}

}  // namespace tavlin
