/*
 * Finds font files through fontconfig and turns characters into coverage bitmaps with FreeType.
 * ForLogFont gives equal font records the same FontFace while it is alive; each one holds a list
 * of candidate files, best match first, so a character missing from one can come from another.
 * GetGlyph serves glyphs from a bounded cache and calls Render on a miss. The FT_Face objects are
 * shared by all FontFaces and carry the current size and glyph, so they are used under the library
 * mutex. That mutex is taken after the cache mutex or a face's own mutex, and gFontconfigMutex
 * comes last.
 */
#include "platform/gdi/FontFace.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

#include <algorithm>
#include <atomic>
#include <list>
#include <mutex>
#include <cmath>
#include <map>
#include <tuple>

namespace gdi {

namespace {

constexpr int32_t kDefaultEmPixels = 12;

std::atomic<bool> gFontconfigShared{false};

// fontconfig is finished once the face library and every font's character sets are gone, in
// whichever order the process frees them (a font may outlive the library at exit).
std::mutex gFontconfigMutex;
// Both this count and gLibraryGone are guarded by gFontconfigMutex.
int32_t gCharsetsAlive = 0;
bool gLibraryGone = false;

// The caller holds gFontconfigMutex. It is called from both places that can release the last use,
// ~FaceLibrary and ~Impl.
void FinishFontconfigWhenUnused() {
    if (gLibraryGone && gCharsetsAlive == 0 && !gFontconfigShared) FcFini();
}

// Process-wide FreeType library and the faces opened from font files, shared by every FontFace.
class FaceLibrary {
public:
    static FaceLibrary& Instance() {
        static FaceLibrary lib;
        return lib;
    }

    std::mutex& Mutex() { return mMutex; }

    // An FT_Face of file and index, opened once; null when the file cannot be read. Caller holds Mutex().
    FT_Face Open(const std::string& file, int index) {
        auto key = std::make_pair(file, index);
        auto it = mFaces.find(key);
        if (it != mFaces.end()) return it->second;
        FT_Face face = nullptr;
        if (mLibrary == nullptr || FT_New_Face(mLibrary, file.c_str(), index, &face) != 0) face = nullptr;
        // A failure is stored as null too, so an unreadable file is tried once and not on each
        // request.
        mFaces.emplace(key, face);
        return face;
    }

private:
    FaceLibrary() {
        if (FT_Init_FreeType(&mLibrary) != 0) mLibrary = nullptr;
        FcInit();
    }
    // ForLogFont creates its static cache before it first reaches Instance(), so at exit the faces
    // kept there are destroyed after this library. Their character sets are then still alive, and
    // the last ~Impl finishes fontconfig.
    ~FaceLibrary() {
        for (auto& [key, face] : mFaces)
            if (face) FT_Done_Face(face);
        if (mLibrary) FT_Done_FreeType(mLibrary);
        std::lock_guard<std::mutex> lock(gFontconfigMutex);
        gLibraryGone = true;
        FinishFontconfigWhenUnused();
    }

