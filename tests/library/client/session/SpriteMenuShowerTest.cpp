/*
 * Checks when and where the chat button, the menu and the info windows open for a member's figure,
 * with recording fakes in place of the real views. The shower finds figures through
 * DesktopFigureLookup, gets its views from the session hooks and asks the rest of the program by
 * events; fixture and tests answer all three. Delays pass only when a test calls Tick, so their
 * limits can be checked to the millisecond.
 */
#include <gtest/gtest.h>

#include "library/client/render/RenderWrapper.h"
#include "library/client/resource/SpriteEvent.h"
#include "library/client/scene/DesktopFigureLookup.h"
#include "library/client/scene/SceneLogic.h"
#include "library/client/scene/SceneSprite.h"
#include "library/client/session/MasterWnd.h"
#include "library/client/session/SpriteMenuShower.h"
#include "library/client/ui/MenuDialog.h"
#include "library/common/LEC.h"
#include "library/common/NEC.h"
#include "library/common/UEC.h"
#include "tests/library/client/session/SessionTestSupport.h"

namespace tavlin::test {
namespace {

// SetUp makes this the signed-in account; kOther is the one other id the lookup knows.
constexpr int32_t kSelf = 5;
constexpr int32_t kOther = 9;

// Reports a fixed size and claims success for its textures, so that button positions can be worked
// out without drawing.
class FixedSizeWrapper : public RenderWrapper {
public:
    const SIZE* GetSize() override { return &size; }
    SIZE size{120, 200};

protected:
    bool CreateTexture() override { return true; }
    bool DestroyTexture() override { return true; }
};

// A member's figure: a scene sprite at a place, drawn at a size.
class FigureLogic : public SceneLogic {
public:
    FigureLogic(float x, float y) {
        mSceneSprite = new SceneSprite();
        mSceneSprite->SetPosition(x, y);
        mSceneSprite->SetRenderWrapper(new FixedSizeWrapper());  // the sprite owns it
    }
    // The pointer is cleared because the base class's destructor runs next and would otherwise see
    // a deleted sprite.
    ~FigureLogic() override {
        delete mSceneSprite;
        mSceneSprite = nullptr;
    }
};

// Records what the shower does with its button. The place stays after Hide, so it says something
// only together with shown.
class FakeButton : public ChatTargetButtonView {
public:
    bool CreateWnd() override { return true; }
    win::SIZE GetClientSize() const override { return {40, 20}; }
    void ShowAt(int32_t x, int32_t y) override {
        shown = true;
        at = {x, y};
    }
    void Hide() override { shown = false; }
    bool IsShown() const override { return shown; }
    bool shown = false;
    win::POINT at{};
};

// Keeps the calls in order, marked by kind, so that one comparison shows which window opened for
// whom and that no other did.
class FakePlayerInfo : public PlayerInfoView {
public:
    void ShowPetPlayerInfo(int32_t userId, win::POINT) override { shown.push_back("pet " + std::to_string(userId)); }
    void ShowChatPlayerInfo(int32_t userId, win::POINT) override {
        shown.push_back("chat " + std::to_string(userId));
    }
    std::vector<std::string> shown;
};

class SpriteMenuShowerTest : public SessionTest<> {
protected:
    // The base class goes first: it saves the user before the account id is changed here, and it
    // empties the session hooks, which would wipe out the two set below.
    void SetUp() override {
        SessionTest<>::SetUp();
        UserInfo::GetInstance().mAccountId = kSelf;
        DesktopFigureLookup::Set([this](int32_t userId) -> SceneLogic* {
            if (userId == kSelf) return &mSelf;
            if (userId == kOther) return &mOther;
            return nullptr;
        });
        // The shower owns the button and mButton only watches it. It stays null until the shower
        // asks for a button, which the first test relies on.
        GetSessionHooks().createChatTargetButton = [this] {
            auto button = std::make_unique<FakeButton>();
            mButton = button.get();
            return button;
        };
        GetSessionHooks().playerInfo = [this] { return &mPlayerInfo; };
        mApp.presence = &mPresence;
        mPresence.RegisterEvents();
    }
    void TearDown() override {
        // The shower goes first, while the lookup, the hooks and the handler it may use are still
        // in place. The button it owns goes with it.
        mShower.reset();
        mPresence.UnregisterEvents();
        mApp.presence = nullptr;
        DesktopFigureLookup::Set(nullptr);
        SessionTest<>::TearDown();
    }
    void Tick(uint32_t ms) { mApp.Tick(ms); }

