#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tavlin {

// The parameters of a picture animation: "key=value" pairs separated by ",", such as
// "imageCount=30,loop=0,left=0,right=128,top=0,bottom=128,zOrder=0,fps=6,Head=1".
class PictureAniParam {
public:
    explicit PictureAniParam(std::string text) : mText(std::move(text)) {}

    // The number after "key=" of the first whole key (at the start or after ","), read up to the
    // next ","; empty when the key is absent or its value is not a finite number.
    std::optional<double> Find(std::string_view key) const;
    // Absent keys give 0; integers are clamped to the 32-bit range.
    int32_t GetInt(std::string_view key) const;
    float GetFloat(std::string_view key) const;
    // At least 1.
    int32_t GetImageCount() const;
    // Frames per second, from 0.1 to 1000; 10 when absent or not above 0.
    float GetFps() const;

    const std::string& GetText() const { return mText; }

    // The parameter text of section "Option" of an INI file; empty when it has no imageCount.
    static std::string GetItemReserved3Param(const std::string& path);

private:
    std::string mText;
};

}  // namespace tavlin