    std::mutex mMutex;
    FT_Library mLibrary = nullptr;
    std::map<std::pair<std::string, int>, FT_Face> mFaces;
};

struct Candidate {
    std::string file;
    int index = 0;
    // Candidate has no destructor: ~Impl releases the set and lowers gCharsetsAlive, so one list
    // alone may own it.
    FcCharSet* charset = nullptr;  // owned copy
    int weight = FC_WEIGHT_REGULAR;
    int slant = FC_SLANT_ROMAN;
};

std::vector<Candidate> SortedCandidates(const LogFont& lf) {
    std::vector<Candidate> out;
    FcPattern* pattern = FcPatternCreate();
    const std::string family = lf.lfFaceName.empty() ? std::string("sans-serif") : lf.lfFaceName;
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
    FcPatternAddInteger(pattern, FC_WEIGHT, FcWeightFromOpenType(lf.lfWeight > 0 ? lf.lfWeight : FW_NORMAL));
    FcPatternAddInteger(pattern, FC_SLANT, lf.lfItalic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    if (lf.lfCharSet == GB2312_CHARSET) FcPatternAddString(pattern, FC_LANG, reinterpret_cast<const FcChar8*>("zh-cn"));
    // Both substitutions must run before the sort: they add the configured aliases and the default
    // values that matching relies on.
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    // FcTrue trims fonts that add no new characters to those ahead of them, which keeps the
    // fallback list short.
    FcFontSet* set = FcFontSort(nullptr, pattern, FcTrue, nullptr, &result);
    if (set) {
        for (int i = 0; i < set->nfont; ++i) {
            FcChar8* file = nullptr;
            if (FcPatternGetString(set->fonts[i], FC_FILE, 0, &file) != FcResultMatch) continue;
            Candidate c;
            // The path and the character set belong to the font set, which is destroyed below, so
            // both are copied.
            c.file = reinterpret_cast<const char*>(file);
            FcPatternGetInteger(set->fonts[i], FC_INDEX, 0, &c.index);
            FcPatternGetInteger(set->fonts[i], FC_WEIGHT, 0, &c.weight);
            FcPatternGetInteger(set->fonts[i], FC_SLANT, 0, &c.slant);
            FcCharSet* cs = nullptr;
            if (FcPatternGetCharSet(set->fonts[i], FC_CHARSET, 0, &cs) == FcResultMatch) {
                std::lock_guard<std::mutex> lock(gFontconfigMutex);
                c.charset = FcCharSetCopy(cs);
                ++gCharsetsAlive;
            }
            out.push_back(std::move(c));
        }
        FcFontSetDestroy(set);
    }
    FcPatternDestroy(pattern);
    return out;
}

}  // namespace

struct FontFace::Impl {
    std::vector<Candidate> candidates;
    int32_t emPixels = kDefaultEmPixels;
    int32_t widthPixels = 0;
    bool mono = false;
    bool wantBold = false;
    bool italic = false;

    ~Impl() {
        std::lock_guard<std::mutex> lock(gFontconfigMutex);
        for (auto& c : candidates) {
            if (!c.charset) continue;
            FcCharSetDestroy(c.charset);
            --gCharsetsAlive;
        }
        FinishFontconfigWhenUnused();
    }

    size_t CandidateFor(char32_t ch) const {
        for (size_t i = 0; i < candidates.size(); ++i)
            if (candidates[i].charset && FcCharSetHasChar(candidates[i].charset, ch)) return i;
        // If no candidate has the character, the first font is used and shows its glyph for
        // missing characters.
        return 0;
    }

