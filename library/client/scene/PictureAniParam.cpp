/*
 * Reads numbers from a comma-separated key=value text, and builds such a text from an ini file.
 * Find does the parsing; the getters build on it, put 0 or a default in place of a missing or
 * unreadable value, and clamp the rest to what their callers can use.
 */
#include "library/client/scene/PictureAniParam.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

#include "library/common/IniConfig.h"
#include "library/common/Logger.h"

namespace tavlin {

namespace {

constexpr float kDefaultFps = 10;
// A frame lasts from 1 ms to 10 s.
constexpr float kMinFps = 0.1f;
constexpr float kMaxFps = 1000;

}  // namespace

std::optional<double> PictureAniParam::Find(std::string_view key) const {
    if (key.empty()) return std::nullopt;
    const std::string_view text = mText;
    // A key counts only at the start or after a comma, with '=' right behind it. In "stop=3,top=4"
    // a search for "top" passes over the match inside "stop" and returns 4.
    for (size_t at = text.find(key); at != std::string_view::npos; at = text.find(key, at + 1)) {
        const size_t valueAt = at + key.size();
        if ((at != 0 && text[at - 1] != ',') || valueAt >= text.size() || text[valueAt] != '=') continue;
        const size_t end = std::min(text.find(',', valueAt), text.size());
        const std::string_view value = text.substr(valueAt + 1, end - valueAt - 1);
        double number = 0;
        const auto [next, error] = std::from_chars(value.data(), value.data() + value.size(), number);
        // The first proper match decides: if its value is unreadable, a later duplicate is not
        // tried. Text after the number is ignored, so "12px" reads as 12.
        if (error != std::errc() || next == value.data() || !std::isfinite(number)) return std::nullopt;
        return number;
    }
    return std::nullopt;
}

int32_t PictureAniParam::GetInt(std::string_view key) const {
    const double value = Find(key).value_or(0);
    constexpr double kLow = std::numeric_limits<int32_t>::min();
    constexpr double kHigh = std::numeric_limits<int32_t>::max();
    // Clamped before the cast, since converting an out-of-range double to an integer is undefined:
    // 3e9 becomes 2147483647, and -2.7 becomes -2.
    return static_cast<int32_t>(std::trunc(std::clamp(value, kLow, kHigh)));
}

float PictureAniParam::GetFloat(std::string_view key) const {
    const double value = Find(key).value_or(0);
    constexpr double kMax = std::numeric_limits<float>::max();
    return static_cast<float>(std::clamp(value, -kMax, kMax));
}

int32_t PictureAniParam::GetImageCount() const { return std::max(GetInt("imageCount"), 1); }

float PictureAniParam::GetFps() const {
    const float fps = GetFloat("fps");
    // Never returns 0, which BuildAnimation divides by: 0 or less gives 10, 0.01 gives 0.1 and
    // 5000 gives 1000.
    return fps > 0 ? std::clamp(fps, kMinFps, kMaxFps) : kDefaultFps;
}

std::string PictureAniParam::GetItemReserved3Param(const std::string& path) {
    const IniConfig ini(path);
    const int32_t imageCount = ini.GetInt("Option", "imageCount", 0);
    if (imageCount == 0) {
        TV_LOG_INFO("没有写ImageCount\n");
        return {};
    }
    struct Rect {
        int32_t left = 0, top = 0, right = 0, bottom = 0;
    };
    const Rect rect = ini.GetRect("Option", "Rect", Rect{});
    std::string text = "imageCount=" + std::to_string(imageCount);
    text += ",loop=" + std::to_string(ini.GetInt("Option", "loop", 1));
    // An all-zero rectangle can be left out, because GetInt reads missing edges as 0 anyway.
    if (rect.left || rect.top || rect.right || rect.bottom) {
        text += ",left=" + std::to_string(rect.left) + ",right=" + std::to_string(rect.right) +
                ",top=" + std::to_string(rect.top) + ",bottom=" + std::to_string(rect.bottom);
    }
    text += ",zOrder=" + std::to_string(ini.GetInt("Option", "zOrder", 0));
    text += ",fps=" + std::to_string(ini.GetInt("Option", "fps", 10));
    text += ",Head=" + std::to_string(ini.GetInt("Option", "Head", 0));
    text += ",delOnEnd=" + std::to_string(ini.GetBool("Option", "delOnEnd", false) ? 1 : 0);
    return text;
}

}  // namespace tavlin
