/*
 * Checks the constants that LayoutKeys takes from an INI file, above all the defaults that are
 * computed from other keys. Each test writes a system file, builds a LayoutKeys from it through
 * the fixture's Read and compares fields. The first uses an empty file and so fixes the plain
 * defaults; the later ones change a few keys and check which other fields move with them.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "library/common/IniConfig.h"
#include "library/common/LayoutKeys.h"
#include "tests/support/TempFolder.h"

namespace tavlin {
namespace {

using R = win::RECT;

class LayoutKeysTest : public ::testing::Test {
protected:
    // The constants read from a system file with the given text.
    LayoutKeys Read(const std::string& text) {
        // The unnamed stream closes the file at the end of this statement, before IniConfig reads
        // it. The local ini is gone when the tests compare the fields, so LayoutKeys has to hold
        // its own values.
        std::ofstream(mPath) << text;
        IniConfig ini(mPath.string());
        return LayoutKeys(ini);
    }

    // Must stay above mPath, whose initialiser uses it; members are initialised in the order of
    // declaration.
    test::TempFolder mTemp{"tavlin_layout"};
    std::filesystem::path mPath = mTemp.File("layout.ini");
};

TEST_F(LayoutKeysTest, ComputedDefaultsWithNoKeys) {
    const LayoutKeys keys = Read("");
    // The expected rectangles share edges, which helps when one default changes. The material
    // panel ends at x 499, where the preview panel starts, and both end at y 387, where the movie
    // compose panel begins. The key is there for the failure message.
    struct Case {
        const char* key;
        R actual;
        R expected;
    } cases[] = {
        {"TAB_PANEL_RECT", keys.TAB_PANEL_RECT, {0, 90, 35, 614}},
        {"TAVLIN_MAIN_PANEL_RECT", keys.TAVLIN_MAIN_PANEL_RECT, {0, 0, 761, 524}},
        {"MATERIAL_PANEL_RECT", keys.MATERIAL_PANEL_RECT, {129, 0, 499, 387}},
        {"PREVIEW_PANEL_RECT", keys.PREVIEW_PANEL_RECT, {499, 0, 761, 387}},
        {"MOVIE_COMPOSE_PANEL_RECT", keys.MOVIE_COMPOSE_PANEL_RECT, {0, 387, 761, 524}},
        {"MATERIAL_ITEMS_PANEL_RECT", keys.MATERIAL_ITEMS_PANEL_RECT, {0, 28, 370, 364}},
        {"PAGE_BUTTON_PANEL_RECT", keys.PAGE_BUTTON_PANEL_RECT, {0, 364, 370, 387}},
        {"CLEAR_ANIMATION_BTN_RECT", keys.CLEAR_ANIMATION_BTN_RECT, {166, 270, 256, 300}},
        {"CAST_PAGE_BUTTON_PANEL_RECT", keys.CAST_PAGE_BUTTON_PANEL_RECT, {0, 501, 370, 524}},
        {"CANCEL_BTN_RECT", keys.CANCEL_BTN_RECT, {267, 105, 370, 134}},
        {"FACE_MATERIAL_ITEMS_PANEL_RECT", keys.FACE_MATERIAL_ITEMS_PANEL_RECT, {0, 258, 370, 501}},
        {"WARNING_STRING_RECT", keys.WARNING_STRING_RECT, {0, 0, 400, 25}},
        {"RECT_DOWN_BTN", keys.RECT_DOWN_BTN, {294, 77, 328, 111}},
        {"RECT_RESET_POS_BTN", keys.RECT_RESET_POS_BTN, {294, 43, 328, 77}},
        {"RECT_CANCEL_SHOT_PHOTO", keys.RECT_CANCEL_SHOT_PHOTO, {267, 151, 357, 181}},
        {"RECT_ZOOM_OUT", keys.RECT_ZOOM_OUT, {231, 192, 256, 215}},
        {"PAGE_LAST_RECT", keys.PAGE_LAST_RECT, {246, 4, 275, 21}},
        {"SIGN_UP_PROMPT_RECT", keys.SIGN_UP_PROMPT_RECT, {26, 105, 366, 117}},
        {"PRIVATE_RAIDO_RECT", keys.PRIVATE_RAIDO_RECT, {151, 235, 191, 247}},
        {"SEND_TO_FRIEND_TEXT_RECT", keys.SEND_TO_FRIEND_TEXT_RECT, {193, 247, 433, 259}},
        {"SYSTEM_COMPONENT_PANEL_RECT", keys.SYSTEM_COMPONENT_PANEL_RECT, {0, 409, 276, 446}},
    };
    for (const Case& c : cases) EXPECT_EQ(c.actual, c.expected) << c.key;

    EXPECT_EQ(keys.TRACK_WIDTH, 630);
    EXPECT_EQ(keys.CHAT_SYSTEM_COLOR, 0x00FF0000u);
    EXPECT_EQ(keys.SYSTEM_TEXTURE_OFFSET, (dx::D3DXVECTOR2{0.0f, -64.0f}));
    EXPECT_EQ(keys.THUMBNAIL_WND_OFFSET, (win::POINT{17, 10}));
    EXPECT_FLOAT_EQ(keys.SCALE_BAR_DELTA, 0.1f);
    EXPECT_FLOAT_EQ(keys.BUBBLE_WND_FADE_OUT_VELOCITY, 300.0f);
    EXPECT_FLOAT_EQ(keys.CHAT_INPUT_WND_FADE_OUT_START_ALPHA, 100.0f);
    EXPECT_FALSE(keys.QA_ASSERT);
}

TEST_F(LayoutKeysTest, DefaultsFollowTheKeysAsRead) {
    const LayoutKeys keys = Read(
        "[UIOption]\n"
        "OK_BTN_RECT=100,50,160,80\n"
        "CONTROLLER_BAR_PANEL_RECT=0,0,100,300\n"
        "CATEGORY_TREE_INDENT=30\n"
        "[ConstOption]\n"
        "BUBBLE_WND_FADE_IN_VELOCITY=500\n"
        "CHAT_TARGET_BUTTON_FADE_IN_VELOCITY=500\n"
        "CHAT_INPUT_WND_FADE_IN_START_ALPHA=20\n"
        "chat_system_color=255,0,0\n"
        "[DebugOption]\n"
        "QA_ASSERT=1\n");
    // The cancel button keeps its own left of 267 and takes the top and size of the OK button: 160
    // - 100 is 60 wide, so right is 327.
    EXPECT_EQ(keys.CANCEL_BTN_RECT, (R{267, 50, 327, 80}));
    // The right edge 100 and bottom 300 of the controller bar become the left and bottom here. The
    // width stays 370, so right is 470, and the preview panel follows from there with its 262.
    EXPECT_EQ(keys.MATERIAL_PANEL_RECT, (R{100, 0, 470, 300}));
    EXPECT_EQ(keys.PREVIEW_PANEL_RECT, (R{470, 0, 732, 300}));
    EXPECT_EQ(keys.CATEGORY_TREE_INDENT, 20);  // "UIOptions" is another section
    // This fade-out speed defaults to the fade-in speed that was read, 500 instead of 300. The
    // chat target button's next to it does not follow its fade-in key and stays at 600.
    EXPECT_FLOAT_EQ(keys.BUBBLE_WND_FADE_OUT_VELOCITY, 500.0f);
    EXPECT_FLOAT_EQ(keys.CHAT_TARGET_BUTTON_FADE_OUT_VELOCITY, 600.0f);
    EXPECT_FLOAT_EQ(keys.CHAT_INPUT_WND_FADE_OUT_END_ALPHA, 20.0f);
    EXPECT_EQ(keys.CHAT_SYSTEM_COLOR, 0x000000FFu);
    EXPECT_TRUE(keys.QA_ASSERT);
}

TEST_F(LayoutKeysTest, SectionsAndMalformedValues) {
    const LayoutKeys keys = Read(
        "[UIOptions]\n"
        "CATEGORY_TREE_INDENT=30\n"
        "[UIOption]\n"
        "TAVLIN_WND_RECT=1,2,3\n"
        "USER_INFO_PANEL_RECT=0,0,800,100\n"
        "[UIDebug]\n"
        "ItemEditCtrlCount=9\n");
    EXPECT_EQ(keys.CATEGORY_TREE_INDENT, 30);
    // Three parts do not make a rectangle, so the whole default is used and none of 1, 2, 3 is
    // kept.
    EXPECT_EQ(keys.TAVLIN_WND_RECT, (R{0, 0, 767, 574}));
    // The bottom 100 of the user info panel becomes the top of the tab panel, which keeps its
    // height: 100 + 524 is 624. The main panel's right edge moves to 765, which is 800 less the
    // tab panel's 35.
    EXPECT_EQ(keys.TAB_PANEL_RECT, (R{0, 100, 35, 624}));
    EXPECT_EQ(keys.TAVLIN_MAIN_PANEL_RECT, (R{0, 0, 765, 524}));
    EXPECT_EQ(keys.ItemEditCtrlCount, 9);
}

TEST_F(LayoutKeysTest, ValuesAtTheIntegerEndsAreBounded) {
    const LayoutKeys keys = Read(
        "[UIOption]\n"
        "OK_BTN_RECT=-2147483648,0,2147483647,2147483647\n"
        "CONTROLLER_BAR_PANEL_RECT=-2147483648,-2147483648,2147483647,2147483647\n"
        "ITEM_WND_BITMAP_HEIGHT=2147483647\n");
    // Values are held within 2 to the power 24 on either side of zero. Without that bound, the
    // width 2147483647 - (-2147483648) would overflow a 32-bit integer, which is undefined
    // behaviour. Bounded, it is 33554432 and can be added to without overflow.
    EXPECT_EQ(keys.OK_BTN_RECT, (R{-(1 << 24), 0, 1 << 24, 1 << 24}));
    EXPECT_EQ(keys.ITEM_WND_BITMAP_HEIGHT, 1 << 24);
    EXPECT_EQ(keys.CANCEL_BTN_RECT, (R{267, 0, 1 << 24, 1 << 24}));  // 267 + the width, bounded in turn
}

}  // namespace
}  // namespace tavlin
