/*
 * Checks which cursor the shared cache returns for a system id, a program id and an unknown id,
 * and that asking twice loads once.
 */
#include <gtest/gtest.h>

#include "library/client/ui/CursorCache.h"
#include "platform/ui/Pictures.h"
#include "platform/win/Constants.h"

namespace {

TEST(CursorCache, LoadsEachIdOnceWithProgramSystemAndFallbackCursors) {
    ui::Picture arrow;
    arrow.size = {1, 1};
    arrow.pixels = {0xFF000000};
    ui::AddProgramCursor(198, arrow);
    ui::AddProgramCursor(351, arrow);
    tavlin::CursorCache& cache = tavlin::CursorCache::Instance();

    const win::HCURSOR hand = cache.GetCursor(32649);  // loaded now, or by an earlier run
    EXPECT_EQ(hand, win::IDC_HAND);
    // The singleton may already hold cursors, so the count is compared with itself, not with a
    // fixed number.
    const int loads = cache.LoadCount();
    EXPECT_EQ(cache.GetCursor(32649), hand);
    EXPECT_EQ(cache.LoadCount(), loads);

    EXPECT_EQ(cache.GetCursor(32512), win::IDC_ARROW);
    EXPECT_EQ(cache.GetCursor(351), 351U);
    EXPECT_EQ(cache.GetCursor(4242), 198U);
    EXPECT_EQ(cache.LoadCursorFile(4242), 0U);  // no file map entries
}

}  // namespace
