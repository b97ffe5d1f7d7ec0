#include "library/client/desktop/FigurePlacement.h"

#include <algorithm>
#include <optional>

#include "library/common/Logger.h"

namespace tavlin {
namespace {

// Rectangles that only touch do not overlap.
bool Overlaps(const win::RECT& a, const win::RECT& b) {
    return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

// A cell inside the area that overlaps no figure and none of our windows.
class Cells {
public:
    Cells(const std::vector<win::RECT>& figures, const std::vector<win::RECT>& ours, int32_t w, int32_t h,
          const win::RECT& area)
        : mFigures(figures), mOurs(ours), mW(w), mH(h), mArea(area) {}

    bool IsFree(int64_t x, int64_t y) const {
        if (x < mArea.left || y < mArea.top || x + mW > mArea.right || y + mH > mArea.bottom) return false;
        const win::RECT cell{static_cast<int32_t>(x), static_cast<int32_t>(y), static_cast<int32_t>(x + mW),
                             static_cast<int32_t>(y + mH)};
        const auto covers = [&](const win::RECT& r) { return Overlaps(cell, r); };
        return std::none_of(mFigures.begin(), mFigures.end(), covers) &&
               std::none_of(mOurs.begin(), mOurs.end(), covers);
    }

    const std::vector<win::RECT>& mFigures;
    const std::vector<win::RECT>& mOurs;
    int32_t mW;
    int32_t mH;
    win::RECT mArea;
};

class CellSearch {
public:
    explicit CellSearch(const Cells& cells) : mCells(cells) {}

    std::optional<win::POINT> Find() {
        const win::RECT& area = mCells.mArea;
        const int32_t x0 = mCells.mFigures.front().left;
        const int32_t y0 = mCells.mFigures.front().top;
        if (auto place = Pass(x0, y0, -mCells.mW, [&](int64_t y) { return y > area.top; })) {
            return place;
        }
        return Pass(x0, y0, mCells.mW, [&](int64_t y) { return y < int64_t{area.bottom} - mCells.mH; });
    }

private:
    // Rows from y0 in steps of `step` while `more` holds; each row starts where the previous ended.
    template <typename More>
    std::optional<win::POINT> Pass(int32_t x0, int32_t y0, int32_t step, More more) {
        int64_t start = x0;
        for (int64_t y = y0; more(y); y += step) {
            if (auto place = Row(y, start)) {
                return place;
            }
        }
        return std::nullopt;
    }

    // Scans one row and moves `start` to the column the row ended at. Starts are taken no further
    // right than the last column whose cell fits in the area.
    std::optional<win::POINT> Row(int64_t y, int64_t& start) {
        const int64_t lastFit = int64_t{mCells.mArea.right} - mCells.mW;
        start = std::min(start, lastFit);
        for (int64_t x = start; x >= mCells.mArea.left; x -= mCells.mW) {
            if (mCells.IsFree(x, y)) {
                return win::POINT{static_cast<int32_t>(x), static_cast<int32_t>(y)};
            }
        }
        if (start < lastFit) {
            for (int64_t x = start; x < lastFit; x += mCells.mW) {
                if (mCells.IsFree(x, y)) {
                    return win::POINT{static_cast<int32_t>(x), static_cast<int32_t>(y)};
                }
            }
            start = lastFit;
        }
        return std::nullopt;
    }

    const Cells& mCells;
};

// Cells of w x h on the grid of the area's own corner that are free, row by row.
std::optional<win::POINT> FreeAreaCell(const Cells& cells) {
    const win::RECT& area = cells.mArea;
    for (int64_t y = area.top; y + cells.mH <= area.bottom; y += cells.mH) {
        for (int64_t x = area.left; x + cells.mW <= area.right; x += cells.mW) {
            if (cells.IsFree(x, y)) return win::POINT{static_cast<int32_t>(x), static_cast<int32_t>(y)};
        }
    }
    return std::nullopt;
}

// A point of a cascade down and right from the area's corner, wrapping inside the area, that is
// no figure's corner.
std::optional<win::POINT> CascadePoint(const std::vector<win::RECT>& figures, int32_t w, int32_t h,
                                       const win::RECT& area) {
    constexpr int64_t kStep = 24;
    constexpr int64_t kMaxSteps = 100000;
    const int64_t spanX = std::max<int64_t>(int64_t{area.right} - area.left - w, 0) + 1;
    const int64_t spanY = std::max<int64_t>(int64_t{area.bottom} - area.top - h, 0) + 1;
    for (int64_t i = 0; i < kMaxSteps; ++i) {
        // Each pass round the area starts one pixel further right, so the passes do not meet.
        const win::POINT point{static_cast<int32_t>(area.left + (i * kStep + i * kStep / spanY) % spanX),
                               static_cast<int32_t>(area.top + (i * kStep) % spanY)};
        if (std::none_of(figures.begin(), figures.end(),
                         [&](const win::RECT& f) { return f.left == point.x && f.top == point.y; })) {
            return point;
        }
    }
    return std::nullopt;
}

}  // namespace

win::POINT FindFigurePlace(const std::vector<win::RECT>& figures, int32_t w, int32_t h, const win::RECT& area,
                           const std::vector<win::RECT>& ours) {
    if (figures.empty()) {
        TV_LOG_ERROR(FormatNameValue("rects.size()", figures.size()));
        return win::POINT{0, 0};
    }
    if (w <= 0 || h <= 0) {
        TV_LOG_NOTICE("no place for a figure cell of " << TV_NV(w) << TV_NV(h));
        return win::POINT{0, 0};
    }
    const Cells cells(figures, ours, w, h, area);
    if (auto place = CellSearch(cells).Find()) {
        return *place;
    }
    if (auto place = FreeAreaCell(cells)) {
        return *place;
    }
    TV_LOG_NOTICE("no free place for a figure, put in the cascade");
    if (auto place = CascadePoint(figures, w, h, area)) {
        return *place;
    }
    return win::POINT{area.left, area.top};
}

win::POINT OwnFigureStart(win::SIZE screen, win::POINT offset, win::SIZE size) {
    const int64_t x = static_cast<int64_t>(screen.cx) - offset.x;
    const int64_t y = static_cast<int64_t>(screen.cy) - offset.y;
    const int64_t maxX = std::max<int64_t>(0, static_cast<int64_t>(screen.cx) - size.cx);
    const int64_t maxY = std::max<int64_t>(0, static_cast<int64_t>(screen.cy) - size.cy);
    return win::POINT{static_cast<int32_t>(std::clamp<int64_t>(x, 0, maxX)),
                      static_cast<int32_t>(std::clamp<int64_t>(y, 0, maxY))};
}

}  // namespace tavlin
