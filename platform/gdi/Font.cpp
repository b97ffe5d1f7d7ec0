/*
 * Ties a logical font record to the shared FontFace that draws it, and supplies the default font.
 */
#include "platform/gdi/Font.h"

#include <cstdlib>

#include "platform/gdi/FontFace.h"

namespace gdi {

bool Font::CreateFontIndirect(const LogFont& logFont) {
    auto face = FontFace::ForLogFont(logFont);
    // On failure the font keeps its previous record and face.
    if (face == nullptr) return false;
    mLogFont = logFont;
    mFace = std::move(face);
    return true;
}

bool Font::CreatePointFont(int32_t pointSizeTenths, const std::string& faceName) {
    LogFont lf;
    // For 80 tenths: (80 * 96 + 360) / 720 = 11, so lfHeight is -11, an em height.
    lf.lfHeight = -((std::abs(pointSizeTenths) * kLogPixelsY + 360) / 720);  // rounded, as MulDiv
    lf.lfCharSet = DEFAULT_CHARSET;
    lf.lfFaceName = faceName;
    return CreateFontIndirect(lf);
}

bool Font::GetLogFont(LogFont& out) const {
    if (IsNull()) return false;
    out = mLogFont;
    return true;
}

const Font& Font::Default() {
    static const Font font = [] {
        Font f;
        f.CreatePointFont(80, "MS Sans Serif");
        return f;
    }();
    return font;
}

}  // namespace gdi
