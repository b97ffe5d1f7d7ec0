/*
 * Drives a whole material panel by sending it lists as logic events, then reads back its cells,
 * caption, tips, page buttons and screen pixels. SetUp makes a panel without the filter box; a
 * test that needs the box calls MakePanel(true), which replaces that panel. The events carry
 * pointers, so the items and lists stay in the test's local variables while they are in use. The
 * page button tests build on the same fixture: a page request disables the button panel until a
 * list arrives or the time-out passes.
 */
#include "library/client/studio/window/MaterialPanel.h"

#include <cstdint>

#include <gtest/gtest.h>

#include "library/client/studio/window/PageButtonPanel.h"
#include "library/common/ClientOptions.h"
#include "library/common/LayoutKeys.h"
#include "platform/ui/Constants.h"
#include "platform/ui/ControlConstants.h"
#include "platform/win/Display.h"
#include "tests/library/client/studio/window/MaterialTestSupport.h"

namespace tavlin::test {
namespace {

// A material panel in the parent window over the stand-in category logic.
class MaterialPanelTest : public MaterialFixture {
protected:
    void SetUp() override {
        MaterialFixture::SetUp();
        MakePanel(false);
    }
    // The panel goes before the base fixture takes down the parent it was created in.
    void TearDown() override {
        DropPanel();
        MaterialFixture::TearDown();
    }
    // Replaces the current panel, if there is one. The filter flag is set before Create, so that
    // it is in place when the child windows are built.
    void MakePanel(bool withFilter) {
        DropPanel();
        mPanel = std::make_unique<MaterialPanel>();
        mPanel->mWithFilterBtn = withFilter;
        ASSERT_TRUE(mPanel->Create(gLayout.MATERIAL_PANEL_RECT, &mParent, 1, 0, win::WS_CHILD | win::WS_VISIBLE));
    }
    // Returns at once without a panel, so the first MakePanel can call it too. The window is
    // destroyed before the object that owns it.
    void DropPanel() {
        if (!mPanel) return;
        mPanel->DestroyWindow();
        mPanel.reset();
    }
    MaterialItemsPanel& Items() { return mPanel->GetItemsPanel(); }
    const std::vector<ThumbnailWnd*>& Cells() { return Items().GetThumbnailWnds(); }
    // A cell's top-left corner in the grid.
    win::POINT Corner(size_t index) {
        const win::RECT rect = Cells()[index]->GetWindowRect();
        win::POINT corner{rect.left, rect.top};
        // Turns screen coordinates into the grid's own, so the expected corners do not depend on
        // where the panel stands.
        win::ScreenToClient(Items().GetThumbnailPanel()->GetSafeHwnd(), &corner);
        return corner;
    }
    // A cell left out by a short page stays in Cells() and is only hidden, so this count can be
    // lower than Cells().size().
    size_t VisibleCells() {
        size_t visible = 0;
        for (ThumbnailWnd* cell : Cells()) visible += cell->IsWindowVisible() ? 1 : 0;
        return visible;
    }

