/*
 * Drives the shop's CastPanel and the backpack's PackPanel with window commands and dispatcher
 * events, then checks the category bar, the material grid, the preview buttons and the token
 * purchase. The probe mCast plays the category logic: when a caption is clicked, it says through
 * pointers in the events whether the kind changes and whether work is unsaved. The click does not
 * change the current kind by itself; a test does that with Switched, which also announces it.
 * Results are read from recorded events, the ConfirmBox singleton, window state and, for the
 * captions, pixels.
 */
#include "library/client/studio/window/CastPanel.h"

#include <gtest/gtest.h>

#include "library/client/items/BuyItemProcessor.h"
#include "library/client/studio/window/ConfirmBox.h"
#include "library/client/studio/window/ImageAdjustWnd.h"
#include "library/client/ui/DialogManager.h"
#include "library/common/ClientOptions.h"
#include "library/common/LayoutKeys.h"
#include "library/common/NEC.h"
#include "tests/library/client/studio/window/MaterialTestSupport.h"
#include "tests/library/common/LogCapture.h"

namespace tavlin::test {
namespace {

// A parent of 0 makes a top-level entry; any other parent has to come earlier in the list, as the
// tree is filled in order.
CategoryData Category(int32_t id, int32_t parent, const std::string& name) {
    CategoryData data;
    data.id = id;
    data.parentId = parent;
    data.name = name;
    return data;
}

// The shop's or the backpack's main panel over the stand-in category and cast logics.
class CastPanelTest : public MaterialFixture {
protected:
    void SetUp() override {
        MaterialFixture::SetUp();
        ASSERT_TRUE(mApp.clock.Start());
        // Collects the prompt texts instead of showing boxes, so a failed purchase can be checked
        // by its message.
        Helper::Hooks().promptBox = [this](const std::string& text, win::HWND, bool, uint32_t) {
            prompts.push_back(text);
        };
        kind = 0;
        Make(false);
    }
    // The order matters. Boxes and the panel go first, then the clock moves on by the token
    // timeout so that purchases still waiting for a reply expire and can be freed. The prompt hook
    // is cleared after that, so a prompt raised by an expiring purchase would still land in the
    // list. The base fixture comes last because the steps above use its application.
    void TearDown() override {
        ConfirmBox::DestroyInstance();
        DialogManager::GetInstance().DestroyAllDialogs();
        DropPanel();
        mApp.Tick(static_cast<uint32_t>(gClientConst.BUY_TOKEN_TIMEOUT));
        BuyItemProcessor::FreeFinished();
        Helper::Hooks().promptBox = nullptr;
        MaterialFixture::TearDown();
    }
    void Make(bool backpack) {
        // The old panel is dropped first, so two panels never share the parent. A failed ASSERT
        // below leaves just this helper, not the calling test.
        DropPanel();
        mPanel = backpack ? std::make_unique<PackPanel>() : std::make_unique<CastPanel>();
        ASSERT_TRUE(mPanel->Create(gLayout.TAVLIN_MAIN_PANEL_RECT, &mParent, 0xFFFF, 0, win::WS_CHILD | win::WS_VISIBLE));
    }
    void DropPanel() {
        // Nothing exists yet on the first call from SetUp, and TearDown may follow a failed
        // creation. The window is destroyed while its object is still alive.
        if (!mPanel) return;
        mPanel->DestroyWindow();
        mPanel.reset();
    }
    CategoryControlBar& Bar() { return mPanel->GetBarPanel().GetBar(); }
    // Sorts the sections by the screen position of their headers, so the result shows what the
    // user sees from top to bottom and not the order of storage. A header's control id is its
    // category kind.
    std::vector<int32_t> SectionKinds() {
        std::vector<std::pair<int32_t, int32_t>> byTop;
        for (const auto& section : Bar().GetSections()) {
            byTop.emplace_back(section.header->GetWindowRect().top, section.header->GetDlgCtrlID());
        }
        std::sort(byTop.begin(), byTop.end());
        std::vector<int32_t> kinds;
        for (const auto& [top, id] : byTop) kinds.push_back(id);
        return kinds;
    }
    void ClickCaption(int32_t kindId) {
        // The caption's control id equals the kind, so the bar gets the same command that a click
        // on the header would send.
        Bar().SendMessage(win::WM_COMMAND, Command(static_cast<win::UINT>(kindId), ui::BN_CLICKED), 0);
    }
    // The category logic switching kinds as it does: the kind, then LEC::SelectCategoryType.
    void Switched(int32_t to) {
        // The kind is set before the event goes out because handlers look up the current kind
        // while they run; the other way round they would refresh for the old one.
        kind = to;
        SendLogic(mApp.dispatcher, LEC::SelectCategoryType, static_cast<CategoryType::Enum>(to));
    }
    // Valid just for a section the bar holds: GetSectionPanel returns null for others, as the shop
    // does for Script.
    size_t TreeCount(int32_t section) { return Bar().GetSectionPanel(section)->GetTree().GetCount(); }

