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

class CellSearch {
public:
    CellSearch(const std::vector<win::RECT>& figures, int32_t w, int32_t h, win::SIZE screen)
        : mFigures(figures), mW(w), mH(h), mScreen(screen) {}

    std::optional<win::POINT> Find() {
        const int32_t x0 = mFigures.front().left;
        const int32_t y0 = mFigures.front().top;
        if (auto place = Pass(x0, y0, -mW, [](int64_t y) { return y > 0; })) {
            return place;
        }
        return Pass(x0, y0, mW, [this](int64_t y) { return y < mScreen.cy - mH; });
    }

private:
    // Rows from y0 in steps of `step` while `more` holds; each row starts where the previous ended.
    template <typename More>
    std::optional<win::POINT> Pass(int32_t x0, int32_t y0, int32_t step, More more) {
        int32_t start = x0;
        for (int64_t y = y0; more(y); y += step) {
            if (auto place = Row(static_cast<int32_t>(y), start)) {
                return place;
            }
        }
        return std::nullopt;
    }

    // Scans one row and moves `start` to the column the row ended at. Starts are taken no further
    // right than the last column whose cell fits on the screen.
    std::optional<win::POINT> Row(int32_t y, int32_t& start) {
        const int32_t lastFit = mScreen.cx - mW;
        start = std::min(start, lastFit);
        for (int64_t x = start; x >= 0; x -= mW) {
            if (IsFree(static_cast<int32_t>(x), y)) {
                return win::POINT{static_cast<int32_t>(x), y};
            }
        }
        if (start < lastFit) {
            int64_t x = start;
            for (; x < lastFit; x += mW) {
                if (IsFree(static_cast<int32_t>(x), y)) {
                    return win::POINT{static_cast<int32_t>(x), y};
                }
            }
            start = lastFit;
        }
        return std::nullopt;
    }

    bool IsFree(int32_t x, int32_t y) const {
        const win::RECT cell{x, y, x + mW, y + mH};
        return std::none_of(mFigures.begin(), mFigures.end(),
                            [&](const win::RECT& figure) { return Overlaps(cell, figure); });
    }

    const std::vector<win::RECT>& mFigures;
    int32_t mW;
    int32_t mH;
    win::SIZE mScreen;
};

// Cells of w x h on the grid of the screen's own corner that overlap no figure, row by row.
std::optional<win::POINT> FreeScreenCell(const std::vector<win::RECT>& figures, int32_t w, int32_t h,
                                         win::SIZE screen) {
    for (int64_t y = 0; y + h <= screen.cy; y += h) {
        for (int64_t x = 0; x + w <= screen.cx; x += w) {
            const win::RECT cell{static_cast<int32_t>(x), static_cast<int32_t>(y), static_cast<int32_t>(x + w),
                                 static_cast<int32_t>(y + h)};
            if (std::none_of(figures.begin(), figures.end(), [&](const win::RECT& f) { return Overlaps(cell, f); })) {
                return win::POINT{cell.left, cell.top};
            }
        }
    }
    return std::nullopt;
}

// A point of a cascade down and right from the screen's corner, wrapping inside the screen, that is
// no figure's corner.
std::optional<win::POINT> CascadePoint(const std::vector<win::RECT>& figures, int32_t w, int32_t h,
                                       win::SIZE screen) {
    constexpr int64_t kStep = 24;
    constexpr int64_t kMaxSteps = 100000;
    const int64_t spanX = std::max<int64_t>(int64_t{screen.cx} - w, 0) + 1;
    const int64_t spanY = std::max<int64_t>(int64_t{screen.cy} - h, 0) + 1;
    for (int64_t i = 0; i < kMaxSteps; ++i) {
        // Each pass round the screen starts one pixel further right, so the passes do not meet.
        const win::POINT point{static_cast<int32_t>((i * kStep + i * kStep / spanY) % spanX),
                               static_cast<int32_t>((i * kStep) % spanY)};
        if (std::none_of(figures.begin(), figures.end(),
                         [&](const win::RECT& f) { return f.left == point.x && f.top == point.y; })) {
            return point;
        }
    }
    return std::nullopt;
}

}  // namespace

win::POINT FindFigurePlace(const std::vector<win::RECT>& figures, int32_t w, int32_t h, win::SIZE screen) {
    if (figures.empty()) {
        TV_LOG_ERROR(FormatNameValue("rects.size()", figures.size()));
        return win::POINT{0, 0};
    }
    if (w <= 0 || h <= 0) {
        TV_LOG_NOTICE("no place for a figure cell of " << TV_NV(w) << TV_NV(h));
        return win::POINT{0, 0};
    }
    if (auto place = CellSearch(figures, w, h, screen).Find()) {
        return *place;
    }
    if (auto place = FreeScreenCell(figures, w, h, screen)) {
        return *place;
    }
    TV_LOG_NOTICE("no free place for a figure, put in the cascade");
    if (auto place = CascadePoint(figures, w, h, screen)) {
        return *place;
    }
    return win::POINT{0, 0};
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
