/*
 * Drives a hidden main window the way the desktop and the rest of the client do: by window
 * messages, by copied records of a second start and by dispatcher events. The presence handler is
 * registered first, so the login status the window works with comes from network events and not
 * from a setter. Results are read from event logs, replaced session hooks, the headless tray icons
 * and the top-level window list. Send delivers before it returns, while an event posted through
 * the window waits for DispatchAll, and several tests check both sides of that gap.
 */
#include "library/client/session/MainWnd.h"

#include <algorithm>
#include <cstring>

#include "library/client/net/Linkman.h"
#include "library/client/net/PresenceRequests.h"
#include "library/client/session/MainMenu.h"
#include "library/client/session/MasterWnd.h"
#include "library/client/ui/MenuDialog.h"
#include "library/client/ui/PopupMsgWnd.h"
#include "library/common/AEC.h"
#include "library/common/LEC.h"
#include "library/common/NEC.h"
#include "library/common/UEC.h"
#include "library/common/UsingType.h"
#include "platform/ui/Menu.h"
#include "platform/win/Constants.h"
#include "tests/library/client/session/SessionTestSupport.h"
#include "tests/library/common/LogCapture.h"

namespace tavlin {
namespace {

using test::EventLog;

// The 1,100-byte record of a second start, written field by field.
std::vector<uint8_t> Record(int32_t action, const std::string& params) {
    // The zero fill matters: it ends the copied parameter text and leaves every field not set here
    // at 0.
    std::vector<uint8_t> bytes(1100, 0);
    // Lowest byte first, whatever the host's byte order: action 2 becomes the bytes 2, 0, 0, 0.
    for (int i = 0; i < 4; ++i) bytes[static_cast<size_t>(i)] = static_cast<uint8_t>(action >> (8 * i));
    // The text starts at 8 and the uid at 1032, so params must stay below 1,024 bytes to keep a
    // closing zero and leave the uid alone.
    std::memcpy(bytes.data() + 8, params.data(), params.size());
    bytes[1032] = 9;  // uid
    std::memcpy(bytes.data() + 1036, "sess", 4);
    return bytes;
}

// Holds one main window and one presence handler for each test. Both live beside the application
// object of the session fixture, which only keeps pointers to them, so set-up and teardown have to
// keep those pointers in step.
class MainWndTest : public test::SessionTest<> {
protected:
    void SetUp() override {
        SessionTest::SetUp();
        mApp.presence = &mPresence;
        // Without this the handler hears none of the network events that SetStatus sends, and the
        // login status would never move.
        mPresence.RegisterEvents();
        mWnd = new MainWnd();
        ASSERT_TRUE(mWnd->CreateHidden());
        mApp.mainWnd = mWnd;
        // The pending media id is static and outlives the window, so one test's value would show
        // up in the next.
        MainWnd::SetPendingMediaId(0);
    }
    void TearDown() override {
        // A test may already have destroyed the window, so the handle is checked before it is
        // destroyed here.
        if (win::IsWindow(mHwnd())) mWnd->DestroyWindow();
        mApp.mainWnd = nullptr;
        // The handler leaves the dispatcher before the base teardown runs, so no event sent there
        // can reach it.
        mPresence.UnregisterEvents();
        SessionTest::TearDown();
    }
    win::HWND mHwnd() const { return mWnd->GetSafeHwnd(); }
    // Handles Login and LinkLost only; with another status nothing is sent and the handler stays
    // as it is.
    void SetStatus(LoginStatus::Enum status) {
        // The handler's status follows its events: a sign-in gives 1, a plain lost link 2.
        if (status == LoginStatus::Login) Send(EventType::Network, NEC::LoginPresence, true);
        if (status == LoginStatus::LinkLost) {
            LogoutReason::Enum none{};
            Send(EventType::Network, NEC::PresenceDisconnected, &none);
        }
    }
    // Wraps the bytes in a copy record and returns the window's answer. The type and the length
    // are left to the caller, so a test can send a record with the wrong one of either.
    // SendMessage returns after the window is done, which is why a local structure can be passed.
    win::LRESULT CopyData(uintptr_t type, const std::vector<uint8_t>& bytes) {
        win::COPYDATASTRUCT copy;
        copy.dwData = type;
        copy.cbData = static_cast<win::DWORD>(bytes.size());
        copy.lpData = bytes.data();
        return win::SendMessage(mHwnd(), win::WM_COPYDATA, 0, reinterpret_cast<win::LPARAM>(&copy));
    }
    // The event carries the address of the parameter, which is good only because Send delivers
    // before this method returns.
    void Command(uint32_t command) { Send(EventType::UserInterface, UEC::MenuItemCommand, &command); }

