#include "library/client/export/OctreePair.h"

#include <algorithm>

#include "library/client/export/GifSettings.h"

namespace tavlin {

namespace {

// Transparent pixels are mostly of few colours: the background tree starts small and grows when
// they are not.
constexpr uint64_t kBackgroundCapacity = 1024;

}  // namespace

OctreePair::OctreePair(uint64_t capacity, const GifSettings& settings)
    : mBackground(std::min(capacity, kBackgroundCapacity)), mForeground(capacity), mBackgroundColors(static_cast<uint32_t>(settings.mBackgroundColors)) {
    mBackground.SetUseLevelLists(settings.mUseLevelLeaf);
    mForeground.SetUseLevelLists(settings.mUseLevelLeaf);
}

void OctreePair::Quantize() {
    mBackground.Quantized(mBackgroundColors);
    mForeground.Quantized(kPaletteSize - mBackgroundColors);
}

void OctreePair::FillColorTable(ColorTable& table) {
    table.fill(0);
    const uint32_t next = mBackground.MakeColorTable(table, 0);
    mForeground.MakeColorTable(table, next);
}

}  // namespace tavlin
