/*
 * Checks regions through their queries: Contains for points, Box for extent, Kind for shape class
 * and == for the whole. Each test builds its own regions from fixed numbers and shares no state.
 * Rectangles are half-open, so a right or bottom edge lies outside, and the expected edge points
 * rely on that.
 */
#include <gtest/gtest.h>

#include "platform/gdi/Region.h"

namespace gdi {
namespace {

TEST(RegionTest, CombineModes) {
    const Region a = Region::FromRect({0, 0, 4, 4});
    const Region b = Region::FromRect({2, 2, 6, 6});
    struct Case {
        int32_t mode;
        std::vector<Point> inside;
        std::vector<Point> outside;
    };
    // The overlap is {2, 2, 4, 4}, so (3, 3) is in AND and OR but in neither XOR nor DIFF. Point
    // (4, 4) fails AND because a ends before 4, though b contains it.
    const Case cases[] = {
        {RGN_AND, {{2, 2}, {3, 3}}, {{1, 1}, {4, 4}}},
        {RGN_OR, {{0, 0}, {5, 5}, {3, 3}}, {{5, 0}, {0, 5}}},
        {RGN_XOR, {{0, 0}, {5, 5}}, {{2, 2}, {3, 3}}},
        {RGN_DIFF, {{0, 0}, {3, 1}, {1, 3}}, {{2, 2}, {5, 5}}},
    };
    for (const auto& c : cases) {
        const Region r = Region::Combine(a, b, c.mode);
        for (auto p : c.inside) EXPECT_TRUE(r.Contains(p)) << c.mode << " " << p.x << "," << p.y;
        for (auto p : c.outside) EXPECT_FALSE(r.Contains(p)) << c.mode << " " << p.x << "," << p.y;
    }
    EXPECT_EQ(Region::Combine(a, b, RGN_AND), Region::FromRect({2, 2, 4, 4}));
    EXPECT_EQ(Region::Combine(a, b, RGN_OR).Box(), (Rect{0, 0, 6, 6}));
    EXPECT_EQ(Region::Combine(a, a, RGN_DIFF).Kind(), NULLREGION);
}

TEST(RegionTest, RectsMergeIntoBands) {
    // The two one-row rectangles touch at x = 2 and join into {0, 0, 4, 1}. That has the same x
    // span as the band below it, so the two bands must become one rectangle.
    const Region r = Region::FromRects({{0, 0, 2, 1}, {2, 0, 4, 1}, {0, 1, 4, 3}});
    EXPECT_EQ(r.Kind(), SIMPLEREGION);
    EXPECT_EQ(r.Box(), (Rect{0, 0, 4, 3}));
}

TEST(RegionTest, RoundRectCutsCornersSymmetrically) {
    const Region r = Region::RoundRect(0, 0, 10, 8, 4, 4);
    EXPECT_EQ(r.Box(), (Rect{0, 0, 10, 8}));
    // Corner pixels are cut, edge middles and the centre are kept.
    for (Point p : {Point{0, 0}, Point{9, 0}, Point{0, 7}, Point{9, 7}}) EXPECT_FALSE(r.Contains(p));
    for (Point p : {Point{5, 0}, Point{0, 4}, Point{9, 4}, Point{5, 7}, Point{1, 1}}) EXPECT_TRUE(r.Contains(p));
    for (int32_t y = 0; y < 8; ++y)
        for (int32_t x = 0; x < 10; ++x) {
            EXPECT_EQ(r.Contains({x, y}), r.Contains({9 - x, y}));
            EXPECT_EQ(r.Contains({x, y}), r.Contains({x, 7 - y}));
        }
    // Without corner ellipses the region is the rectangle.
    EXPECT_EQ(Region::RoundRect(0, 0, 10, 8, 0, 0), Region::FromRect({0, 0, 10, 8}));
}

TEST(RegionTest, HugeRoundRectsAreClamped) {
    // The sides are 4,000,000,000 apart, more than int32_t can hold, so a width computed before
    // clamping would overflow.
    const Region r = Region::RoundRect(-2000000000, -2000000000, 2000000000, 2000000000, 10, 10);
    EXPECT_EQ(r.Box(), (Rect{-32768, -32768, 32768, 32768}));
}

TEST(RegionTest, OffsetMovesEveryBand) {
    Region r = Region::RoundRect(0, 0, 6, 6, 2, 2);
    r.Offset(10, 20);
    EXPECT_EQ(r.Box(), (Rect{10, 20, 16, 26}));
}

}  // namespace
}  // namespace gdi
