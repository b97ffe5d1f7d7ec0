#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace gdi {

constexpr int32_t FW_NORMAL = 400;
constexpr int32_t FW_BOLD = 700;

constexpr uint8_t ANSI_CHARSET = 0;
constexpr uint8_t DEFAULT_CHARSET = 1;
constexpr uint8_t GB2312_CHARSET = 134;

constexpr uint8_t DEFAULT_QUALITY = 0;
constexpr uint8_t DRAFT_QUALITY = 1;
constexpr uint8_t PROOF_QUALITY = 2;
constexpr uint8_t NONANTIALIASED_QUALITY = 3;
constexpr uint8_t ANTIALIASED_QUALITY = 4;

// Logical pixels per inch of every device context here.
constexpr int32_t kLogPixelsY = 96;

// The logical font record. Heights: negative = character (em) height in pixels, positive = cell height,
// 0 = a default size. Width 0 keeps the face's aspect. The face name is UTF-8 and resolved through fontconfig.
struct LogFont {
    int32_t lfHeight = 0;
    int32_t lfWidth = 0;
    int32_t lfEscapement = 0;
    int32_t lfOrientation = 0;
    int32_t lfWeight = 0;
    uint8_t lfItalic = 0;
    uint8_t lfUnderline = 0;
    uint8_t lfStrikeOut = 0;
    uint8_t lfCharSet = 0;
    uint8_t lfOutPrecision = 0;
    uint8_t lfClipPrecision = 0;
    uint8_t lfQuality = 0;
    uint8_t lfPitchAndFamily = 0;
    std::string lfFaceName;
};

class FontFace;

// A font object: a logical font and the rasterising face behind it (shared, glyphs cached).
class Font {
public:
    Font() = default;

    bool CreateFontIndirect(const LogFont& logFont);
    // A font of tenths of a point (the sign is ignored) at kLogPixelsY: lfHeight = -round(|tenths| * 96 / 720).
    bool CreatePointFont(int32_t pointSizeTenths, const std::string& faceName);
    bool GetLogFont(LogFont& out) const;
    bool IsNull() const { return mFace == nullptr; }
    void DeleteObject() { mFace.reset(); }

    // The font a new device context starts with: "MS Sans Serif", 8 points.
    static const Font& Default();

    const std::shared_ptr<FontFace>& Face() const { return mFace; }

private:
    LogFont mLogFont;
    std::shared_ptr<FontFace> mFace;
};

}  // namespace gdi
