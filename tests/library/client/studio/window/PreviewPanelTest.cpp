/*
 * Drives a real preview panel with injected mouse input and logic events, and checks what it sends
 * and shows. The fixture hooks the delivery of events: it hands out a drag manager when asked, and
 * notes the turning ratios and the announced window. Open creates the panel inside the host, so
 * the stored settings and the choice to answer with a manager must be made before it. Mouse
 * positions are in screen coordinates, with the host's corner at (100, 100).
 */
#include "library/client/studio/window/PreviewPanel.h"

#include <string>
#include <vector>

#include "library/client/net/ItemInfo.h"
#include "library/client/net/NetworkEvent.h"
#include "library/client/net/PresenceResponses.h"
#include "library/client/studio/logic/ItemDragManager.h"
#include "library/common/LEC.h"
#include "library/common/UEC.h"
#include "platform/ui/ControlConstants.h"
#include "platform/win/Window.h"
#include "tests/library/client/studio/window/PanelTestSupport.h"

namespace tavlin {
namespace {

class PreviewPanelTest : public test::PanelFixture {
protected:
    void SetUp() override {
        PanelFixture::SetUp();
        mOnEvent = [this](Event* event) {
            // The callback is called for the logic channel as well, and a code says which event it
            // is only together with its channel.
            if (event->GetType() != EventType::UserInterface) return;
            if (event->GetCode() == UEC::PreviewYaw) {
                const float* ratio = PointerParam<float>(event->GetUserData());
                // A missing ratio is stored as -999, so the comparison of the lists fails visibly
                // instead of the event going unnoticed.
                ratios.push_back(ratio ? *ratio : -999.0f);
            } else if (event->GetCode() == UEC::GetItemDragManager && answerManager) {
                // With answerManager off this branch is skipped and the asker's pointer stays
                // untouched, as if nobody had replied.
                if (ItemDragManager** reply = PointerParam<ItemDragManager*>(event->GetUserData())) *reply = &mManager;
            } else if (event->GetCode() == UEC::PreviewWndCreated) {
                ui::Wnd* const* window = event->GetUserData().Get<ui::Wnd*>();
                announced = window ? *window : nullptr;
            }
        };
    }
    void TearDown() override {
        // The panel goes first, while its parent window and the manager it is registered with
        // still exist.
        mPanel.reset();
        PanelFixture::TearDown();
    }
    void Open() {
        mPanel = std::make_unique<PreviewPanel>();
        ASSERT_TRUE(mPanel->Create({0, 0, 262, 387}, &mHost, 7, 0, win::WS_CHILD | win::WS_VISIBLE));
        test::PumpMessages();
    }
    std::string TokenText() const { return mPanel->GetTokenText().GetWindowText(); }

