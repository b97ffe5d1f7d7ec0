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
    TV_LOG_NOTICE("no free place for a figure, put at (0, 0)");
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