    std::unique_ptr<MaterialPanel> mPanel;
};

// Cells are 116 wide and 105 high, three to a row, starting at (17, 10). Cell 2 therefore stands
// at x = 17 + 232 = 249, and cell 6 opens the third row at y = 10 + 210 = 220.
TEST_F(MaterialPanelTest, CellsFillRowsFromTheOffsetWithTheDefaultGrid) {
    auto items = Page(9);
    auto list = Pointers(items);
    SendList(LEC::UpdateAspectList, &list);
    ASSERT_EQ(Cells().size(), 9u);
    EXPECT_EQ(Corner(0), (win::POINT{17, 10}));
    EXPECT_EQ(Corner(2), (win::POINT{17 + 2 * 116, 10}));
    EXPECT_EQ(Corner(6), (win::POINT{17, 220}));
    EXPECT_EQ(VisibleCells(), 9u);
    EXPECT_TRUE(Items().GetThumbnailPanel()->IsWindowVisible());
    EXPECT_FALSE(Items().GetTipsStatic().IsWindowVisible());
    EXPECT_EQ(mPanel->GetCaptionPanel().GetCaptionStatic().GetWindowText(), "帽子");
    EXPECT_EQ(loads.front(), "thumb/1.png");
}

TEST_F(MaterialPanelTest, AShortPageHidesTheRestAndTheNextFullOneShowsThemWithoutNewCells) {
    // Four rows of three columns: cell 11 is in column 2 of row 3, at x = 17 + 232 = 249 and y =
    // 10 + 315 = 325.
    mPanel->SetItemsGrid(4, 3);
    auto twelve = Page(12);
    auto nine = Page(9, 20);
    auto full = Pointers(twelve);
    auto shorter = Pointers(nine);
    SendList(LEC::UpdateAspectList, &full);
    ASSERT_EQ(Cells().size(), 12u);
    EXPECT_EQ(Corner(11), (win::POINT{17 + 2 * 116, 10 + 3 * 105}));
    // A copy is needed, because Cells() returns a reference and later checks would otherwise
    // compare the panel's vector with itself.
    const std::vector<ThumbnailWnd*> held = Cells();
    const size_t made = mPool.CreatedCount();
    SendList(LEC::UpdateAspectList, &shorter);
    EXPECT_EQ(Cells(), held);
    EXPECT_EQ(VisibleCells(), 9u);
    for (size_t i = 9; i < 12; ++i) EXPECT_FALSE(Cells()[i]->IsWindowVisible()) << i;
    SendList(LEC::UpdateAspectList, &full);
    EXPECT_EQ(Cells(), held);
    EXPECT_EQ(VisibleCells(), 12u);
    EXPECT_EQ(mPool.CreatedCount(), made);
    // The cells hidden by the shorter page stayed with the panel instead of going back to the
    // pool.
    EXPECT_EQ(mPool.IdleCount(), 0u);
}

TEST_F(MaterialPanelTest, AnEmptyPageShowsTheTipsOfItsKindAndHidesTheGrid) {
    roleName = "小明";
    const struct {
        int32_t code;
        int32_t kind;
        int32_t category;
        std::string tips;
    } cases[] = {
        {LEC::UpdateAnimationList, CategoryType::Animation, 0, "【小明】形象没有这一分类的动作."},
        {LEC::UpdateAspectList, CategoryType::Aspect, 0, "【小明】形象没有这一分类的服饰."},
        {LEC::UpdatePackList, CategoryType::Pack, 4, "你的背包中没有【小明】形象的服饰."},
        {LEC::UpdatePackList, CategoryType::Pack, 5, "你的背包中没有变身卡."},
        {LEC::UpdateExpressionList, CategoryType::Expression, 0, "【小明】形象没有这一分类的动作."},
        {LEC::UpdateBackgroundList, CategoryType::Background, 0, "此分类下没有内容."},
        {LEC::UpdateBodyCardList, CategoryType::BodyCard, 0, "此分类下没有内容."},
        {LEC::UpdateFaceList, CategoryType::Face, 0, "此分类下没有内容."},
    };
    auto three = Page(3);
    auto some = Pointers(three);
    std::vector<ItemInfo*> none;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tips);
        kind = c.kind;
        categoryId = c.category;
        // The list of three puts the grid up first, so the checks below prove that the empty list
        // took it down. Its three cells are kept.
        SendList(c.code, &some);
        SendList(c.code, &none);
        EXPECT_EQ(Items().GetTipsStatic().GetWindowText(), c.tips);
        EXPECT_TRUE(Items().GetTipsStatic().IsWindowVisible());
        EXPECT_FALSE(Items().GetThumbnailPanel()->IsWindowVisible());
        EXPECT_EQ(Cells().size(), 3u);
    }
    std::vector<ScriptItemInfo*> noScripts;
    int32_t page = 0;
    // Scripts have their own record type and go out through SendLogic directly; the one zero
    // serves for both number arguments.
    SendLogic(mApp.dispatcher, LEC::UpdateScriptList, &noScripts, &page, &page);
    EXPECT_EQ(Items().GetTipsStatic().GetWindowText(), "此分类下没有内容.");
}