    ItemDragManager mManager{nullptr};
    bool answerManager = true;
    std::vector<float> ratios;
    ui::Wnd* announced = nullptr;
    std::unique_ptr<PreviewPanel> mPanel;
};

// The preview window sits at (12, 11) in the panel, the panel at (100, 100) on the screen.
constexpr win::POINT kInside{200, 200};

TEST_F(PreviewPanelTest, TheWindowIsAnnouncedAndTakesDropsWhileItExists) {
    Open();
    PreviewWnd* preview = mPanel->GetPreviewWnd();
    EXPECT_EQ(announced, preview);
    // Host corner 100 plus the offset (12, 11) gives (112, 111); a size of 240 by 180 gives the
    // far corner (352, 291).
    EXPECT_EQ(preview->GetWindowRect(), (win::RECT{112, 111, 352, 291}));
    EXPECT_EQ(mManager.TargetCount(PreviewWnd::kMaterialDragType), 1u);
    mPanel->DestroyWindow();
    // The manager outlives the window, so the window has to withdraw its registration when it is
    // destroyed.
    EXPECT_EQ(mManager.TargetCount(PreviewWnd::kMaterialDragType), 0u);
}

TEST_F(PreviewPanelTest, WithoutADragManagerTheWindowStillTurnsTheFigure) {
    answerManager = false;
    Open();
    EXPECT_EQ(mManager.TargetCount(PreviewWnd::kMaterialDragType), 0u);
    MoveTo(kInside);
    Button(win::MouseButton::Left, true);
    MoveTo({kInside.x + 10, kInside.y});
    // Ten pixels over the default base of 10 make 1.0.
    EXPECT_EQ(ratios, std::vector<float>{1.0f});
}

TEST_F(PreviewPanelTest, ADragTurnsByTheHorizontalMoveOverTheRatioBase) {
    Open();
    MoveTo(kInside);
    Button(win::MouseButton::Left, true);
    MoveTo({kInside.x + 10, kInside.y + 7});
    MoveTo({kInside.x, kInside.y - 30});
    // Outside the window the capture keeps the moves coming.
    MoveTo({kInside.x + 400, kInside.y});
    Button(win::MouseButton::Left, false);
    MoveTo({kInside.x + 20, kInside.y});
    // Each ratio is measured from the previous position, not from the press: x goes 200, 210, 200,
    // 600, so the steps 10, -10 and 400 over base 10 give 1, -1 and 40. Vertical movement does not
    // count, and the move after the release adds nothing.
    EXPECT_EQ(ratios, (std::vector<float>{1.0f, -1.0f, 40.0f}));
}

TEST_F(PreviewPanelTest, MovesWithoutAPressInsideSendNothing) {
    Open();
    MoveTo(kInside);
    MoveTo({kInside.x + 30, kInside.y});
    MoveTo({500, 500});  // the host, outside the preview
    // The press lands on the host, so moving over the preview with the button held must not start
    // a turn.
    Button(win::MouseButton::Left, true);
    MoveTo(kInside);
    MoveTo({kInside.x + 30, kInside.y});
    Button(win::MouseButton::Left, false);
    EXPECT_TRUE(ratios.empty());
}

TEST_F(PreviewPanelTest, ARightClickResetsOnlyInsideTheWindow) {
    Open();
    Click({500, 500}, win::MouseButton::Right);
    EXPECT_EQ(Count(EventType::UserInterface, UEC::PreviewReset), 0);
    Click(kInside, win::MouseButton::Right);
    EXPECT_EQ(Count(EventType::UserInterface, UEC::PreviewReset), 1);
}

TEST_F(PreviewPanelTest, TheRatioBaseComesFromTheStoreAndFallsBackWhenNotPositive) {
    struct Case {
        const char* store;
        int32_t base;
    };
    const Case cases[] = {{"", 10}, {"TurningRatioBase=20\n", 20}, {"TurningRatioBase=0\n", 10},
                          {"TurningRatioBase=-5\n", 10}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.store);
        // Writing the store also drops the loaded configuration, so the PreviewWnd constructed
        // next reads the new text. A missing key, zero and a negative number each give 10.
        WriteSystemStore(std::string("[DebugOption]\n") + c.store);
        EXPECT_EQ(PreviewWnd().GetTurningRatioBase(), c.base);
    }
    WriteSystemStore("[DebugOption]\nTurningRatioBase=0\n");
    Open();
    MoveTo(kInside);
    Button(win::MouseButton::Left, true);
    MoveTo({kInside.x - 10, kInside.y});
    // A base of 0 would mean dividing by zero; with the fallback, -10 over 10 gives -1.
    EXPECT_EQ(ratios, std::vector<float>{-1.0f});
}

TEST_F(PreviewPanelTest, DroppedMaterialsAskForTheirKindOfItem) {
    ItemInfo aspect, background, bodycard, other;
    aspect.itemType = 2;
    background.itemType = 4;
    bodycard.itemType = 6;
    other.itemType = 3;
    ScriptItemInfo script;
    struct Case {
        const ItemInfo* item;
        const ScriptItemInfo* script;
        uint32_t cursor;
        int32_t request;
    };
    // Types 2, 4 and 6 each have a request of their own and cursor 240; type 3 has none and gets
    // 241. When an item of type 3 comes with a script, the cursor still follows the item but the
    // request follows the script.
    const Case cases[] = {
        {&aspect, nullptr, 240, UEC::AddAspectItem},     {&background, nullptr, 240, UEC::AddBgItem},
        {&bodycard, nullptr, 240, UEC::AddBodycardItem}, {&other, nullptr, 241, 0},
        {&other, &script, 241, UEC::AddScriptItem},      {nullptr, &script, 240, UEC::AddScriptItem},
        {nullptr, nullptr, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.request);
        const PreviewWnd::DropAnswer answer = PreviewWnd::AnswerDrop(c.item, c.script);
        EXPECT_EQ(answer.cursor, c.cursor);
        EXPECT_EQ(answer.request, c.request);
    }
}

TEST_F(PreviewPanelTest, TheBalanceIsRightAlignedInTenPlaces) {
    Open();
    // The number is padded on the left to ten characters: seven spaces before 100, eight before
    // 90. The 100 comes from the signed-in member of the fixture.
    EXPECT_EQ(TokenText(), "我的积分：       100");
    int32_t points = 90;
    Send(EventType::Logic, LEC::SetToken, &points);
    EXPECT_EQ(TokenText(), "我的积分：        90");
    // Without a balance the previous text must stay, rather than turn to zero or blank.
    Send(EventType::Logic, LEC::SetToken);  // no balance
    EXPECT_EQ(TokenText(), "我的积分：        90");
}

TEST_F(PreviewPanelTest, TheRefreshButtonAsksForTheBalance) {
    Open();
    const win::RECT button = mPanel->GetRefreshButton().GetWindowRect();
    // Less the host's corner, this is (232, 237) to (250, 255) in the panel, a square of 18
    // pixels.
    EXPECT_EQ(button, (win::RECT{332, 337, 350, 355}));
    Click({button.left + 5, button.top + 5});
    EXPECT_EQ(Count(EventType::UserInterface, UEC::RefreshToken), 1);
}

}  // namespace
}  // namespace tavlin
