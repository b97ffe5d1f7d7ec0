#pragma once

#include <cstddef>
#include <cstdint>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/gdi/Font.h"

namespace gdi {

// One rasterised glyph: coverage bytes (0..255) of a box placed at (pen x + left, baseline - top).
struct Glyph {
    int32_t left = 0;
    int32_t top = 0;
    int32_t width = 0;
    int32_t rows = 0;
    int32_t advance = 0;
    std::vector<uint8_t> coverage;
};

// Another library of the process uses fontconfig too: it stays set up until the process ends.
void ShareFontconfig();

// A logical font resolved to installed faces through fontconfig and rasterised by FreeType.
// Characters missing from the best face come from the next face of fontconfig's sorted list that has them.
// The most recently used glyphs are cached per character, within a count and a byte budget.
// Safe to use from several threads.
class FontFace {
public:
    static constexpr size_t kMostGlyphs = 4096;
    static constexpr size_t kMostGlyphBytes = size_t(2) << 20;
    // Faces kept resolved after their last font is gone, so that fonts made again and again stay cheap.
    static constexpr size_t kRecentFaces = 16;

    // Shared face for a logical font (one per distinct record); null when no face is installed.
    static std::shared_ptr<FontFace> ForLogFont(const LogFont& logFont);
    ~FontFace();

    int32_t Ascent() const { return mAscent; }
    int32_t Descent() const { return mDescent; }
    int32_t Height() const { return mAscent + mDescent; }
    bool Underline() const { return mUnderline; }
    bool StrikeOut() const { return mStrikeOut; }

    // The glyph stays valid while held, even once the cache has let it go.
    std::shared_ptr<const Glyph> GetGlyph(char32_t ch);
    int32_t Advance(char32_t ch) { return GetGlyph(ch)->advance; }
    size_t CachedGlyphs();

    struct Impl;

private:
    explicit FontFace(std::unique_ptr<Impl> impl);
    Glyph Render(char32_t ch);

    std::unique_ptr<Impl> mImpl;
    using Recent = std::list<std::pair<char32_t, std::shared_ptr<const Glyph>>>;

    std::mutex mMutex;
    Recent mRecent;  // most recently used first
    std::unordered_map<char32_t, Recent::iterator> mGlyphs;
    size_t mGlyphBytes = 0;
    int32_t mAscent = 0;
    int32_t mDescent = 0;
    bool mUnderline = false;
    bool mStrikeOut = false;
};

}  // namespace gdi