TEST_F(MaterialPanelTest, ANullListChangesNeitherCaptionNorGrid) {
    auto items = Page(3);
    auto list = Pointers(items);
    SendList(LEC::UpdateAspectList, &list);
    // Changed before the null list is sent, so a caption that still shows the old name proves that
    // the list was dropped before the caption was updated.
    categoryName = "鞋子";
    SendList(LEC::UpdateAspectList, static_cast<std::vector<ItemInfo*>*>(nullptr));
    EXPECT_EQ(mPanel->GetCaptionPanel().GetCaptionStatic().GetWindowText(), "帽子");
    EXPECT_EQ(Cells().size(), 3u);
    EXPECT_EQ(VisibleCells(), 3u);
}

// The flags go by cell index: 1, 0, 1 greys cell 1 alone. Sending a list again, even the same one,
// enables it.
TEST_F(MaterialPanelTest, DisablingGreysOnlyTheCellsFlaggedZeroUntilTheNextList) {
    kind = CategoryType::Pack;
    categoryId = 4;
    MakePanel(true);
    auto items = Page(3);
    auto list = Pointers(items);
    SendList(LEC::UpdatePackList, &list);
    std::vector<int32_t> usable{1, 0, 1};
    SendLogic(mApp.dispatcher, LEC::DisableThumbnail, &usable);
    // It is the picture inside the cell that gets disabled, so its handle is asked, not the
    // cell's.
    auto enabled = [&](size_t i) { return win::IsWindowEnabled(Cells()[i]->GetPicture()->GetSafeHwnd()); };
    EXPECT_TRUE(enabled(0));
    EXPECT_FALSE(enabled(1));
    EXPECT_TRUE(enabled(2));
    SendList(LEC::UpdatePackList, &list);
    EXPECT_TRUE(enabled(1));
}

// Filter 0 shows as a checked box, so the click must ask for filter 1 and leave the box unchecked.
TEST_F(MaterialPanelTest, TheBackpackBoxShowsFilterZeroCheckedAndAClickAsksForTheOther) {
    kind = CategoryType::Pack;
    categoryId = 4;
    filter = 0;
    MakePanel(true);
    auto items = Page(2);
    auto list = Pointers(items);
    SendList(LEC::UpdatePackList, &list);
    CursorButton* box = mPanel->GetCaptionPanel().GetFilterButton();
    ASSERT_NE(box, nullptr);
    EXPECT_TRUE(box->IsWindowVisible());
    EXPECT_EQ(box->GetCheck(), ui::BST_CHECKED);
    // The caption's box reaches under the check box; a new caption leaves the check box drawn.
    PumpMessages();
    mPanel->GetCaptionPanel().GetCaptionStatic().SetWindowText("背包");
    PumpMessages();
    win::WindowImage screen;
    ASSERT_TRUE(win::GetWindowImage(mParent.GetSafeHwnd(), &screen));
    const win::RECT place = box->GetWindowRect();
    // Counts the dark pixels in the box's area: both bits 16 to 23 and bits 8 to 15 must be below
    // 0x80. Black counts, white does not.
    int32_t ink = 0;
    for (int32_t y = place.top + 2; y < place.bottom; ++y)
        for (int32_t x = place.left; x < place.right; ++x) {
            const uint32_t p = screen.pixels[size_t(y) * size_t(screen.screenRect.Width()) + size_t(x)];
            ink += ((p >> 16) & 0xFF) < 0x80 && ((p >> 8) & 0xFF) < 0x80;
        }
    EXPECT_GT(ink, 20) << "the check box's square and words";
    // Sends the caption panel the notification that a click on its box produces, so no mouse is
    // needed.
    mPanel->GetCaptionPanel().SendMessage(win::WM_COMMAND, Command(MaterialCaptionPanel::kFilterId, ui::BN_CLICKED),
                                          reinterpret_cast<win::LPARAM>(box->GetSafeHwnd()));
    EXPECT_EQ(SentOf(UEC::SelectFilter), (std::vector<Sent>{{UEC::SelectFilter, nullptr, 1}}));
    EXPECT_EQ(box->GetCheck(), ui::BST_UNCHECKED);
    // In category 5 the same panel hides its box, though the button still exists.
    categoryId = 5;
    SendList(LEC::UpdatePackList, &list);
    EXPECT_FALSE(box->IsWindowVisible());
}