    PresenceHandler mPresence;
    MainWnd* mWnd = nullptr;
    // The network channel is left out, so the events SetStatus sends are not logged, only what the
    // client makes of them. An entry starts with channel and code, as in "2/5".
    EventLog mEvents{mApp.dispatcher, {EventType::Logic, EventType::Application, EventType::UserInterface}};
};

// Icon 129 is the one shown without a sign-in; TheTrayFollowsTheLoginStatus sees it change to 128
// and back.
TEST_F(MainWndTest, IsHiddenAndTitledFromTheOptions) {
    EXPECT_FALSE(win::IsWindowVisible(mHwnd()));
    EXPECT_EQ(win::GetWindowText(mHwnd()), "tavlin client");
    const std::vector<ui::TrayIconState> icons = ui::HeadlessTrayIcons();
    ASSERT_EQ(icons.size(), 1u);
    EXPECT_EQ(icons[0].id, 101u);
    EXPECT_EQ(icons[0].icon, 129u);
    EXPECT_EQ(icons[0].tip, "塔维林");
}

// Message 1123 answers -1 while signed in and 0 otherwise. Message 1124 answers 1 in every state
// tried here, but opens the login window only before the first sign-in: after a lost link the
// count of logins is still 1.
TEST_F(MainWndTest, TheSignedInQueryFollowsTheLoginStatus) {
    int logins = 0;
    GetSessionHooks().showLogin = [&logins] { ++logins; };
    EXPECT_EQ(win::SendMessage(mHwnd(), 1123, 0, 0), 0);
    EXPECT_EQ(win::SendMessage(mHwnd(), 1124, 0, 0), 1);
    EXPECT_EQ(logins, 1);
    SetStatus(LoginStatus::Login);
    EXPECT_EQ(win::SendMessage(mHwnd(), 1123, 0, 0), -1);
    EXPECT_EQ(win::SendMessage(mHwnd(), 1124, 0, 0), 1);
    SetStatus(LoginStatus::LinkLost);
    EXPECT_EQ(win::SendMessage(mHwnd(), 1123, 0, 0), 0);
    EXPECT_EQ(win::SendMessage(mHwnd(), 1124, 0, 0), 1);
    EXPECT_EQ(logins, 1);
}

// In message 1125 the first parameter is the channel and the second the code, so 2 and 5 stand for
// FirstUserLoaded on the logic channel. It must not be logged before DispatchAll runs. Channel 9
// leaves no trace and does not disturb the valid event.
TEST_F(MainWndTest, APostedEventArrivesInTheNextDeliveryAndAStrangeChannelIsDropped) {
    win::SendMessage(mHwnd(), 1125, 2, 5);
    win::SendMessage(mHwnd(), 1125, 9, 5);
    EXPECT_FALSE(mEvents.Has("2/5"));
    mApp.dispatcher.DispatchAll();
    EXPECT_EQ(mEvents.Count(EventType::Logic, LEC::FirstUserLoaded), 1);
}

// Action 1 takes a media id and action 2 names an inviter. The answer is 1 even for records that
// are then ignored, so the tests look at the effects and not at the answer alone.
TEST_F(MainWndTest, ActionsOfASecondStart) {
    // Only AddInviter gets its payload written out; the id is in the user data and the name in the
    // third payload. Other logic events are logged by channel and code alone.
    EventLog sent(mApp.dispatcher, {EventType::Logic}, [](Event* event) -> std::string {
        if (event->GetCode() != LEC::AddInviter) return {};
        return std::to_string(*PointerParam<int32_t>(event->GetUserData())) + " " +
               *PointerParam<std::string>(event->GetPayload3());
    });
    EXPECT_EQ(CopyData(0, Record(1, "MediaId=7")), 1);
    EXPECT_EQ(MainWnd::GetPendingMediaId(), 7);
    EXPECT_EQ(sent.Count(EventType::Logic, LEC::WebScriptLoad), 1);

    EXPECT_EQ(CopyData(0, Record(2, "InviterId=5,InviterName=a")), 1);
    // Channel 2, code 7, then the text made by the log's function: id 5 and name a.
    EXPECT_TRUE(sent.Has("2/7 5 a")) << testing::PrintToString(sent.Texts());
    // An id of 0 or an empty name is enough to drop the inviter, so the count below stays at the
    // one valid record.
    for (const char* params : {"InviterId=0,InviterName=a", "InviterId=5,InviterName="}) {
        CopyData(0, Record(2, params));
    }
    EXPECT_EQ(sent.Count(EventType::Logic, LEC::AddInviter), 1);

    test::LogCapture log(LogLevel::Error);
    // A pair without a key cannot be parsed and has to leave an error line.
    CopyData(0, Record(1, "=7"));
    EXPECT_TRUE(log.Has(LogLevel::Error, "parse params fail "));

    std::vector<uint8_t> shorter = Record(1, "MediaId=8");
    // One byte short of the 1,100 expected: the record is answered with 1, yet its media id is not
    // taken.
    shorter.pop_back();
    EXPECT_EQ(CopyData(0, shorter), 1);
    // The length is right this time but the type is 1 and not 0, which also leaves the media id
    // untouched.
    EXPECT_EQ(CopyData(1, Record(1, "MediaId=8")), 1);
    EXPECT_NE(MainWnd::GetPendingMediaId(), 8);
    // A null record pointer must be turned away with 0 before anything is read through it.
    EXPECT_EQ(win::SendMessage(mHwnd(), win::WM_COPYDATA, 0, 0), 0);
}

// The visible master windows.
std::vector<MasterWnd*> ShownMasters() {
    // The cast gives null for windows of other classes, so they drop out. Hidden master windows
    // are left out too, which lets the next test tell a hidden one from a shown one.
    std::vector<MasterWnd*> masters;
    for (win::HWND hwnd : win::GetTopLevelWindows()) {
        auto* master = dynamic_cast<MasterWnd*>(ui::Wnd::FromHandlePermanent(hwnd));
        if (master && win::IsWindowVisible(hwnd)) masters.push_back(master);
    }
    return masters;
}

// A plain second start: the master window comes up while a member is signed in, the login window
// while nobody is.
TEST_F(MainWndTest, APlainSecondStartShowsTheMasterWindowOrTheLogin) {
    int logins = 0;
    GetSessionHooks().showLogin = [&logins] { ++logins; };
    EXPECT_EQ(win::SendMessage(mHwnd(), 1126, 0, 0), 1);
    EXPECT_EQ(logins, 1);
    EXPECT_TRUE(ShownMasters().empty());

    SetStatus(LoginStatus::Login);
    EXPECT_EQ(win::SendMessage(mHwnd(), 1126, 0, 0), 1);
    ASSERT_EQ(ShownMasters().size(), 1u);
    MasterWnd* master = ShownMasters().front();
    // Hiding keeps the window alive. The next 1126 must show this same object again; a second
    // master would make the compared lists differ.
    master->ShowWindow(win::SW_HIDE);
    EXPECT_EQ(win::SendMessage(mHwnd(), 1126, 0, 0), 1);
    EXPECT_EQ(ShownMasters(), std::vector<MasterWnd*>{master});
    EXPECT_EQ(logins, 1);
    // MainWndTest::TearDown destroys the main window only, so the master window is closed here.
    master->DestroyWindow();
}

// Checks the whole menu for each state, not just the commands named in the table, so a command
// greyed by mistake fails as well. Exit is in no greyed list and must stay usable throughout.
TEST_F(MainWndTest, MainMenuStates) {
    struct Case {
        MainMenuState state;
        std::vector<uint32_t> grayed;
        uint32_t deleted;
    };
    using C = MenuCommand;
    // In these cases the last flag picks the toggle that goes: true deletes ShowSelf, false
    // deletes HideSelf. With the first flag set, the toggle left over is greyed; with it clear,
    // LeaveChat is. The fourth case has the first and third flags clear, so Friends, Pets,
    // MasterWindow, LeaveChat and ShowSelf are all greyed.
    const Case cases[] = {
        {{true, true, true, false}, {C::ShowSelf}, C::HideSelf},
        {{true, false, false, true}, {C::HideSelf}, C::ShowSelf},
        {{false, true, true, true}, {C::LeaveChat}, C::ShowSelf},
        {{false, true, false, false}, {C::Friends, C::Pets, C::MasterWindow, C::LeaveChat, C::ShowSelf}, C::HideSelf},
        {{false, false, true, true}, {C::Friends, C::Pets, C::MasterWindow, C::LeaveChat, C::HideSelf}, C::ShowSelf},
    };
    const uint32_t all[] = {C::LeaveChat, C::MasterWindow, C::Pets, C::Friends, C::ShowSelf, C::HideSelf, C::Exit};
    for (size_t i = 0; i < std::size(cases); ++i) {
        ui::Menu menu;
        // Loaded anew for each case, because PrepareMainMenu deletes an item and a reused menu
        // would lack it in the next case.
        ASSERT_TRUE(menu.LoadMenu(kMainMenuId));
        ui::Menu& popup = *menu.GetSubMenu(0);
        PrepareMainMenu(popup, cases[i].state);
        for (const uint32_t command : all) {
            const ui::UINT state = popup.GetMenuState(command, ui::MF_BYCOMMAND);
            if (command == cases[i].deleted) {
                // The value for a missing item is a marker and not a set of flags, so the greyed
                // bit must not be read from it.
                EXPECT_EQ(state, ui::kMenuItemMissing) << i << " " << command;
                continue;
            }
            const bool grayed = std::find(cases[i].grayed.begin(), cases[i].grayed.end(), command) !=
                                cases[i].grayed.end();
            EXPECT_EQ((state & ui::MF_GRAYED) != 0, grayed) << i << " " << command;
        }
    }
}

TEST_F(MainWndTest, TheShownFigureDecidesWhichToggleTheMenuKeeps) {
    bool shown = true;
    // This log serves as the figure: it answers IsSelfShow by writing through the pointer in the
    // event. It captures shown by reference, so a later change of the variable changes the next
    // answer.
    EventLog answer(mApp.dispatcher, {EventType::Logic}, [&shown](Event* event) -> std::string {
        if (event->GetCode() == LEC::IsSelfShow) *PointerParam<bool>(event->GetUserData()) = shown;
        return {};
    });
    // The toggles the skinned menu offers, found by picking each of its items.
    const auto offeredToggles = [this] {
        std::vector<uint32_t> picked;
        EventLog picks(mApp.dispatcher, {EventType::UserInterface}, [&picked](Event* event) -> std::string {
            if (event->GetCode() != UEC::MenuItemCommand) return {};
            const uint32_t command = *PointerParam<uint32_t>(event->GetUserData());
            if (command == MenuCommand::ShowSelf || command == MenuCommand::HideSelf) picked.push_back(command);
            return {};
        });
        MenuDialog* menu = MenuDialog::GetInstance();
        // Walks a copy of the item list, so a pick that changes the menu cannot upset the loop.
        for (ui::Wnd* item : std::vector<ui::Wnd*>(menu->GetItems())) {
            menu->SendMessage(win::WM_COMMAND, static_cast<win::WPARAM>(item->GetDlgCtrlID()), 0);
        }
        return picked;
    };
    // A right press on tray icon 101, the id checked in the first test, has to bring up the
    // skinned menu.
    win::SendMessage(mHwnd(), 1152, 101, win::WM_RBUTTONDOWN);
    ASSERT_NE(MenuDialog::GetInstance(), nullptr);
    EXPECT_TRUE(win::IsWindowVisible(MenuDialog::GetInstance()->GetSafeHwnd()));
    EXPECT_EQ(offeredToggles(), std::vector<uint32_t>{MenuCommand::HideSelf});
    shown = false;
    // The figure is now hidden, so the menu brought up by 1153 must ask again and offer ShowSelf
    // in place of HideSelf.
    EXPECT_EQ(win::SendMessage(mHwnd(), 1153, 0, 0), 1);
    EXPECT_EQ(offeredToggles(), std::vector<uint32_t>{MenuCommand::ShowSelf});
}

// No showQuit hook is set here, so there is nobody to confirm: the application stops inside the
// command and no logout is sent.
TEST_F(MainWndTest, ExitWithoutAnyoneToAskStopsAtOnce) {
    Command(MenuCommand::Exit);
    EXPECT_EQ(mApp.stops, 1);
    EXPECT_EQ(mEvents.Count(EventType::Logic, LEC::LoginOut), 0);
}

TEST_F(MainWndTest, AConfirmedExitLogsOutInTheNextTick) {
    UserInfo::GetInstance().mAccountId = 1000;
    UserInfo::GetInstance().mSessionId = "demo-session";
    // The signed-out pass has to come first, because the presence handler keeps its status and
    // nothing in the loop signs out again.
    for (const bool signedIn : {false, true}) {
        int keeps = 0;
        mApp.stops = 0;
        mEvents.Clear();
        if (signedIn) SetStatus(LoginStatus::Login);
        // The unsaved movie is kept once on the way out without a sign-in, and not at all while
        // signed in, as the last check of the pass shows.
        GetSessionHooks().keepUnsavedMovie = [&keeps] { ++keeps; };
        // The hook gets the held event and sends it on at once, which is what releases the exit.
        GetSessionHooks().showQuit = [](Event* held) { Helper::DispatchEvent(held); };  // the member says OK
        std::string logout;
        EventLog out(mApp.dispatcher, {EventType::Logic}, [&logout](Event* event) -> std::string {
            if (event->GetCode() == LEC::LoginOut) {
                // The logout record is read while the event is being delivered and copied into a
                // string, so nothing refers to it afterwards.
                const CLogoutInf* inf = PointerParam<CLogoutInf>(event->GetUserData());
                logout = std::to_string(inf->userId) + " " + inf->sessionId;
            }
            return {};
        });
        Command(MenuCommand::Exit);
        // Confirming only queues the logout. The stop must not come before DispatchAll, or the
        // server would never hear of the logout.
        EXPECT_EQ(mApp.stops, 0);
        EXPECT_EQ(mEvents.Count(EventType::UserInterface, UEC::ConfirmExit), 1);
        mApp.dispatcher.DispatchAll();
        EXPECT_EQ(logout, "1000 demo-session");
        EXPECT_EQ(mApp.stops, 1);
        EXPECT_EQ(keeps, signedIn ? 0 : 1);
    }
}

TEST_F(MainWndTest, TheTrayFollowsTheLoginStatus) {
    // Answers the question for the points with 15, the number expected in both tips below.
    EventLog points(mApp.dispatcher, {EventType::UserInterface}, [](Event* event) -> std::string {
        if (event->GetCode() == UEC::GetOnlineToken) *PointerParam<int32_t>(event->GetUserData()) = 15;
        return {};
    });
    UserInfo::GetInstance().mAccountName = "member";
    SetStatus(LoginStatus::Login);
    EXPECT_EQ(ui::HeadlessTrayIcons()[0].icon, 128u);
    EXPECT_EQ(ui::HeadlessTrayIcons()[0].tip, "塔维林\n当前获得15积分");
    // Changing the language does not itself sign anyone in, so the status goes through a lost link
    // and back to have the tip built from the English strings.
    ui::SetStringLanguage(ui::kLanguageEnglish);
    SetStatus(LoginStatus::LinkLost);
    SetStatus(LoginStatus::Login);
    EXPECT_EQ(ui::HeadlessTrayIcons()[0].tip, "Tavlin\n15 points earned");
    // The language is not tied to the fixture, so it is set back for the tests that follow.
    ui::SetStringLanguage(ui::kLanguageChinese);
    SetStatus(LoginStatus::LinkLost);
    EXPECT_EQ(ui::HeadlessTrayIcons()[0].icon, 129u);
    EXPECT_EQ(ui::HeadlessTrayIcons()[0].tip, "");
}

// The page engine's warm-up holds the main thread a while at each step: it starts once the own
// figure stands dressed, not at sign-in, where it held up the figure's load.
TEST_F(MainWndTest, ThePageEngineWarmsUpAfterTheOwnFiguresFirstLoadNotAtSignIn) {
    win::DWORD now = 1000;
    // Timers run on this clock, which moves only when the test moves it, so no real waiting is
    // needed.
    win::SetTimeSource([&now] { return now; });
    // Whether the warm-up timer comes once the clock has gone on by its period.
    const auto warmUpDue = [&] {
        now += MainWnd::kWarmUpTimerMs;
        bool due = false;
        win::MSG msg{};
        // Takes every timer message of the window off the queue, not just the first, so that none
        // is left to be mistaken for a later one. Only the warm-up timer's id counts as due.
        while (win::PeekMessage(&msg, mHwnd(), win::WM_TIMER, win::WM_TIMER, win::PM_REMOVE)) {
            due = due || msg.wParam == MainWnd::kWarmUpTimer;
        }
        return due;
    };
    SetStatus(LoginStatus::Login);
    EXPECT_FALSE(warmUpDue()) << "signed in, the own figure still loading";
    Send(EventType::Logic, LEC::FirstUserLoaded);
    EXPECT_TRUE(warmUpDue());
    // The time source refers to the local variable now and must be gone before this test returns.
    win::SetTimeSource({});
}

// Opening needs both a loaded figure and an enabled studio window. When either is missing, the
// request sends no SelectTab and leaves no category behind for later.
TEST_F(MainWndTest, TheStudioOpensOnlyWithTheFigureLoadedAndAnEnabledStudio) {
    bool loaded = false;
    std::string tabParam;
    GetSessionHooks().isDefaultLoaded = [&loaded] { return loaded; };
    // The main window itself serves as the studio, so disabling it further down puts the studio
    // behind a modal box.
    GetSessionHooks().createStudio = [this] { return mHwnd(); };
    GetSessionHooks().setStudioTabParam = [&tabParam](const std::string& text) { tabParam = text; };
    Send(EventType::UserInterface, UEC::PetMessageNotReply);
    EXPECT_EQ(mEvents.Count(EventType::Logic, LEC::SelectTab), 0);
    loaded = true;
    Send(EventType::UserInterface, UEC::PetMessageNotReply);
    EXPECT_EQ(mEvents.Count(EventType::Logic, LEC::SelectTab), 1);
    EXPECT_EQ(tabParam, "NotReply");
    // Registered after the first SelectTab, so its count starts at 0 and the later checks for 1
    // mean the one request that succeeds. The null check covers events without a payload.
    EventLog tabs(mApp.dispatcher, {EventType::Logic}, [](Event* event) {
        const int32_t* tab = PointerParam<int32_t>(event->GetUserData());
        return event->GetCode() == LEC::SelectTab && tab ? std::to_string(*tab) : std::string();
    });
    const auto usingType = static_cast<UsingType::Enum>(2);
    // The tab, 2, goes in the user data and the category, 6, in the third payload.
    Send(EventType::UserInterface, UEC::ShowTavlinWnd, usingType, {}, int32_t{6});
    const std::string selected = std::to_string(EventType::Logic) + "/" + std::to_string(LEC::SelectTab) + " 2";
    EXPECT_TRUE(tabs.Has(selected));
    int32_t category = 0;
    // The category is handed out once: the first question gets 6, the second leaves the caller's 0
    // as it was.
    Send(EventType::Logic, LEC::GetNeedSelectCategoryType, &category);
    EXPECT_EQ(category, 6);
    category = 0;
    Send(EventType::Logic, LEC::GetNeedSelectCategoryType, &category);
    EXPECT_EQ(category, 0);

    win::EnableWindow(mHwnd(), false);  // a modal box over the studio
    Send(EventType::UserInterface, UEC::ShowTavlinWnd, usingType, {}, int32_t{7});
    EXPECT_EQ(tabs.Count(EventType::Logic, LEC::SelectTab), 1);
    // Still 0, so the refused request did not store its category 7.
    Send(EventType::Logic, LEC::GetNeedSelectCategoryType, &category);
    EXPECT_EQ(category, 0);
    win::EnableWindow(mHwnd(), true);
    loaded = false;
    Send(EventType::UserInterface, UEC::ShowTavlinWnd, usingType, {}, int32_t{8});
    EXPECT_EQ(tabs.Count(EventType::Logic, LEC::SelectTab), 1);
}

// The notice popups that are alive, oldest first.
std::vector<PopupMsgWnd*> OpenPopups() {
    std::vector<PopupMsgWnd*> popups;
    for (win::HWND hwnd : win::GetTopLevelWindows()) {
        if (auto* popup = dynamic_cast<PopupMsgWnd*>(ui::Wnd::FromHandlePermanent(hwnd))) popups.push_back(popup);
    }
    // The window list need not run by age, so the popups are put in order by their register ids,
    // which grow as notices open.
    std::sort(popups.begin(), popups.end(),
              [](PopupMsgWnd* a, PopupMsgWnd* b) { return a->GetRegisterId() < b->GetRegisterId(); });
    return popups;
}

// Which notices the open popups show, counted from the first popup's number.
std::vector<int32_t> OpenNotices(int32_t first) {
    // Register ids do not start at 0 for this test, so they are compared as distances: with a
    // first id of 40, popups 41 and 42 give 1 and 2.
    std::vector<int32_t> numbers;
    for (PopupMsgWnd* popup : OpenPopups()) numbers.push_back(popup->GetRegisterId() - first);
    return numbers;
}

TEST_F(MainWndTest, ANoticeFloodKeepsThreePopupsTenWaitingAndDropsTheRestWithALogLine) {
    test::LogCapture log(LogLevel::Notice);
    const std::string notice = "<p>" + std::string(32000, 'x') + "</p>";
    mWnd->ShowPopupMessage(notice, 500, 400);
    ASSERT_EQ(OpenPopups().size(), 1u);
    // Read while a single popup is open, so this is certainly the first notice's number.
    const int32_t first = OpenPopups().front()->GetRegisterId();
    for (int i = 1; i < 300; ++i) mWnd->ShowPopupMessage(notice, 500, 400);
    EXPECT_EQ(OpenNotices(first), (std::vector<int32_t>{0, 1, 2}));  // loading pages count
    // Of the 300 notices three are open and the queue is at its limit; all others were dropped.
    EXPECT_EQ(mWnd->GetWaitingNotices(), MainWnd::kMaxWaitingNotices);
    EXPECT_TRUE(log.Has(LogLevel::Notice, "notice dropped"));

    // A closed popup makes room for the first waiting notice at the next timer.
    OpenPopups().front()->DestroyWindow();
    // Closing alone opens nothing: the gap stays until the timer runs.
    EXPECT_EQ(OpenNotices(first), (std::vector<int32_t>{1, 2}));
    // The timer message is sent by hand. It moves one notice from the queue to the screen, so
    // number 3 appears and the queue is one shorter.
    win::SendMessage(mHwnd(), win::WM_TIMER, MainWnd::kNoticeTimer, 0);
    EXPECT_EQ(OpenNotices(first), (std::vector<int32_t>{1, 2, 3}));
    EXPECT_EQ(mWnd->GetWaitingNotices(), MainWnd::kMaxWaitingNotices - 1);
}

// The help address goes through a redirect that carries account 1000 and session s. The page is a
// query value, so its slash must be written as %2F.
TEST_F(MainWndTest, TheHelpCommandOpensTheRedirectToTheHelpPage) {
    UserInfo::GetInstance().mAccountId = 1000;
    UserInfo::GetInstance().mSessionId = "s";
    win::SendMessage(mHwnd(), win::WM_COMMAND, MainWnd::kHelpCommand, 0);
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_NE(opened[0].find("/client/user/redirect/1000/s/?url=%2Fhelp"), std::string::npos);
}

}  // namespace
}  // namespace tavlin
