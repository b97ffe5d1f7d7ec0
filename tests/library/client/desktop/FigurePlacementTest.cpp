/*
 * Checks where FindFigurePlace puts the next desktop figure and where OwnFigureStart puts the
 * first one. The table tests give a list of occupied rectangles and compare the returned top-left
 * corner: beside the given figures while a cell fits, else in a higher row. Later tests cover an
 * empty list and a full screen, then feed each answer back as an occupied rectangle, so that
 * successive calls build on one another. The work area and our own windows narrow the choice in
 * some cases.
 */
#include <gtest/gtest.h>

#include <vector>

#include "library/client/desktop/FigurePlacement.h"
#include "tests/library/common/LogCapture.h"

namespace tavlin {
namespace {

constexpr win::SIZE kScreen{1024, 768};
constexpr win::RECT kArea{0, 0, 1024, 768};

// Figures of w x h at the given top-left corners.
std::vector<win::RECT> Figures(const std::vector<win::POINT>& corners, int32_t w = 128, int32_t h = 128) {
    std::vector<win::RECT> rects;
    for (const win::POINT& p : corners) {
        // A RECT holds edges, not sizes: corner {824, 468} becomes {824, 468, 952, 596}.
        rects.push_back({p.x, p.y, p.x + w, p.y + h});
    }
    return rects;
}

TEST(FigurePlacementTest, PlaceByTable) {
    // Seven figures from x = 100 to 996 leave 100 pixels at the left and 28 at the right, too
    // little for a width of 128. The expected place is therefore a row up, 468 - 128 = 340,
    // against the right edge, 1024 - 128 = 896.
    std::vector<win::POINT> row468;
    for (int32_t x = 100; x <= 868; x += 128) {
        row468.push_back({x, 468});
    }
    struct Case {
        const char* name;
        std::vector<win::RECT> figures;
        // Height of the figure to place. With 100 the row above 400 is still expected at 400 - 128
        // = 272, not at 300.
        int32_t h;
        win::POINT expected;
    } cases[] = {
        {"left of the only figure", Figures({{824, 468}}), 128, {696, 468}},
        {"a third one further left", Figures({{824, 468}, {696, 468}}), 128, {568, 468}},
        {"right when the left cell is off screen", Figures({{50, 400}}), 128, {178, 400}},
        {"rows step by the width", Figures({{0, 400}, {128, 400}, {256, 400}, {384, 400}, {512, 400},
                                            {640, 400}, {768, 400}, {896, 400}}, 128, 100),
         100, {896, 272}},
        {"next row starts on screen", Figures(row468), 128, {896, 340}},
        {"touching rectangles do not overlap", Figures({{128, 128}, {0, 256}}), 128, {0, 128}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const win::POINT place = FindFigurePlace(c.figures, 128, c.h, kArea);
        EXPECT_EQ(place.x, c.expected.x);
        EXPECT_EQ(place.y, c.expected.y);
    }
}

// The demo's desktop: the own figure at its start, the master window left of it and above.
TEST(FigurePlacementTest, FiguresKeepClearOfOurWindowsAndInsideTheWorkArea) {
    // Cells step left from 824 by 128: 696, 568 and 440 all overlap the span 524 to 806, so 312,
    // whose right edge is 440, is the first clear one.
    const win::RECT master{524, 50, 806, 532};
    struct Case {
        const char* name;
        std::vector<win::RECT> figures;
        win::RECT area;
        std::vector<win::RECT> ours;
        win::POINT expected;
    } cases[] = {
        {"past the master window", Figures({{824, 468}}), kArea, {master}, {312, 468}},
        {"the next one beside it", Figures({{824, 468}, {312, 468}}), kArea, {master}, {184, 468}},
        {"a window beside the figure", Figures({{824, 468}}), kArea, {{600, 500, 700, 560}}, {440, 468}},
        {"not under a panel at the bottom", Figures({{824, 700}}), {0, 0, 1024, 740}, {}, {896, 572}},
        {"not under a panel at the left", Figures({{150, 468}}), {100, 0, 1024, 768}, {}, {278, 468}},
        {"not past a panel at the right", Figures({{824, 468}, {696, 468}, {568, 468}, {440, 468}, {312, 468},
                                                   {184, 468}, {56, 468}}),
         {0, 0, 960, 768}, {}, {832, 340}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const win::POINT place = FindFigurePlace(c.figures, 128, 128, c.area, c.ours);
        EXPECT_EQ(place.x, c.expected.x);
        EXPECT_EQ(place.y, c.expected.y);
    }
}

TEST(FigurePlacementTest, NoFigureGoesToTheCornerWithTheCount) {
    test::LogCapture log;
    const win::POINT place = FindFigurePlace({}, 128, 128, kArea);
    EXPECT_EQ(place.x, 0);
    EXPECT_EQ(place.y, 0);
    EXPECT_TRUE(log.Has(LogLevel::Error, "rects.size()=0 "));
}

TEST(FigurePlacementTest, AFullScreenPutsTheFigureInTheCascadeWithANotice) {
    test::LogCapture log;
    // One figure over the whole area leaves no cell without overlap, so only a corner already in
    // use counts as taken: (0, 0) gives way to (24, 24), then to (48, 48).
    std::vector<win::RECT> figures{{0, 0, 1024, 768}};
    const win::POINT place = FindFigurePlace(figures, 128, 128, kArea);
    EXPECT_EQ(place.x, 24);  // the corner is taken
    EXPECT_EQ(place.y, 24);
    EXPECT_TRUE(log.Has(LogLevel::Notice, "no free place"));
    figures.push_back({24, 24, 152, 152});
    const win::POINT next = FindFigurePlace(figures, 128, 128, kArea);
    EXPECT_EQ(next.x, 48);
    EXPECT_EQ(next.y, 48);
}

// At most 8 x 6 = 48 figures of 128 fit side by side, so sixty must overlap somewhere; the test
// asks only for distinct corners within the screen.
TEST(FigurePlacementTest, SixtyMembersGetSixtyDistinctPlacesOnTheScreen) {
    std::vector<win::RECT> figures = Figures({{824, 468}});
    for (int member = 1; member < 60; ++member) {
        const win::POINT place = FindFigurePlace(figures, 128, 128, kArea);
        SCOPED_TRACE(member);
        EXPECT_GE(place.x, 0);
        EXPECT_GE(place.y, 0);
        EXPECT_LE(place.x, kScreen.cx - 128);
        EXPECT_LE(place.y, kScreen.cy - 128);
        for (const win::RECT& figure : figures) {
            EXPECT_FALSE(figure.left == place.x && figure.top == place.y) << place.x << "," << place.y;
        }
        // Without this the next call would see the same list and return the same place.
        figures.push_back({place.x, place.y, place.x + 128, place.y + 128});
    }
}

TEST(FigurePlacementTest, OwnFigureStartsOnTheScreen) {
    struct Case {
        const char* name;
        // Distance of the figure's top-left corner from the screen's right and bottom edges: 1024
        // - 200 = 824, 768 - 300 = 468. Results are clamped to 0 through 896 and 0 through 640, so
        // an offset of 10 gives 640 rather than 758.
        win::POINT offset;
        win::POINT expected;
    } cases[] = {
        {"defaults", {200, 300}, {824, 468}},
        {"left of the screen", {2000, 300}, {0, 468}},
        {"right of the screen", {-50, 300}, {896, 468}},
        {"above the screen", {200, 5000}, {824, 0}},
        {"below", {200, 10}, {824, 640}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const win::POINT start = OwnFigureStart(kScreen, c.offset, {128, 128});
        EXPECT_EQ(start.x, c.expected.x);
        EXPECT_EQ(start.y, c.expected.y);
    }
}

}  // namespace
}  // namespace tavlin
