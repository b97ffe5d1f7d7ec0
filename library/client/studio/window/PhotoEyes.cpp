/*
 * Finds the point between two eyes in a photo by looking for a matching pair of dark spots.
 * FindPhotoEyes shrinks the photo to a grid of light and dark cells with DarkCells, joins the dark
 * ones into spots with Spots, drops the shapes that Roundish refuses, and then compares every
 * remaining pair. All measures up to the last step are in grid cells, and only the result is
 * turned back into photo pixels.
 */
#include "library/client/studio/window/PhotoEyes.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace tavlin {

namespace {

constexpr int32_t kGridSide = 200;
constexpr int32_t kDarkLuma = 64;
// Limits the pair search, whose work grows with the square of the number of spots: 4096 spots
// already make about 8.4 million pairs.
constexpr size_t kMostSpots = 4096;

struct Spot {
    int32_t area = 0;
    int32_t left = 0, top = 0, right = 0, bottom = 0;  // inclusive cells
    float cx = 0.0f, cy = 0.0f;
    int32_t Width() const { return right - left + 1; }
    int32_t Height() const { return bottom - top + 1; }
};

// The dark cells of the photo on a grid of `step`-pixel blocks.
std::vector<uint8_t> DarkCells(const gdi::Bitmap& bitmap, int32_t step, int32_t gw, int32_t gh) {
    std::vector<uint8_t> dark(static_cast<size_t>(gw) * static_cast<size_t>(gh), 0);
    for (int32_t gy = 0; gy < gh; ++gy) {
        for (int32_t gx = 0; gx < gw; ++gx) {
            uint64_t sum = 0;
            for (int32_t y = gy * step; y < (gy + 1) * step; ++y) {
                const uint32_t* row = bitmap.Row(y);
                for (int32_t x = gx * step; x < (gx + 1) * step; ++x) {
                    const uint32_t p = row[x];
                    // The weights add up to 1000, so each pixel gives a brightness from 0 to 255.
                    // The top byte of the pixel is not used.
                    sum += (299u * ((p >> 16) & 0xFF) + 587u * ((p >> 8) & 0xFF) + 114u * (p & 0xFF)) / 1000u;
                }
            }
            // Comparing the sum with the limit times the pixel count avoids a division: with a
            // step of 5, a cell is dark when its 25 pixels sum to less than 1600, a mean below 64.
            dark[static_cast<size_t>(gy) * static_cast<size_t>(gw) + static_cast<size_t>(gx)] =
                sum < static_cast<uint64_t>(kDarkLuma) * static_cast<uint64_t>(step * step) ? 1 : 0;
        }
    }
    return dark;
}

// The connected (4-neighbour) dark spots, each cell taken once.
std::vector<Spot> Spots(std::vector<uint8_t>& dark, int32_t gw, int32_t gh) {
    std::vector<Spot> spots;
    std::vector<int32_t> stack;
    for (int32_t start = 0; start < gw * gh && spots.size() < kMostSpots; ++start) {
        if (!dark[static_cast<size_t>(start)]) continue;
        // The box starts inside out, so the first cell sets all four sides.
        Spot spot{0, gw, gh, -1, -1, 0.0f, 0.0f};
        double sx = 0, sy = 0;
        dark[static_cast<size_t>(start)] = 0;
        stack.assign(1, start);
        while (!stack.empty()) {
            const int32_t cell = stack.back();
            stack.pop_back();
            const int32_t x = cell % gw, y = cell / gw;
            ++spot.area;
            sx += x;
            sy += y;
            spot.left = std::min(spot.left, x);
            spot.right = std::max(spot.right, x);
            spot.top = std::min(spot.top, y);
            spot.bottom = std::max(spot.bottom, y);
            const int32_t next[4][2] = {{x - 1, y}, {x + 1, y}, {x, y - 1}, {x, y + 1}};
            for (const auto& [nx, ny] : next) {
                // Without the column test, a step left from column 0 would land on the last cell
                // of the row above.
                if (nx < 0 || ny < 0 || nx >= gw || ny >= gh) continue;
                uint8_t& neighbour = dark[static_cast<size_t>(ny) * static_cast<size_t>(gw) + static_cast<size_t>(nx)];
                if (!neighbour) continue;
                // Cleared when pushed, not when popped, so that a cell with several dark
                // neighbours is not stacked and counted twice.
                neighbour = 0;
                stack.push_back(ny * gw + nx);
            }
        }
        spot.cx = static_cast<float>(sx / spot.area);
        spot.cy = static_cast<float>(sy / spot.area);
        spots.push_back(spot);
    }
    return spots;
}

// A pupil: small, roundish and mostly filled.
bool Roundish(const Spot& spot, int32_t gw) {
    const int32_t w = spot.Width(), h = spot.Height();
    if (spot.area < 3 || w > gw / 8 || h > gw / 8) return false;
    const float aspect = static_cast<float>(w) / static_cast<float>(h);
    // At least 40 percent of the box must be dark, so a spot 5 wide and 4 high needs 8 cells.
    return aspect >= 0.4f && aspect <= 2.5f && spot.area * 10 >= w * h * 4;
}

}  // namespace

