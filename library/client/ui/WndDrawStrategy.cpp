/*
 * Produces the pictures for layered windows, from skin elements or from a line of text. The text
 * is measured, drawn in the outline colour at the eight neighbouring positions and then drawn once
 * more in white on top. GDI leaves the alpha byte at 0, so MarkDrawn fills it in after each of the
 * two passes, and their order decides which alpha a pixel gets. Settings come from gSysCfg, with
 * built-in defaults while that is null.
 */
#include "library/client/ui/WndDrawStrategy.h"

#include "library/client/ui/WndMethod.h"
#include "library/common/ConfigInstance.h"
#include "library/common/Logger.h"

namespace tavlin {

namespace {

constexpr const char* kSection = "DebugOption";
constexpr uint32_t kOutlineAlpha = 0xC0000000;
constexpr uint32_t kTextAlpha = 0xFF000000;

int32_t ReadInt(const char* key, int32_t defaultValue) {
    const IniConfig* ini = gSysCfg;
    return ini ? ini->GetInt(kSection, key, defaultValue) : defaultValue;
}

gdi::ColorRef ShadowColor() {
    const IniConfig* ini = gSysCfg;
    const char* key = "TextPiercedWndShadowTextColor";
    return ini ? ini->GetColor(kSection, key, TextDrawStrategy::kDefaultShadowColor)
               : TextDrawStrategy::kDefaultShadowColor;
}

std::string FontName() {
    const IniConfig* ini = gSysCfg;
    const char* fallback = "宋体";
    return ini ? ini->GetString(kSection, "TextPiercedWndFontName", fallback) : fallback;
}

// Drawn pixels that carry no alpha yet (GDI leaves it 0) get the given alpha.
void MarkDrawn(gdi::Bitmap& bitmap, uint32_t alpha) {
    for (int32_t row = 0; row < bitmap.Height(); ++row) {
        uint32_t* pixel = bitmap.Row(row);
        for (int32_t column = 0; column < bitmap.Width(); ++column) {
            // A value of 0 counts as untouched and stays transparent, so pure black could not be
            // marked; the default outline colour has one component at 1 for that. White 0x00FFFFFF
            // becomes 0xFFFFFFFF with the text alpha.
            if (pixel[column] != 0 && !(pixel[column] >> 24)) pixel[column] |= alpha;
        }
    }
}

}  // namespace

void ImageDrawStrategy::SetSkin(int32_t colorSkinId, int32_t maskSkinId, gdi::Size size) {
    mColorSkinId = colorSkinId;
    mMaskSkinId = maskSkinId;
    mSize = size;
}

bool ImageDrawStrategy::GetDrawImage(gdi::Image& image) {
    image.Destroy();
    if (!image.Create(mSize.cx, mSize.cy, 32)) {
        TV_LOG_ERROR("create failed " << TV_NV(mSize.cx) << TV_NV(mSize.cy));
        return false;
    }
    return WndMethod::SkinBkDrawImage(mColorSkinId, mMaskSkinId, image);
}

// The font settings are read once here, whereas the outline colour is looked up at every draw.
TextDrawStrategy::TextDrawStrategy() {
    gdi::LogFont logFont;
    logFont.lfWidth = ReadInt("TextPiercedWndWidth", 0);
    logFont.lfHeight = ReadInt("TextPiercedWndHeight", 12);
    logFont.lfWeight = ReadInt("TextPiercedWndWeigth", 500);
    logFont.lfFaceName = FontName();
    logFont.lfCharSet = 1;  // DEFAULT_CHARSET
    logFont.lfQuality = gdi::NONANTIALIASED_QUALITY;
    mFont.CreateFontIndirect(logFont);
}

gdi::Rect TextDrawStrategy::CalcTextRect() {
    gdi::Rect rect{0, 0, 8, 8};
    gdi::Image scratch;
    if (scratch.Create(8, 8, 32)) {
        gdi::Dc* dc = scratch.GetDC();
        dc->SelectFont(mFont);
        dc->SetBkMode(gdi::TRANSPARENT);
        // Measured in a copy, so that a failed DrawText leaves the 8 by 8 fallback in place.
        gdi::Rect measured = rect;
        if (dc->DrawText(mText, measured, gdi::DT_CALCRECT | gdi::DT_SINGLELINE) == 0) {
            TV_LOG_ERROR("can not write text");
        } else {
            rect = measured;
        }
        scratch.ReleaseDC();
    }
    // A text 13 wide and 12 high is reported as 14 by 12.
    if (rect.Width() % 2) ++rect.right;
    if (rect.Height() % 2) ++rect.bottom;
    return rect;
}

bool TextDrawStrategy::GetDrawImage(gdi::Image& image) {
    const gdi::Rect measured = CalcTextRect();
    // One pixel of outline on every side.
    const gdi::Rect rect{kOutline, kOutline, kOutline + measured.Width(), kOutline + measured.Height()};
    // For a text of 14 by 12 the rectangle runs from (1, 1) to (15, 13) and the image is 16 by 14.
    const int32_t width = rect.Width() + 2 * kOutline, height = rect.Height() + 2 * kOutline;
    image.Destroy();
    if (!image.Create(width, height, 32, gdi::Image::createAlphaChannel)) {
        TV_LOG_ERROR("create image failed " << TV_NV(width) << TV_NV(height));
        return false;
    }
    gdi::Dc* dc = image.GetDC();
    dc->SelectFont(mFont);
    dc->SetBkMode(gdi::TRANSPARENT);
    dc->SetTextColor(ShadowColor());
    for (int32_t dy = -kOutline; dy <= kOutline; ++dy) {
        for (int32_t dx = -kOutline; dx <= kOutline; ++dx) {
            if (dx || dy) {
                dc->DrawText(mText, gdi::Rect{rect.left + dx, rect.top + dy, rect.right + dx, rect.bottom + dy},
                             gdi::DT_SINGLELINE);
            }
        }
    }
    // Has to run before the white text is drawn: the outline pixels get their alpha now, and the
    // second pass then finds alpha 0 just where the text has been written over them.
    MarkDrawn(*image.GetBitmap(), kOutlineAlpha);
    dc->SetTextColor(kTextColor);
    dc->DrawText(mText, rect, gdi::DT_SINGLELINE);
    MarkDrawn(*image.GetBitmap(), kTextAlpha);
    image.ReleaseDC();
    return true;
}

}  // namespace tavlin
