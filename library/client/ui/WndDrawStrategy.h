#pragma once

#include <cstdint>
#include <string>

#include "platform/gdi/Font.h"
#include "platform/gdi/Image.h"
#include "platform/gdi/Types.h"

namespace tavlin {

// One draw item of a layered picture: makes its own premultiplied picture, placed at (x, y).
class WndDrawStrategy {
public:
    virtual ~WndDrawStrategy() = default;
    // (Re)creates the image and draws the item into it; false when no picture could be made.
    virtual bool GetDrawImage(gdi::Image& image) = 0;

    int32_t x = 0;
    int32_t y = 0;
};

// A skin picture: colours from one element, alpha from a mask element.
class ImageDrawStrategy : public WndDrawStrategy {
public:
    void SetSkin(int32_t colorSkinId, int32_t maskSkinId, gdi::Size size);
    bool GetDrawImage(gdi::Image& image) override;

private:
    int32_t mColorSkinId = 0;
    int32_t mMaskSkinId = 0;
    gdi::Size mSize;
};

// One line of white text in a dark outline one pixel wide all round, readable over any desktop; the
// picture is the text's rectangle and the outline. The font and the outline colour come from the
// "TextPiercedWnd..." keys of "DebugOption"; the font is not antialiased, so every drawn pixel is
// whole and the alpha fix-ups make a premultiplied picture.
class TextDrawStrategy : public WndDrawStrategy {
public:
    static constexpr gdi::ColorRef kTextColor = 0x00FFFFFF;
    static constexpr gdi::ColorRef kDefaultShadowColor = 0x00010000;
    static constexpr int32_t kOutline = 1;

    TextDrawStrategy();

    void SetText(const std::string& text) { mText = text; }
    // The text's extent from (0, 0), widened to even width and height.
    gdi::Rect CalcTextRect();
    bool GetDrawImage(gdi::Image& image) override;

private:
    std::string mText;
    gdi::Font mFont;
};

}  // namespace tavlin