// Without the flag there is no button object at all, which differs from a box hidden by its
// category.
TEST_F(MaterialPanelTest, OnlyTheBackpackPanelHasTheBox) {
    EXPECT_EQ(mPanel->GetCaptionPanel().GetFilterButton(), nullptr);
}

// The five cells turn idle when the first panel goes, and the second panel takes them over. A
// created count that is still 5 proves that no new cell was made.
TEST_F(MaterialPanelTest, TheCellsGoBackToThePoolWithThePanel) {
    auto items = Page(5);
    auto list = Pointers(items);
    SendList(LEC::UpdateAspectList, &list);
    DropPanel();
    EXPECT_EQ(mPool.IdleCount(), 5u);
    MakePanel(false);
    SendList(LEC::UpdateAspectList, &list);
    EXPECT_EQ(mPool.CreatedCount(), 5u);
    EXPECT_EQ(VisibleCells(), 5u);
}

TEST_F(MaterialPanelTest, AFlipPaintsEachPictureAndCaptionOnceAndTheSamePageAgainPaintsNothing) {
    LoadSkin({{MaterialItemsPanel::kCellSkinId, 0xFFFFFFFF}, {ThumbnailImage::kBackgroundSkinId, 0xFFEEEEEE}});
    auto first = Page(9);
    auto second = Page(9, 10);
    auto firstList = Pointers(first);
    auto secondList = Pointers(second);
    // A picture of its own colour for every item: key "thumb/N.png" is item N's.
    std::vector<gdi::Image> pictures(18);
    // Gives each index its own colour: 0 gives 0xFF0A0612 and 17 gives 0xFFB46D44. The product
    // never reaches the top byte, so alpha stays 0xFF.
    auto colour = [](size_t i) { return 0xFF000000u | static_cast<uint32_t>(i + 1) * 0x0A0612u; };
    for (size_t i = 0; i < pictures.size(); ++i) Fill(pictures[i], 100, 75, colour(i));
    // Dropping the six characters of "thumb/" leaves "10.png" for item 10; std::stoi stops at the
    // dot and reads 10, which selects pictures[9].
    auto picture = [&](const std::string& key) -> gdi::Image& {
        return pictures[static_cast<size_t>(std::stoi(key.substr(6)) - 1)];
    };
    auto flip = [&](std::vector<ItemInfo*>* list, int32_t page) { ShowAspectList(list, picture, page, 2); };
    flip(&firstList, 0);
    ASSERT_EQ(Cells().size(), 9u);
    std::vector<ThumbnailStratege*> strategies;
    // Watching starts once the first page is up, so making the cells and painting them for the
    // first time is not counted.
    PaintCounter paints;
    paints.Watch(Items().GetSafeHwnd());
    paints.Watch(Items().GetThumbnailPanel()->GetSafeHwnd());
    for (ThumbnailWnd* cell : Cells()) {
        strategies.push_back(cell->GetStrategy());
        paints.Watch(cell->GetSafeHwnd());
        paints.Watch(cell->GetPicture()->GetSafeHwnd());
        paints.Watch(cell->GetCaption().GetSafeHwnd());
    }

    flip(&secondList, 1);
    // Neither the panel nor the grid may repaint, since that would redraw the area behind the
    // cells during a flip.
    EXPECT_EQ(paints.Of(Items().GetSafeHwnd()), 0);
    EXPECT_EQ(paints.Of(Items().GetThumbnailPanel()->GetSafeHwnd()), 0);
    const win::WindowImage look = Look(mParent.GetSafeHwnd());
    for (size_t i = 0; i < Cells().size(); ++i) {
        ThumbnailWnd* cell = Cells()[i];
        // The same strategy object as before the flip shows that the cell was refilled, not given
        // a new strategy.
        EXPECT_EQ(cell->GetStrategy(), strategies[i]) << i;
        EXPECT_LE(paints.Of(cell->GetSafeHwnd()), 1) << i;
        EXPECT_EQ(paints.Of(cell->GetPicture()->GetSafeHwnd()), 1) << i;
        EXPECT_EQ(paints.Of(cell->GetCaption().GetSafeHwnd()), 1) << i;
        // The second page starts at item 10, so cell 0 shows "item 10" with colour(9), and cell i
        // shows item i + 10 with colour(i + 9).
        EXPECT_EQ(cell->GetCaption().GetWindowText(), "item " + std::to_string(i + 10));
        const win::RECT picture = cell->GetPicture()->GetWindowRect();
        EXPECT_EQ(PixelAt(look, (picture.left + picture.right) / 2, (picture.top + picture.bottom) / 2), colour(i + 9))
            << i;
    }
    EXPECT_EQ(mPool.CreatedCount(), 9u);

    // From here the counts cover just the repeat of the page already shown, which must not paint
    // any cell, picture or caption.
    paints.Reset();
    flip(&secondList, 1);
    for (ThumbnailWnd* cell : Cells()) {
        EXPECT_EQ(paints.Of(cell->GetSafeHwnd()), 0);
        EXPECT_EQ(paints.Of(cell->GetPicture()->GetSafeHwnd()), 0);
        EXPECT_EQ(paints.Of(cell->GetCaption().GetSafeHwnd()), 0);
        // Rules out that the paint counts are 0 because the picture was hidden.
        EXPECT_TRUE(cell->GetPicture()->IsWindowVisible());
    }
}