    FigureLogic mSelf{300.0f, 400.0f};
    FigureLogic mOther{500.0f, 700.0f};  // its button would leave a 768-pixel screen
    PresenceHandler mPresence;
    FakePlayerInfo mPlayerInfo;
    FakeButton* mButton = nullptr;
    // Built with the fixture, before SetUp installs the hooks, so it can reach them only later,
    // when it needs a view.
    std::unique_ptr<SpriteMenuShower> mShower = std::make_unique<SpriteMenuShower>();
};

TEST_F(SpriteMenuShowerTest, TheButtonShowsAfterTheDelayUnlessCancelled) {
    mShower->RequestChatTargetButton(kSelf);
    // One millisecond short of the 500 ms delay: no button has even been made.
    Tick(499);
    EXPECT_EQ(mButton, nullptr);
    Tick(1);
    ASSERT_NE(mButton, nullptr);
    EXPECT_TRUE(mButton->shown);
    // x - width / 2 + 23, y + height / 2
    EXPECT_EQ(mButton->at.x, 300 - 20 + 23);
    // The width is the button's 40, which gives 303 across; the height is the figure's 200, which
    // gives 500 down. With its own 20 the button ends at 520, well inside the 768-pixel screen.
    EXPECT_EQ(mButton->at.y, 400 + 100);
    EXPECT_FALSE(mButton->placedAbove);
    EXPECT_TRUE(mButton->self);
    EXPECT_TRUE(mButton->currentTarget);  // no chat partner
    EXPECT_EQ(mButton->targetUserId, kSelf);
    mShower->HideChatTargetButton();

    mShower->RequestChatTargetButton(kOther);
    Tick(300);
    mShower->CancelChatTargetButton(kOther);
    // Far past the delay, to show that the cancelled request does not come back.
    Tick(1000);
    EXPECT_FALSE(mButton->shown);
    mShower->RequestChatTargetButton(kOther);  // the full delay again
    Tick(499);
    EXPECT_FALSE(mButton->shown);
    Tick(1);
    EXPECT_TRUE(mButton->shown);
}

TEST_F(SpriteMenuShowerTest, NearTheBottomTheButtonGoesAboveAndAClickPicksTheMember) {
    EventLog partner(mApp.dispatcher, {EventType::UserInterface}, [](Event* event) -> std::string {
        // The event carries a pointer to the asker's variable. Get returns a pointer to that
        // pointer, hence the two stars, and the answer is written straight into the variable.
        if (event->GetCode() == UEC::GetCurrChatPlayerId) **event->GetUserData().Get<int32_t*>() = kOther;
        if (event->GetCode() != UEC::ChatTargetBtnClick) return {};
        return std::to_string(**event->GetUserData().Get<int32_t*>());
    });
    mShower->RequestChatTargetButton(kOther);
    Tick(500);
    ASSERT_NE(mButton, nullptr);
    EXPECT_TRUE(mButton->placedAbove);
    // Below the figure the button would start at 700 + 100 = 800, off the screen. Above, it starts
    // at 580 and ends at 600, where the figure begins.
    EXPECT_EQ(mButton->at.y, 700 - 100 - 20);
    EXPECT_FALSE(mButton->self);
    // True because the partner's answer above is this member, not because there is no partner.
    EXPECT_TRUE(mButton->currentTarget);
    mButton->onClick();
    EXPECT_FALSE(mButton->shown);
    EXPECT_EQ(partner.Count(EventType::UserInterface, UEC::ChatTargetBtnClick), 1);
    EXPECT_TRUE(partner.Has("5/121 9"));
}

TEST_F(SpriteMenuShowerTest, TheOwnFigureOpensTheMainMenuAndTheMasterWindow) {
    auto* mainWnd = new MainWnd();
    ASSERT_TRUE(mainWnd->CreateHidden());
    // Set before the notifications, since the windows are opened through the application's main
    // window.
    mApp.mainWnd = mainWnd;
    mShower->OnSpriteNotify(mSelf.GetSprite(), SpriteEvent::RightBtnUp, nullptr);
    ASSERT_NE(MenuDialog::GetInstance(), nullptr);
    EXPECT_TRUE(win::IsWindowVisible(MenuDialog::GetInstance()->GetSafeHwnd()));
    mShower->OnSpriteNotify(mSelf.GetSprite(), SpriteEvent::LeftBtnDblClk, nullptr);
    bool masterShown = false;
    for (win::HWND hwnd : win::GetTopLevelWindows()) {
        if (dynamic_cast<MasterWnd*>(ui::Wnd::FromHandlePermanent(hwnd))) masterShown = win::IsWindowVisible(hwnd);
    }
    EXPECT_TRUE(masterShown);
    mainWnd->DestroyWindow();
    mApp.mainWnd = nullptr;
}

TEST_F(SpriteMenuShowerTest, PlayerInfoOpensForOthersOnlyWhileSignedIn) {
    bool pet = false;
    // The answer is read through a reference, so changing pet later changes what the next question
    // gets.
    EventLog answer(mApp.dispatcher, {EventType::Logic}, [&pet](Event* event) -> std::string {
        if (event->GetCode() == LEC::IsPetPlayerShow) **event->GetPayload2().Get<bool*>() = pet;
        return {};
    });
    mShower->ShowPlayerInfoWnd(kOther);  // not signed in
    Send(EventType::Network, NEC::LoginPresence, true);
    mShower->ShowPlayerInfoWnd(kSelf);
    mShower->ShowPlayerInfoWnd(kOther);
    pet = true;
    mShower->ShowPlayerInfoWnd(kOther);
    // Four calls leave two entries: the one before the login and the one for the own figure open
    // nothing, and the answer about the pet picks the kind of window.
    EXPECT_EQ(mPlayerInfo.shown, (std::vector<std::string>{"chat 9", "pet 9"}));
}

}  // namespace
}  // namespace tavlin::test