    std::unique_ptr<CastPanel> mPanel;
    // The answer mCast gives when asked whether leaving the current kind needs a confirmation.
    bool unsaved = false;
    std::vector<std::string> prompts;
    std::vector<int32_t> asked;  // kinds of UEC::NeedChangeCategoryType
    // Answers during delivery by writing through the pointers the sender passed. With kind at
    // Face, a click on Face gets false and one on Aspect gets true. It is declared after the
    // members its lambda uses, so they are there before the first event and outlive the probe.
    EventProbe mCast{mApp.dispatcher, EventType::UserInterface, [this](Event* e) {
                         if (e->GetCode() == UEC::NeedChangeCategoryType) {
                             int32_t to = 0;
                             e->GetUserData().Get(to);
                             asked.push_back(to);
                             *PointerParam<bool>(e->GetPayload3()) = to != kind;
                         } else if (e->GetCode() == UEC::NeedConfirmChangeCategoryType) {
                             *PointerParam<bool>(e->GetUserData()) = unsaved;
                         }
                     }};
};

TEST_F(CastPanelTest, TheShopBarHoldsFaceAspectAndBodyCardFromTheTop) {
    EXPECT_EQ(SectionKinds(), (std::vector<int32_t>{CategoryType::Face, CategoryType::Aspect, CategoryType::BodyCard}));
    // The shop has no Script section, so this list must be ignored rather than create one or spill
    // into the three others.
    std::vector<CategoryData> scripts{Category(1, 0, "爱情")};
    SendLogic(mApp.dispatcher, LEC::UpdateScriptCategories, &scripts);
    EXPECT_EQ(Bar().GetSectionPanel(CategoryType::Script), nullptr);
    for (int32_t section : {CategoryType::Face, CategoryType::Aspect, CategoryType::BodyCard}) {
        EXPECT_EQ(TreeCount(section), 0u);
    }
    // Replaces the shop's panel; the backpack's bar holds the single Pack section, and its caption
    // panel has a filter button.
    Make(true);
    EXPECT_EQ(SectionKinds(), std::vector<int32_t>{CategoryType::Pack});
    ASSERT_NE(mPanel->GetMaterialPanel().GetCaptionPanel().GetFilterButton(), nullptr);
}

TEST_F(CastPanelTest, AListTwiceAddsNothingAndAChildBeforeItsParentStopsTheFilling) {
    // Entry 21 hangs below entry 2 and counts as well, so the tree holds 3. Sending the same list
    // again must leave it at 3, not 6.
    std::vector<CategoryData> faces{Category(1, 0, "圆脸"), Category(2, 0, "方脸"), Category(21, 2, "大方脸")};
    SendLogic(mApp.dispatcher, LEC::UpdataFaceCategories, &faces);
    EXPECT_EQ(TreeCount(CategoryType::Face), 3u);
    SendLogic(mApp.dispatcher, LEC::UpdataFaceCategories, &faces);
    EXPECT_EQ(TreeCount(CategoryType::Face), 3u);
    LogCapture log;
    // Entry 11 names parent 1, which is not in the tree yet. The error ends the filling there, so
    // even the valid entry 1 behind it is not added and the count stays 0 instead of 1.
    std::vector<CategoryData> hats{Category(11, 1, "小帽"), Category(1, 0, "帽子")};
    SendLogic(mApp.dispatcher, LEC::UpdateAspectCategories, &hats);
    EXPECT_TRUE(log.Has(LogLevel::Error, "fail add tree小帽"));
    EXPECT_EQ(TreeCount(CategoryType::Aspect), 0u);
}

TEST_F(CastPanelTest, ClickingTheOpenKindAsksOnlyWhetherItChanges) {
    kind = CategoryType::Face;
    // Clears what was recorded before the click, so the check below sees just the click's own
    // events.
    sent.clear();
    ClickCaption(CategoryType::Face);
    EXPECT_EQ(asked, std::vector<int32_t>{CategoryType::Face});
    EXPECT_TRUE(SentOf(UEC::SelectCategoryType).empty());
    EXPECT_EQ(ConfirmBox::GetInstance(), nullptr);
}

TEST_F(CastPanelTest, UnsavedChangesAskFirstAndOkSwitchesWhileCancelKeepsTheKind) {
    ClickCaption(CategoryType::Face);
    Switched(CategoryType::Face);
    // The last value is the kind: Face is 6 here, and Aspect further down is 4. The click merely
    // requests the change; Switched above carries it out.
    EXPECT_EQ(SentOf(UEC::SelectCategoryType), (std::vector<Sent>{{UEC::SelectCategoryType, nullptr, 6}}));
    unsaved = true;
    sent.clear();
    ClickCaption(CategoryType::Aspect);
    ASSERT_NE(ConfirmBox::GetInstance(), nullptr);
    // The text names the kind being left, Face, not the clicked Aspect.
    EXPECT_EQ(ConfirmBox::GetInstance()->GetText(), "【换脸】还没有保存，确定要切换吗？");
    EXPECT_TRUE(SentOf(UEC::SelectCategoryType).empty());
    win::SendMessage(ConfirmBox::GetInstance()->GetSafeHwnd(), win::WM_COMMAND, ui::IDCANCEL, 0);
    PumpMessages();
    // Lets posted messages and queued events run first, so that a switch sent late after the
    // cancel would be noticed.
    mApp.dispatcher.DispatchAll();
    EXPECT_TRUE(SentOf(UEC::SelectCategoryType).empty());
    // The selection is an index from the top, not a kind: 0 is Face, 1 is Aspect and 2 is
    // BodyCard. Cancelling has to leave Face selected.
    EXPECT_EQ(Bar().GetSelected(), 0);
    ClickCaption(CategoryType::Aspect);
    ASSERT_NE(ConfirmBox::GetInstance(), nullptr);
    win::SendMessage(ConfirmBox::GetInstance()->GetSafeHwnd(), win::WM_COMMAND, ui::IDOK, 0);
    PumpMessages();
    mApp.dispatcher.DispatchAll();
    // One entry is expected although Face was requested earlier, because the record was cleared
    // before the first click on Aspect.
    EXPECT_EQ(SentOf(UEC::SelectCategoryType), (std::vector<Sent>{{UEC::SelectCategoryType, nullptr, 4}}));
    EXPECT_EQ(Bar().GetSelected(), 1);
}

TEST_F(CastPanelTest, FacesShowTheFaceAdjustPanelOverTwoRowsAndOtherKindsFourRows) {
    CastMaterialPanel& material = mPanel->GetMaterialPanel();
    auto itemsRect = [&] {
        // Window rectangles are in screen coordinates while the layout counts from the material
        // panel's corner, so the corner is subtracted.
        win::RECT rect = material.GetItemsPanel().GetWindowRect();
        const win::RECT outer = material.GetWindowRect();
        return win::RECT{rect.left - outer.left, rect.top - outer.top, rect.right - outer.left, rect.bottom - outer.top};
    };
    EXPECT_EQ(material.GetFaceAdjustPanel(), nullptr);
    EXPECT_EQ(itemsRect(), gLayout.CAST_MATERIAL_ITEMS_PANEL_RECT);
    Switched(CategoryType::Face);
    ASSERT_NE(material.GetFaceAdjustPanel(), nullptr);
    EXPECT_TRUE(material.GetFaceAdjustPanel()->IsWindowVisible());
    EXPECT_EQ(itemsRect(), gLayout.FACE_MATERIAL_ITEMS_PANEL_RECT);
    EXPECT_EQ(material.GetItemsPanel().mRows, 2);
    Switched(CategoryType::Aspect);
    // The adjust panel exists just while faces are shown; leaving the kind removes it and gives
    // its space back to the grid, which returns from 2 rows to 4.
    EXPECT_EQ(material.GetFaceAdjustPanel(), nullptr);
    EXPECT_EQ(material.GetItemsPanel().mRows, 4);
    EXPECT_EQ(itemsRect(), gLayout.CAST_MATERIAL_ITEMS_PANEL_RECT);
}

// Outfits fill the grid; the morph cards' page of one and the faces' of three that follow show no
// caption of the cells they leave out, neither as a window nor as pixels.
TEST_F(CastPanelTest, AKindWithFewerCellsShowsNoCaptionOfTheCellsItLeavesOut) {
    // Light cell skins leave the caption text as the dark part: their low bytes are 0xFF and 0xEE,
    // above the 0x80 limit used by inked.
    LoadSkin({{MaterialItemsPanel::kCellSkinId, 0xFFFFFFFF}, {ThumbnailImage::kBackgroundSkinId, 0xFFEEEEEE}});
    MaterialItemsPanel& items = mPanel->GetMaterialPanel().GetItemsPanel();
    gdi::Image picture;
    // The picture's low byte is 0x11, so a picture drawn into a caption rectangle would count as
    // ink too.
    Fill(picture, 100, 75, 0xFFCC2211);
    auto show = [&](int32_t to, int32_t code, int32_t count) {
        Switched(to);
        auto page = Page(count);
        auto list = Pointers(page);
        SendList(code, &list);
        // Loops over a copy of the requested keys, since delivering a picture may change the list
        // being walked.
        for (const std::string& key : std::vector<std::string>(loads)) SendPicture(key, picture);
        loads.clear();
        PumpMessages();
    };
    // Dark pixels of a caption's text in the window's look.
    auto inked = [](const win::WindowImage& look, const win::RECT& caption) {
        int32_t dark = 0;
        // The caption is clipped to the captured image, so a cell partly outside it reads no pixel
        // beyond the edge.
        for (int32_t y = std::max(caption.top, 0); y < std::min(caption.bottom, look.screenRect.Height()); ++y)
            for (int32_t x = std::max(caption.left, 0); x < std::min(caption.right, look.screenRect.Width()); ++x)
                dark += (PixelAt(look, x, y) & 0xFF) < 0x80 ? 1 : 0;
        return dark;
    };
    const struct {
        int32_t kind;
        int32_t code;
        int32_t count;
    } pages[] = {{CategoryType::BodyCard, LEC::UpdateBodyCardList, 1}, {CategoryType::Face, LEC::UpdateFaceList, 3}};
    for (const auto& page : pages) {
        SCOPED_TRACE(page.kind);
        // Fills all nine cells anew in each round, so the cells left out afterwards really had a
        // caption that could remain.
        show(CategoryType::Aspect, LEC::UpdateAspectList, 9);
        ASSERT_EQ(items.GetThumbnailWnds().size(), 9u);
        show(page.kind, page.code, page.count);
        const win::WindowImage look = Look(mParent.GetSafeHwnd());
        for (size_t i = 0; i < items.GetThumbnailWnds().size(); ++i) {
            ThumbnailWnd* cell = items.GetThumbnailWnds()[i];
            const win::RECT outer = cell->GetWindowRect();
            const win::RECT caption{outer.left + ThumbnailWnd::kCaptionRect.left, outer.top + ThumbnailWnd::kCaptionRect.top,
                                    outer.left + ThumbnailWnd::kCaptionRect.right,
                                    outer.top + ThumbnailWnd::kCaptionRect.bottom};
            // With one body card, cell 0 stays and cells 1 to 8 must be blank; with three faces,
            // cells 0 to 2 stay.
            const bool kept = static_cast<int32_t>(i) < page.count;
            EXPECT_EQ(cell->IsWindowVisible(), kept) << i;
            EXPECT_EQ(cell->GetPicture()->IsWindowVisible(), kept) << i;
            EXPECT_EQ(cell->GetCaption().GetWindowText().empty(), !kept) << i;
            // A kept cell must show some ink, which also proves that inked can find text;
            // otherwise the zero expected of the others would mean nothing.
            if (kept) EXPECT_GT(inked(look, caption), 0) << i;
            else EXPECT_EQ(inked(look, caption), 0) << i;
        }
    }
}

TEST_F(CastPanelTest, TheBackpacksHalvesSkinSaveAndRevert) {
    Make(true);
    CastPreviewPanel& preview = mPanel->GetPreviewPanel();
    // The backpack starts with no half chosen, so there is nothing to save yet.
    EXPECT_FALSE(preview.GetSaveButton().IsWindowVisible());
    kind = CategoryType::Pack;
    const struct {
        int32_t category;
        int32_t save, revert;
    } cases[] = {{4, 109, 110}, {5, 77, 78}, {4, 109, 110}};
    // The kind stays Pack throughout; the category id picks the half. Id 4 gets the skins the shop
    // uses for Aspect and id 5 those for BodyCard. Returning to 4 at the end shows that the skins
    // change back as well.
    for (const auto& c : cases) {
        categoryId = c.category;
        SendLogic(mApp.dispatcher, LEC::SelectCategoryItem, CategoryType::Pack);
        EXPECT_EQ(preview.GetButtonKind(), c.category);
        EXPECT_EQ(preview.GetSaveButton().mSkinId, c.save);
        EXPECT_EQ(preview.GetRevertButton().mSkinId, c.revert);
        EXPECT_TRUE(preview.GetSaveButton().IsWindowVisible());
        EXPECT_TRUE(preview.GetRevertButton().IsWindowVisible());
    }
}

TEST_F(CastPanelTest, ThePreviewColumnIsTheFiguresPreviewWithTheIntroductionBelow) {
    CastPreviewPanel& preview = mPanel->GetPreviewPanel();
    ASSERT_NE(preview.GetPreviewWnd(), nullptr);
    EXPECT_NE(preview.GetPreviewWnd()->GetSafeHwnd(), nullptr);
    // A result of 0 from rfind with start 0 means the text begins with this label; the balance
    // behind it is left open.
    EXPECT_EQ(preview.GetTokenText().GetWindowText().rfind("我的积分：", 0), 0u);
    ASSERT_NE(preview.GetIntroPanel(), nullptr);
    EXPECT_EQ(win::GetParent(preview.GetIntroPanel()->GetSafeHwnd()), preview.GetSafeHwnd());
    // The face adjust panel is created by this switch, so it cannot be checked earlier.
    Switched(CategoryType::Face);
    FaceAdjustPanel* face = mPanel->GetMaterialPanel().GetFaceAdjustPanel();
    ASSERT_NE(face, nullptr);
    ASSERT_NE(face->mImageAdjustWnd, nullptr);
    EXPECT_TRUE(face->mImageAdjustWnd->IsWindowVisible());
}

TEST_F(CastPanelTest, EveryChangeOfKindOrFigureRefreshesTheButtons) {
    CastPreviewPanel& preview = mPanel->GetPreviewPanel();
    const struct {
        int32_t code;
        int32_t kind;
        int32_t save, revert;
    } cases[] = {{LEC::SelectCategoryItem, CategoryType::Aspect, 109, 110},
                 {LEC::ActiveCast, CategoryType::BodyCard, 77, 78},
                 {LEC::UserAction, CategoryType::Face, 132, 130},
                 {LEC::RevertUserAction, CategoryType::Aspect, 109, 110},
                 {LEC::ActiveCast, CategoryType::Face, 132, 130}};
    // Neighbouring cases differ in kind, so an event that failed to refresh the buttons would
    // leave the previous case's kind and skins and be caught.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        kind = c.kind;
        // Disabled on purpose: the check at the end passes just when the refresh enables the
        // button again.
        preview.GetSaveButton().EnableWindow(false);
        SendLogic(mApp.dispatcher, c.code);
        EXPECT_EQ(preview.GetButtonKind(), c.kind);
        EXPECT_EQ(preview.GetSaveButton().mSkinId, c.save);
        EXPECT_EQ(preview.GetRevertButton().mSkinId, c.revert);
        EXPECT_TRUE(win::IsWindowEnabled(preview.GetSaveButton().GetSafeHwnd()));
    }
}

TEST_F(CastPanelTest, SaveWaitsForTheTokenReplyAndRevertGoesAtOnce) {
    CastPreviewPanel& preview = mPanel->GetPreviewPanel();
    preview.SendMessage(win::WM_COMMAND, Command(CastPreviewPanel::kRevertId, ui::BN_CLICKED), 0);
    EXPECT_EQ(SentOf(UEC::RestoreCast).size(), 1u);
    preview.SendMessage(win::WM_COMMAND, Command(CastPreviewPanel::kSaveId, ui::BN_CLICKED), 0);
    EXPECT_TRUE(SentOf(UEC::SaveCast).empty());
    // One request after both clicks shows that reverting asked for no tokens, while saving is held
    // back until its reply.
    ASSERT_EQ(tokenRequests.size(), 1u);
    // The reply has to carry the id of the waiting request. Id and result travel by address, so
    // both variables must live until the event is delivered.
    int32_t seqId = tokenRequests[0];
    int32_t result = 0;
    TokenRsp reply{seqId, 0, 300};
    mApp.dispatcher.Send(MakeNetworkEvent(NEC::TokenInfo, &reply, &seqId, &result));
    EXPECT_EQ(SentOf(UEC::SaveCast).size(), 1u);
    // A failed reply ends the purchase with prompt 238.
    preview.SendMessage(win::WM_COMMAND, Command(CastPreviewPanel::kSaveId, ui::BN_CLICKED), 0);
    ASSERT_EQ(tokenRequests.size(), 2u);
    seqId = tokenRequests[1];
    result = 1;
    mApp.dispatcher.Send(MakeNetworkEvent(NEC::TokenInfo, &reply, &seqId, &result));
    // Still the one from the first purchase; the failed reply added none.
    EXPECT_EQ(SentOf(UEC::SaveCast).size(), 1u);
    EXPECT_EQ(prompts, std::vector<std::string>{"购买道具失败"});
}

TEST_F(CastPanelTest, TheDefaultKindOpensItsSectionAsACaptionClickWould) {
    SendLogic(mApp.dispatcher, LEC::DefaultSelectCategoryType, CategoryType::BodyCard);
    // The kind is 0 at the start, so mCast reports a change, and with nothing unsaved no box comes
    // between. BodyCard is 5 as a kind but 2 as a position in the bar.
    EXPECT_EQ(asked, std::vector<int32_t>{CategoryType::BodyCard});
    EXPECT_EQ(SentOf(UEC::SelectCategoryType), (std::vector<Sent>{{UEC::SelectCategoryType, nullptr, 5}}));
    EXPECT_EQ(Bar().GetSelected(), 2);
}

}  // namespace
}  // namespace tavlin::test