// A shorter page leaves the panel's own background where the cells it does not use stood.
TEST_F(MaterialPanelTest, AShorterPageShowsTheBackgroundWhereTheCellsItLeavesOutStood) {
    LoadSkin({{MaterialItemsPanel::kCellSkinId, 0xFFFFFFFF}, {ThumbnailImage::kBackgroundSkinId, 0xFFEEEEEE}});
    auto nine = Page(9);
    auto three = Page(3, 10);
    auto nineList = Pointers(nine);
    auto threeList = Pointers(three);
    gdi::Image picture;
    Fill(picture, 100, 75, 0xFFCC2211);
    auto show = [&](std::vector<ItemInfo*>* list) {
        ShowAspectList(list, [&picture](const std::string&) -> gdi::Image& { return picture; });
    };
    show(&nineList);
    ASSERT_EQ(Cells().size(), 9u);
    std::vector<win::RECT> places;
    for (ThumbnailWnd* cell : Cells()) places.push_back(cell->GetWindowRect());
    // The panel's background, as it shows above the first cell.
    const win::WindowImage before = Look(mParent.GetSafeHwnd());
    // Three pixels above the first cell lies outside every cell, because the first row starts 10
    // below the grid's top.
    const uint32_t background = PixelAt(before, places[0].left + 2, places[0].top - 3);
    // The cell skin is loaded as white, so with a white background a cell left standing could pass
    // for background.
    ASSERT_NE(background, 0xFFFFFFFFu);
    EXPECT_EQ(PixelAt(before, (places[5].left + places[5].right) / 2, (places[5].top + places[5].bottom) / 2), 0xFFCC2211u);

    show(&threeList);
    const win::WindowImage look = Look(mParent.GetSafeHwnd());
    // Cells 3 to 8 are those the three-item page leaves out. The middle and two opposite corners
    // are probed, so a leftover picture and a leftover cell edge both show up.
    for (size_t i = 3; i < places.size(); ++i) {
        const win::RECT& r = places[i];
        for (win::POINT at : {win::POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2}, win::POINT{r.left + 2, r.top + 2},
                              win::POINT{r.right - 3, r.bottom - 3}})
            EXPECT_EQ(PixelAt(look, at.x, at.y), background) << "cell " << i << " at " << at.x << ',' << at.y;
    }
}