std::optional<PhotoPoint> FindPhotoEyes(const gdi::Image& photo) {
    const gdi::Bitmap* bitmap = photo.GetBitmap().get();
    if (!bitmap || photo.GetWidth() <= 0 || photo.GetHeight() <= 0) return std::nullopt;
    const int32_t side = std::max(photo.GetWidth(), photo.GetHeight());
    // Rounded up, so the longer side gives at most 200 cells: 1000 pixels make a step of 5, 1001 a
    // step of 6. Pixels left over at the right and bottom edges are not read.
    const int32_t step = std::max(1, (side + kGridSide - 1) / kGridSide);
    const int32_t gw = photo.GetWidth() / step, gh = photo.GetHeight() / step;
    if (gw < 8 || gh < 8) return std::nullopt;
    std::vector<uint8_t> dark = DarkCells(*bitmap, step, gw, gh);
    std::vector<Spot> spots = Spots(dark, gw, gh);
    std::erase_if(spots, [gw](const Spot& spot) { return !Roundish(spot, gw); });
    std::optional<PhotoPoint> best;
    float bestScore = 0.0f;
    for (size_t i = 0; i < spots.size(); ++i) {
        for (size_t j = i + 1; j < spots.size(); ++j) {
            const Spot& a = spots[i];
            const Spot& b = spots[j];
            const float dx = std::abs(a.cx - b.cx), dy = std::abs(a.cy - b.cy);
            const int32_t bigger = std::max(a.area, b.area), smaller = std::min(a.area, b.area);
            const int32_t widest = std::max({a.Width(), b.Width(), a.Height(), b.Height()});
            // On a grid 200 wide, the centres must be about 17 to 100 cells apart. Their height
            // may differ by an eighth of that distance, but 2 cells are always allowed: 40 apart
            // allows 5.
            if (dx < gw / 12.0f || dx > gw / 2.0f || dy > std::max(2.0f, dx / 8.0f)) continue;
            // The larger area may be at most 2.5 times the smaller, and the distance at least 2.5
            // times the longest side of either spot: 40 apart allows 16.
            if (bigger > smaller * 5 / 2 || static_cast<float>(widest) * 2.5f > dx) continue;
            const float mx = (a.cx + b.cx) / 2, my = (a.cy + b.cy) / 2;
            // The offset from the middle as a share of width plus a share of height; the lowest
            // wins, and on a tie the earlier pair stays.
            const float score = std::abs(mx - gw / 2.0f) / gw + std::abs(my - gh / 2.0f) / gh;
            if (best && score >= bestScore) continue;
            bestScore = score;
            // Centres are means of cell indices, so half a cell is added before scaling: 100 with
            // a step of 5 becomes pixel 502.5.
            best = PhotoPoint{(mx + 0.5f) * step, (my + 0.5f) * step};
        }
    }
    return best;
}

}  // namespace tavlin