    // Opens the candidate's face at this font's pixel size. Caller holds the library mutex.
    FT_Face Sized(size_t i) {
        FT_Face face = FaceLibrary::Instance().Open(candidates[i].file, candidates[i].index);
        // The size is set on each use because another FontFace may have left the shared FT_Face at
        // a different one. A width of 0 makes FreeType use the height for both.
        if (face && FT_Set_Pixel_Sizes(face, FT_UInt(widthPixels), FT_UInt(emPixels)) != 0) return nullptr;
        return face;
    }
};

std::shared_ptr<FontFace> FontFace::ForLogFont(const LogFont& lf) {
    using Key = std::tuple<int32_t, int32_t, int32_t, uint8_t, uint8_t, uint8_t, uint8_t, uint8_t, std::string>;
    static std::mutex cacheMutex;
    static std::map<Key, std::weak_ptr<FontFace>> cache;
    static std::list<std::shared_ptr<FontFace>> recent;  // most recently asked for first
    // Escapement, orientation, precision and pitch are not in the key, so records that differ only
    // in those share one face.
    const Key key{lf.lfHeight, lf.lfWidth, lf.lfWeight, lf.lfItalic, lf.lfUnderline, lf.lfStrikeOut,
                  lf.lfCharSet, lf.lfQuality, lf.lfFaceName};
    std::lock_guard<std::mutex> cacheLock(cacheMutex);
    // Moves the face to the front of the recent list, whose strong references keep it and its
    // glyphs alive after the last Font lets go. Beyond kRecentFaces the oldest entry is released.
    const auto keep = [](const std::shared_ptr<FontFace>& face) {
        auto it = std::find(recent.begin(), recent.end(), face);
        if (it != recent.end()) {
            recent.splice(recent.begin(), recent, it);
        } else {
            recent.push_front(face);
        }
        if (recent.size() > kRecentFaces) recent.pop_back();
    };
    // The cache holds weak references, and looking up a new key leaves an empty entry behind. The
    // purge below clears such entries along with those of freed faces.
    if (auto existing = cache[key].lock()) {
        keep(existing);
        return existing;
    }
    if (cache.size() > 4 * kRecentFaces)
        std::erase_if(cache, [](const auto& entry) { return entry.second.expired(); });

    auto impl = std::make_unique<Impl>();
    impl->candidates = SortedCandidates(lf);
    if (impl->candidates.empty()) return nullptr;
    impl->mono = lf.lfQuality == NONANTIALIASED_QUALITY;
    impl->italic = lf.lfItalic != 0;

    std::lock_guard<std::mutex> libLock(FaceLibrary::Instance().Mutex());
    FT_Face primary = FaceLibrary::Instance().Open(impl->candidates[0].file, impl->candidates[0].index);
    if (primary == nullptr) return nullptr;
    const int32_t weight = lf.lfWeight > 0 ? lf.lfWeight : FW_NORMAL;
    impl->wantBold = weight >= 600;
    if (lf.lfHeight < 0) {
        impl->emPixels = -lf.lfHeight;
    } else if (lf.lfHeight > 0) {
        // Scales a cell height down to an em height with the font's design units: for lfHeight 16,
        // 2048 units per em and a cell of 2400 units, 13.65 rounds to 14.
        const double cell = double(primary->ascender - primary->descender);
        impl->emPixels = cell > 0 ? std::max(1, int32_t(std::lround(lf.lfHeight * primary->units_per_EM / cell)))
                                  : lf.lfHeight;
    }
    // An average character width w corresponds to an em about twice as wide for these faces.
    impl->widthPixels = lf.lfWidth > 0 ? lf.lfWidth * 2 : 0;

    std::shared_ptr<FontFace> face(new FontFace(std::move(impl)));
    FT_Face sized = face->mImpl->Sized(0);
    if (sized == nullptr) return nullptr;
    // FreeType gives these in 1/64 pixel, and both round up so that no row is lost: 800 is 12.5
    // pixels and becomes 13. The descender is negative below the baseline, hence the sign change.
    face->mAscent = int32_t((sized->size->metrics.ascender + 63) >> 6);
    face->mDescent = int32_t((-sized->size->metrics.descender + 63) >> 6);
    face->mUnderline = lf.lfUnderline != 0;
    face->mStrikeOut = lf.lfStrikeOut != 0;
    cache[key] = face;
    keep(face);
    return face;
}

FontFace::FontFace(std::unique_ptr<Impl> impl) : mImpl(std::move(impl)) {}
FontFace::~FontFace() = default;

std::shared_ptr<const Glyph> FontFace::GetGlyph(char32_t ch) {
    std::lock_guard<std::mutex> lock(mMutex);
    auto it = mGlyphs.find(ch);
    if (it != mGlyphs.end()) {
        // Moving the list node marks the glyph as recently used and leaves the iterators stored in
        // mGlyphs valid.
        mRecent.splice(mRecent.begin(), mRecent, it->second);
        return it->second->second;
    }
    auto glyph = std::make_shared<const Glyph>(Render(ch));
    mRecent.emplace_front(ch, glyph);
    mGlyphs.emplace(ch, mRecent.begin());
    mGlyphBytes += glyph->coverage.size();
    // Evicts from the old end until both limits hold, but keeps the newest glyph even if it alone
    // exceeds the byte limit. Callers holding an evicted glyph keep it through their shared
    // pointer.
    while (mRecent.size() > 1 && (mRecent.size() > kMostGlyphs || mGlyphBytes > kMostGlyphBytes)) {
        mGlyphBytes -= mRecent.back().second->coverage.size();
        mGlyphs.erase(mRecent.back().first);
        mRecent.pop_back();
    }
    return glyph;
}

size_t FontFace::CachedGlyphs() {
    std::lock_guard<std::mutex> lock(mMutex);
    return mRecent.size();
}

// Returns an empty glyph when the font cannot be sized or the character cannot be loaded; GetGlyph
// caches that like any other result.
Glyph FontFace::Render(char32_t ch) {
    Glyph out;
    std::lock_guard<std::mutex> libLock(FaceLibrary::Instance().Mutex());
    const size_t which = mImpl->CandidateFor(ch);
    FT_Face face = mImpl->Sized(which);
    if (face == nullptr) return out;
    const FT_UInt index = FT_Get_Char_Index(face, FT_ULong(ch));
    const FT_Int32 loadFlags = FT_LOAD_NO_BITMAP | (mImpl->mono ? FT_LOAD_TARGET_MONO : FT_LOAD_TARGET_NORMAL);
    if (FT_Load_Glyph(face, index, loadFlags) != 0) return out;
    FT_GlyphSlot slot = face->glyph;
    // Bold is imitated only if the chosen file is lighter than semibold. The outline grows by 64
    // units, one pixel, in width, and the advance gets one pixel to match.
    const bool embolden = mImpl->wantBold && mImpl->candidates[which].weight < FC_WEIGHT_DEMIBOLD;
    if (slot->format == FT_GLYPH_FORMAT_OUTLINE) {
        if (embolden) FT_Outline_EmboldenXY(&slot->outline, 64, 0);
        if (mImpl->italic && mImpl->candidates[which].slant == FC_SLANT_ROMAN) {
            FT_Matrix shear{0x10000, 0x366A, 0, 0x10000};  // about 12 degrees
            FT_Outline_Transform(&slot->outline, &shear);
        }
    }
    // Rounds 1/64 pixels to the nearest pixel: 480 is 7.5 and becomes 8. It is set before
    // rendering, so a glyph that fails to render still moves the pen.
    out.advance = int32_t((slot->advance.x + 32) >> 6) + (embolden ? 1 : 0);
    if (FT_Render_Glyph(slot, mImpl->mono ? FT_RENDER_MODE_MONO : FT_RENDER_MODE_NORMAL) != 0) return out;
    const FT_Bitmap& bm = slot->bitmap;
    out.left = slot->bitmap_left;
    out.top = slot->bitmap_top;
    out.width = int32_t(bm.width);
    out.rows = int32_t(bm.rows);
    out.coverage.assign(size_t(out.width) * size_t(out.rows), 0);
    for (int32_t y = 0; y < out.rows; ++y) {
        // The source pitch can differ from the width, while the coverage is stored without gaps,
        // as the text painter indexes it.
        const uint8_t* src = bm.buffer + ptrdiff_t(y) * bm.pitch;
        for (int32_t x = 0; x < out.width; ++x) {
            // Mono bitmaps pack eight pixels per byte, leftmost in the highest bit: x = 10 is bit
            // 5 of byte 1. They expand to 0 or 255, so later code handles one format.
            uint8_t v = bm.pixel_mode == FT_PIXEL_MODE_MONO ? ((src[x >> 3] >> (7 - (x & 7))) & 1 ? 255 : 0) : src[x];
            out.coverage[size_t(y) * size_t(out.width) + size_t(x)] = v;
        }
    }
    return out;
}

// Once this is set, FcFini is not called here, even after the library and the character sets are
// gone. Nothing in this code clears the flag again.
void ShareFontconfig() { gFontconfigShared = true; }

}  // namespace gdi