TEST_F(MaterialPanelTest, TheSamePageAgainUnderTheMouseEndsThePicturesHoverAsANewOneDoes) {
    auto first = Page(3);
    auto second = Page(3, 4);
    auto firstList = Pointers(first);
    auto secondList = Pointers(second);
    gdi::Image picture;
    Fill(picture, 100, 75, 0xFF00FF00);
    // The first round sends the same page again, the second a page with other items; both must end
    // the hover.
    for (std::vector<ItemInfo*>* next : {&firstList, &secondList}) {
        SendList(LEC::UpdateAspectList, &firstList);
        SendPicture("thumb/1.png", picture);
        const win::RECT rect = Cells()[0]->GetPicture()->GetWindowRect();
        MouseTo({(rect.left + rect.right) / 2 + 1, (rect.top + rect.bottom) / 2});
        // The hover has to be real before the list arrives, or the checks after it would pass
        // without proving anything.
        ASSERT_TRUE(Cells()[0]->GetPicture()->IsHovered());
        ASSERT_TRUE(Cells()[0]->GetHighLight()->IsWindowVisible());
        // The mouse stays where it is, so it is the list that must end the hover, not the pointer
        // leaving the picture.
        SendList(LEC::UpdateAspectList, next);
        // The second page starts at item 4, so its first cell waits for another picture key.
        SendPicture(next == &firstList ? "thumb/1.png" : "thumb/4.png", picture);
        EXPECT_FALSE(Cells()[0]->GetPicture()->IsHovered());
        EXPECT_FALSE(Cells()[0]->GetHighLight()->IsWindowVisible());
        EXPECT_FALSE(Cells()[0]->GetPicture()->GetButton(1)->IsWindowVisible());
        EXPECT_TRUE(Cells()[0]->GetPicture()->IsWindowVisible());
        // Takes the pointer off the cells and lets time pass, so the next round starts without a
        // hover.
        MouseTo({400, 500});
        mApp.Tick(40);
    }
}

// ---- page buttons ----

class PageButtonPanelTest : public MaterialPanelTest {
protected:
    PageButtonPanel& Buttons() { return mPanel->GetPageButtonPanel(); }
    bool Enabled(win::UINT id) { return win::IsWindowEnabled(Buttons().GetButton(id).GetSafeHwnd()); }
    // One item is enough, as these tests look at the page numbers. The page counts from 0, while
    // the text shown counts from 1.
    void Pages(int32_t page, int32_t pages) {
        auto items = Page(1);
        auto list = Pointers(items);
        SendList(LEC::UpdateAspectList, &list, page, pages);
    }
    // Hands the Return key straight to the edit's PreTranslateMessage. It must report the key as
    // used even when the typed number is not a valid page.
    void Type(const std::string& text) {
        Buttons().GetEdit().SetWindowText(text);
        win::MSG key{};
        key.hwnd = Buttons().GetEdit().GetSafeHwnd();
        key.message = win::WM_KEYDOWN;
        key.wParam = win::VK_RETURN;
        EXPECT_TRUE(Buttons().GetEdit().PreTranslateMessage(&key));
    }
    // Sends the notification whatever the button's state, so the handler is reached for a disabled
    // button as well.
    void Click(win::UINT id) {
        Buttons().SendMessage(win::WM_COMMAND, Command(id, ui::BN_CLICKED),
                              reinterpret_cast<win::LPARAM>(Buttons().GetButton(id).GetSafeHwnd()));
    }
};

// The page is clamped to 0 through pages - 1 and shown plus one: of 3 pages, INT32_MAX shows as 3
// and -5 as 1. A negative page count shows as 0/0. The extreme rows also prove that the clamping
// does not overflow.
TEST_F(PageButtonPanelTest, TheTextAndButtonsFollowThePageOfTheList) {
    const struct {
        int32_t page, pages;
        std::string text;
        bool first, prev, next, last;
    } cases[] = {
        {0, 3, "第1/3页", false, false, true, true},
        {1, 3, "第2/3页", true, true, true, true},
        {2, 3, "第3/3页", true, true, false, false},
        {0, 1, "第1/1页", false, false, false, false},
        {0, 0, "第0/0页", false, false, false, false},
        {INT32_MAX, 3, "第3/3页", true, true, false, false},
        {-5, 3, "第1/3页", false, false, true, true},
        {INT32_MAX, INT32_MIN, "第0/0页", false, false, false, false},
        {INT32_MIN, INT32_MAX, "第1/2147483647页", false, false, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        Pages(c.page, c.pages);
        EXPECT_EQ(Buttons().GetPageText().GetWindowText(), c.text);
        EXPECT_EQ(Enabled(PageButtonPanel::kFirstId), c.first);
        EXPECT_EQ(Enabled(PageButtonPanel::kPrevId), c.prev);
        EXPECT_EQ(Enabled(PageButtonPanel::kNextId), c.next);
        EXPECT_EQ(Enabled(PageButtonPanel::kLastId), c.last);
        // Nothing has been typed into the edit, and the go button stays disabled whatever the
        // page.
        EXPECT_FALSE(Enabled(PageButtonPanel::kGoId));
    }
}

TEST_F(PageButtonPanelTest, WithoutPagesEveryCommandIsIgnored) {
    Pages(0, 0);
    for (win::UINT id : {PageButtonPanel::kFirstId, PageButtonPanel::kPrevId, PageButtonPanel::kNextId,
                         PageButtonPanel::kLastId}) {
        Click(id);
    }
    Type("1");
    EXPECT_TRUE(SentOf(UEC::SelectPage).empty());
    // A panel still enabled shows that the ignored commands did not start a wait for a list.
    EXPECT_TRUE(win::IsWindowEnabled(Buttons().GetSafeHwnd()));
}

TEST_F(PageButtonPanelTest, ATypedPageAsksForItAndWaitsForTheList) {
    Pages(0, 3);
    Type("2");
    // The typed number counts from 1 and the request from 0, so "2" asks for page 1.
    EXPECT_EQ(SentOf(UEC::SelectPage), (std::vector<Sent>{{UEC::SelectPage, nullptr, 1}}));
    EXPECT_EQ(Buttons().GetEdit().GetWindowText(), "");
    EXPECT_FALSE(win::IsWindowEnabled(Buttons().GetSafeHwnd()));
    Pages(1, 3);
    EXPECT_TRUE(win::IsWindowEnabled(Buttons().GetSafeHwnd()));
    EXPECT_EQ(Buttons().GetPageText().GetWindowText(), "第2/3页");
}

// With page 1 of 3 showing, "2" is the current page, while "0" and "9" lie outside 1 to 3. All of
// them are dropped without a request, so the panel stays enabled.
TEST_F(PageButtonPanelTest, TheCurrentPageTypedSendsNothingButEmptiesTheEdit) {
    Pages(1, 3);
    Type("2");
    Type("0");
    Type("9");
    EXPECT_TRUE(SentOf(UEC::SelectPage).empty());
    EXPECT_EQ(Buttons().GetEdit().GetWindowText(), "");
    EXPECT_TRUE(win::IsWindowEnabled(Buttons().GetSafeHwnd()));
}

TEST_F(PageButtonPanelTest, ThePageCommandsAskForTheirPages) {
    Pages(1, 4);
    for (win::UINT id : {PageButtonPanel::kFirstId, PageButtonPanel::kPrevId, PageButtonPanel::kNextId,
                         PageButtonPanel::kLastId}) {
        Click(id);
        // Answers with the page unchanged, which enables the panel again and makes each command
        // count from page 1. The requests are therefore 0, 0, 2 and 3.
        Pages(1, 4);
    }
    const std::vector<Sent> expected{{UEC::SelectPage, nullptr, 0}, {UEC::SelectPage, nullptr, 0},
                                     {UEC::SelectPage, nullptr, 2}, {UEC::SelectPage, nullptr, 3}};
    EXPECT_EQ(SentOf(UEC::SelectPage), expected);
}

TEST_F(PageButtonPanelTest, ARequestWithoutAListEnablesThePanelAfterTheTimeOut) {
    ASSERT_TRUE(mApp.clock.Start());
    Pages(0, 3);
    Click(PageButtonPanel::kNextId);
    ASSERT_FALSE(win::IsWindowEnabled(Buttons().GetSafeHwnd()));
    // Stops 100 short of the time-out, where the panel must still wait; the next tick of 200 goes
    // 100 past it.
    mApp.Tick(static_cast<uint32_t>(gClientConst.PAGE_REQUEST_TIMEOUT) - 100);
    EXPECT_FALSE(win::IsWindowEnabled(Buttons().GetSafeHwnd()));
    mApp.Tick(200);
    EXPECT_TRUE(win::IsWindowEnabled(Buttons().GetSafeHwnd()));
    Click(PageButtonPanel::kNextId);
    // The second click got through as a new request, so the time-out ended the wait completely and
    // did not just enable the window.
    EXPECT_EQ(SentOf(UEC::SelectPage).size(), 2u);
}

}  // namespace
}  // namespace tavlin::test
