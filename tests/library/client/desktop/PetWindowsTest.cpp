/*
 * Drives the pet windows, their pool and their web pages from outside and checks what they report.
 * A shared fixture gives each test a fake display, a temporary home folder that is also the web
 * root, a signed-in member and a recorder of events and closes. Tests take windows from a pool or
 * create them directly, let pages load, then call script methods as the page would and read the
 * recorder. Time moves when a test calls Tick, and queued events arrive at DispatchAll, so the
 * order of those calls is part of what is tested. A derived fixture swaps in an X server to
 * compare placement with what the server holds.
 */
#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "library/client/desktop/DesktopLogic.h"
#include "library/client/desktop/NotPlayPetMsgDlg.h"
#include "library/client/desktop/PetMessageDesktop.h"
#include "library/client/desktop/PetMessageWnd.h"
#include "library/client/desktop/PetNotifyMsgWnd.h"
#include "library/client/desktop/PetPageWnd.h"
#include "library/client/desktop/PetUserHtml.h"
#include "library/client/desktop/PetWndManager.h"
#include "library/client/net/NetworkEvent.h"
#include "library/client/session/SessionHooks.h"
#include "library/client/studio/window/ConfirmBox.h"
#include "library/client/ui/SkinManager.h"
#include "library/common/ConfigInstance.h"
#include "library/common/Event.h"
#include "library/common/EventType.h"
#include "library/common/Helper.h"
#include "library/common/IEventHandler.h"
#include "library/common/LEC.h"
#include "library/common/LoginStatus.h"
#include "library/common/UEC.h"
#include "library/common/UserInfo.h"
#include "platform/ui/StringTable.h"
#include "platform/web/External.h"
#include "platform/web/HeadlessEngine.h"
#include "platform/win/Constants.h"
#include "platform/win/Display.h"
#include "platform/win/Window.h"
#include "tavlin_client/resources/ProgramResources.h"
#include "tests/library/client/desktop/XScreen.h"
#include "tests/library/client/ui/PageTestSupport.h"
#include "tests/library/common/LogCapture.h"
#include "tests/library/common/TestApplication.h"
#include "tests/platform/win/Xvfb.h"
#include "tests/support/TempFolder.h"
#include "tools/testservice/web/WebHost.h"

namespace tavlin::test {
namespace {

// The signed-in account differs from the user id the pages name, so a mix-up of the two would show
// in the recorded values.
constexpr int32_t kMember = 1000;
constexpr int32_t kAna = 2000;

// Hands out a skin manager owned by the test, so a skin loaded by UseSampleSkin is the one that
// code asking the application for its skins receives.
class PetApp : public TestApplication {
public:
    SkinManager* GetSkinManager() override { return &skins; }
    SkinManager skins;
};

// What the pet windows and pages send.
class Recorder : public IEventHandler, public IHtmlDlgObserver {
public:
    // Payloads are copied out of the event, so the assertions can read them after the event itself
    // has gone. Events of other types are dropped because the codes are meaningful only together
    // with their type.
    void Handle(Event* event) override {
        if (event->GetType() != EventType::UserInterface) return;
        switch (event->GetCode()) {
            case UEC::PetMessageReply: replies.push_back(*PointerParam<PetMessageItem>(event->GetUserData())); return;
            case UEC::PetMessagePlay: plays.push_back(*PointerParam<PetMessageItem>(event->GetUserData())); return;
            case UEC::ShowPet: shownPets.push_back(*PointerParam<int32_t>(event->GetUserData())); return;
            case UEC::ShowSelf: showSelf.push_back(*event->GetUserData().Get<bool>()); return;
            // Counted without looking at a payload, unlike the cases above.
            case UEC::PetMessageNotReply: ++notReplied; return;
            default: return;
        }
    }
    // Keeps repeated closes of one dialog as separate entries; the tests rely on the count as well
    // as on the pointer.
    void OnHtmlClose(HtmlDlg* dialog) override { closed.push_back(dialog); }

    std::vector<PetMessageItem> replies, plays;
    std::vector<int32_t> shownPets;
    std::vector<bool> showSelf;
    std::vector<HtmlDlg*> closed;
    int notReplied = 0;
};

// A headless 1024 x 768 screen, the Chinese strings and sample skin, member 1000 signed in and the
// stand-in web host behind the redirect address.
class PetWindowsTest : public ::testing::Test {
protected:
    // The display comes first because windows are created on whichever backend is current, and the
    // web host must exist before WriteOptions, which asks it for its address. A test that needs
    // other debug options calls WriteOptions again before it creates its pool.
    void SetUp() override {
        win::UseDisplayBackend(win::CreateHeadlessBackend(1024, 768));
        app.clock.Start();
        resources::RegisterProgramResources();
        ui::SetStringLanguage(ui::kLanguageChinese);
        // Routes the helper's string lookups to the table whose language was just chosen; the
        // Chinese texts expected further down depend on both steps.
        Helper::SetStringResourceSource([](int32_t id) { return ui::LoadString(id); });
        home = temp.MakeFolder("home");
        // The host serves the home folder, so a file written below it can be fetched under the
        // same path.
        web = std::make_unique<testservice::WebHost>(home);
        ASSERT_TRUE(web->Start());
        web->SetMember(kMember, "s1");
        WriteOptions("");
        // The user record is a process-wide singleton. It is copied before the next lines change
        // it, and TearDown puts the copy back for later tests.
        saved = UserInfo::GetInstance();
        UserInfo::GetInstance().mAccountId = kMember;
        UserInfo::GetInstance().mSessionId = "s1";
        app.dispatcher.Register(EventType::UserInterface, &recorder);
    }
    // Goes from the users of the environment to the environment: windows and logic first, while
    // the dispatcher, the web host and the display still work, then the registrations and settings
    // they relied on.
    void TearDown() override {
        // Takes down the windows still handed out through their owner, before the loop below
        // destroys the remaining top-level ones. A test without a pool leaves this null, and the
        // reset does nothing.
        pool.reset();
        for (win::HWND hwnd : win::GetTopLevelWindows()) win::DestroyWindow(hwnd);
        PumpMessages();
        DesktopLogic::Fini();
        // The dispatcher holds a pointer to the recorder, which is destroyed before the
        // application, so the registration must end here.
        app.dispatcher.UnregisterAll(&recorder);
        UserInfo::GetInstance() = saved;
        web->Stop();
        ::unsetenv("TAVLIN_HOME");
        // Drops the settings read from this test's folder, after the variable naming that folder
        // is gone, so the next user of the configuration cannot get them.
        ConfigInstance::DestroyInstance();
        Helper::SetStringResourceSource(nullptr);
    }
    // Opening the stream truncates the file, so each call replaces all earlier options and has to
    // write the host line again. The argument is pasted below the debug heading: "ClientTest=1\n"
    // becomes that section's one entry, and an empty string leaves the section empty.
    void WriteOptions(const std::string& debug) {
        std::filesystem::create_directories(home + "/common");
        std::ofstream(home + "/common/system.ini")
            << "[ServerOption]\nWebHost=" << web->GetHostOption() << "\n[DebugOption]\n" << debug;
        ::setenv("TAVLIN_HOME", home.c_str(), 1);
        // Discards the instance that may have read the earlier file; the next request for the
        // configuration builds one from the new text.
        ConfigInstance::DestroyInstance();
    }
    // Needs TAVLIN_SOURCE_DIR in the environment, as its value goes straight into a std::string.
    // The skin is copied under the home folder because the loader is given a relative path. A
    // failed assertion here leaves this helper but does not stop the calling test.
    void UseSampleSkin() {
        const std::string skin = "res/skin/domains/1/tavlin.urf";
        std::filesystem::create_directories(home + "/res/skin/domains/1");
        std::filesystem::copy_file(std::string(std::getenv("TAVLIN_SOURCE_DIR")) + "/assets/" + skin, home + "/" + skin,
                                   std::filesystem::copy_options::overwrite_existing);
        ASSERT_TRUE(app.skins.LoadLocalSkinFile(skin));
    }
    // Compares the whole target, so a query string or a further path segment makes a different
    // request. The answer covers every request the host has recorded so far, which is why callers
    // settle the page first.
    bool Requested(const std::string& target) {
        for (const testservice::RecordedRequest& request : web->GetRequests()) {
            if (request.target == target) return true;
        }
        return false;
    }
    // Queues the request instead of sending it: the pool sees it at the next DispatchAll. The
    // tests use that gap to check that the window is still alive in between.
    void Recycle(ui::Wnd* wnd) {
        Event* event = Event::Acquire();
        event->SetType(EventType::Logic);
        event->SetCode(LEC::RecyclePetWnd);
        event->SetUserData(wnd);
        Helper::QueueEvent(event);
    }
    // The reference cast throws std::bad_cast if the view runs on another engine, so a wrong setup
    // fails at once. The view must already have its engine, since the pointer is dereferenced
    // unchecked.
    static web::HeadlessEngine& EngineOf(HtmlView& view) { return dynamic_cast<web::HeadlessEngine&>(*view.GetEngine()); }
    // The studio's pet page of the web host, loaded, in a window of its own.
    PetUserHtml* OpenPetPage() {
        // The parent is kept by the fixture because the page needs it after this function returns.
        // Holding it through a unique_ptr keeps its address fixed when a second page makes the
        // vector grow.
        parents.push_back(std::make_unique<ui::Wnd>());
        ui::Wnd& parent = *parents.back();
        EXPECT_TRUE(parent.CreateEx(0, ui::AfxRegisterWndClass(0), "", win::WS_POPUP, win::RECT{0, 0, 400, 300}, nullptr, 0));
        auto* page = new PetUserHtml;
        EXPECT_TRUE(page->Create(win::RECT{0, 0, 400, 300}, &parent, nullptr));
        page->Navigate2(Helper::MakeRedirectUrl("/client/pet_user/?position=main"));
        // Waits for the load, so callers can make script calls on the returned page straight away.
        SettlePage(*page);
        return page;
    }
    static win::POINT TopLeft(ui::Wnd& wnd) {
        const win::RECT rect = wnd.GetWindowRect();
        return {rect.left, rect.top};
    }

    // Members are destroyed in reverse order, so the application outlives the pool, the windows
    // and the recorder, and the web host goes before the folder it serves.
    PetApp app;
    TempFolder temp{"tavlin_pets"};
    std::string home;
    std::unique_ptr<testservice::WebHost> web;
    UserInfo saved;
    Recorder recorder;
    std::unique_ptr<PetWndManager> pool;
    std::vector<std::unique_ptr<ui::Wnd>> parents;  // of the pet pages; destroyed with the windows
};

// A page's script functions: "delPet" without arguments and "delPetNamed" with one; each call is
// kept as its name with the argument in brackets.
class PageFunctions {
public:
    // Both functions capture this object's address, so it must stay where it is and outlive every
    // call made through the script.
    PageFunctions() : script(web::External::Create()) {
        script->AddMethod("delPet", {}, com::VarType::Empty, [this](const std::vector<com::Variant>&, com::Variant*) {
            calls.push_back("delPet()");
            return com::S_OK;
        });
        // Declared with one string parameter, which is what makes reading the first argument
        // valid. Being called with "7" records "delPetNamed(7)".
        script->AddMethod("delPetNamed", {com::VarType::String}, com::VarType::Empty,
                          [this](const std::vector<com::Variant>& args, com::Variant*) {
                              calls.push_back("delPetNamed(" + args[0].String() + ")");
                              return com::S_OK;
                          });
    }
    // Keeps a reference for as long as this object lives; the engine is handed the raw pointer.
    com::Ref<web::External> script;
    std::vector<std::string> calls;
};

// Counts the ready windows down from two to zero, then shows that a third request is still served
// and does not refill the stock.
TEST_F(PetWindowsTest, ThePoolMakesTwoMessageWindowsAheadAndEveryOtherOnDemand) {
    pool = std::make_unique<PetWndManager>();
    EXPECT_EQ(pool->GetReadyMessageWndCount(), 2U);
    PetMessageWnd* first = pool->AcquireMessageWnd();
    PetMessageWnd* second = pool->AcquireMessageWnd();
    EXPECT_EQ(pool->GetReadyMessageWndCount(), 0U);
    PetMessageWnd* third = pool->AcquireMessageWnd();
    for (PetMessageWnd* wnd : {first, second, third}) {
        ASSERT_NE(wnd, nullptr);
        EXPECT_TRUE(win::IsWindow(wnd->GetSafeHwnd()));
        // A window made on demand must start with the same hold time as the two prepared ones.
        EXPECT_EQ(wnd->GetHoldingTime(), PetMessageWnd::kLoadingHoldTime);
    }
    EXPECT_EQ(pool->GetReadyMessageWndCount(), 0U);
    PetItemWnd* item = pool->AcquireItemWnd();
    PetBuyWnd* shop = pool->AcquireBuyWnd();
    EXPECT_TRUE(win::IsWindow(item->GetSafeHwnd()));
    EXPECT_TRUE(win::IsWindow(shop->GetSafeHwnd()));
    // Three message windows, one item window and one shop window: handed-out windows of all kinds
    // share one count.
    EXPECT_EQ(pool->GetHandedOutCount(), 5U);
    // Whatever is still out goes with the pool.
    const win::HWND hwnd = item->GetSafeHwnd();
    // The handle was copied beforehand because the item pointer must not be used once the pool has
    // gone.
    pool.reset();
    EXPECT_FALSE(win::IsWindow(hwnd));
    // The list of open item windows is static, so it would carry a stale entry into later tests if
    // destruction did not remove it.
    EXPECT_TRUE(PetItemWnd::GetOpenWnds().empty());
}

// Two requests for one window are queued before either is delivered. When the second arrives the
// window is already gone, so the pool may do no more than compare its address with those handed
// out.
TEST_F(PetWindowsTest, AWindowGivenBackLivesUntilTheNextDeliveryAndGoesOnceWhenGivenBackTwice) {
    pool = std::make_unique<PetWndManager>();
    PetItemWnd* item = pool->AcquireItemWnd();
    const win::HWND hwnd = item->GetSafeHwnd();
    Recycle(item);
    Recycle(item);
    EXPECT_TRUE(win::IsWindow(hwnd));
    EXPECT_TRUE(pool->IsHandedOut(item));
    app.dispatcher.DispatchAll();
    EXPECT_FALSE(win::IsWindow(hwnd));
    // Zero also shows that the repeated request did not take the count down a second time.
    EXPECT_EQ(pool->GetHandedOutCount(), 0U);
    // A window the pool never handed out is left alone.
    PetBuyWnd stranger;
    // This window lives on the stack, so a pool that deleted whatever it was given would corrupt
    // memory here. It therefore has to be recognised as foreign both by the direct call and by the
    // queued one.
    ASSERT_TRUE(stranger.Create());
    EXPECT_FALSE(pool->DestroyBuyWnd(&stranger));
    Recycle(&stranger);
    app.dispatcher.DispatchAll();
    EXPECT_TRUE(win::IsWindow(stranger.GetSafeHwnd()));
    stranger.DestroyWindow();
}

// The first 472 x 280 window is centred on the 1024 x 768 screen at (276, 244); the next two
// follow at (286, 254) and (296, 264).
TEST_F(PetWindowsTest, ShopWindowsCascadeAndStartOverInTheCornerAtTheScreensEdge) {
    pool = std::make_unique<PetWndManager>();
    PetBuyWnd* first = pool->AcquireBuyWnd();
    PetBuyWnd* second = pool->AcquireBuyWnd();
    PetBuyWnd* third = pool->AcquireBuyWnd();
    EXPECT_EQ(TopLeft(*first), (win::POINT{(1024 - 472) / 2, (768 - 280) / 2}));
    EXPECT_EQ(TopLeft(*second), (win::POINT{TopLeft(*first).x + 10, TopLeft(*first).y + 10}));
    EXPECT_EQ(TopLeft(*third), (win::POINT{TopLeft(*first).x + 20, TopLeft(*first).y + 20}));
    EXPECT_EQ(PetBuyWnd::GetOpenWnds().size(), 3U);
    // Moves the latest window so that the next step no longer fits. Ten further would be (550,
    // 490), ending at (1022, 770): the width still fits, but 770 passes the screen's 768, so the
    // cascade restarts at (10, 10).
    third->MoveWindow(win::RECT{540, 480, 540 + 472, 480 + 280});
    PetBuyWnd* fourth = pool->AcquireBuyWnd();
    EXPECT_EQ(TopLeft(*fourth), (win::POINT{10, 10}));
    EXPECT_EQ(fourth->GetWindowRect().Width(), 472);
    EXPECT_TRUE(pool->DestroyBuyWnd(second));
    // Four were open and one was destroyed; the static list must lose exactly that one.
    EXPECT_EQ(PetBuyWnd::GetOpenWnds().size(), 3U);
}

// The shown item is identified by all four values together. Each negative check changes one of
// them, first the flag and then the last number.
TEST_F(PetWindowsTest, AnItemWindowKnowsWhatItShowsAndFollowsTheSignIn) {
    pool = std::make_unique<PetWndManager>();
    PetItemWnd* item = pool->AcquireItemWnd();
    ASSERT_TRUE(item->NavigateHtml(kAna, 2, 3, true));
    EXPECT_TRUE(item->IsShowing(kAna, 2, 3, true));
    EXPECT_FALSE(item->IsShowing(kAna, 2, 3, false));
    EXPECT_FALSE(item->IsShowing(kAna, 2, 4, true));
    SettlePage(*item->GetHtmlView());
    // The four values become path segments in their order, with the flag true written as 1.
    EXPECT_TRUE(Requested("/client/pet_user/pet_item/2000/2/3/1"));
    for (const auto& [status, enabled] :
         {std::pair{LoginStatus::LinkLost, false}, {LoginStatus::UnLogin, false}, {LoginStatus::Login, true}}) {
        // Sent rather than queued: the window's state is checked right after, without a dispatch.
        // The last pair signs in again, so the window must also come back from the disabled state.
        Helper::SendEvent(EventType::Logic, LEC::LoginStatusChange, status);
        EXPECT_EQ(win::IsWindowEnabled(item->GetSafeHwnd()), enabled);
    }
}

// OnCancel reports once and then logs an error, while the system close command reports each time.
// One report from the two cancels plus two from the closes gives three.
TEST_F(PetWindowsTest, CancelTellsTheObserverOnceAUseAndTheCloseCommandEveryTime) {
    LogCapture log;
    pool = std::make_unique<PetWndManager>();
    PetBuyWnd* shop = pool->AcquireBuyWnd();
    shop->mObserver = &recorder;
    shop->OnCancel();
    shop->OnCancel();
    EXPECT_EQ(recorder.closed.size(), 1U);
    EXPECT_TRUE(log.Has(LogLevel::Error, "have closed"));
    shop->SendMessage(win::WM_SYSCOMMAND, win::SC_CLOSE, 0);
    shop->SendMessage(win::WM_SYSCOMMAND, win::SC_CLOSE, 0);
    EXPECT_EQ(recorder.closed.size(), 3U);
    // Closing just tells the observer; destroying the window is left to whoever took it.
    EXPECT_TRUE(win::IsWindow(shop->GetSafeHwnd()));
}

TEST_F(PetWindowsTest, TheMessageWindowShowsTheCountAndFadesInHoldsAndOut) {
    pool = std::make_unique<PetWndManager>();
    PetMessageWnd* wnd = pool->AcquireMessageWnd();
    EXPECT_EQ(wnd->GetClientRect().Width(), 242);
    EXPECT_EQ(wnd->GetClientRect().Height(), 102);
    // A positive count shows the line with the number inserted; zero hides the line instead of
    // showing "0".
    wnd->SetMessageCount(3);
    EXPECT_TRUE(wnd->IsCountShown());
    EXPECT_EQ(wnd->GetCountText(), "...还有3新信息");
    wnd->SetMessageCount(0);
    EXPECT_FALSE(wnd->IsCountShown());

    // Before the fade-in the fade-out does nothing and the hold is kept for it.
    wnd->FadeOut();
    EXPECT_EQ(wnd->GetMovement(), nullptr);
    wnd->SetHoldingTime(500);
    EXPECT_EQ(wnd->GetHoldingTime(), 500);
    wnd->mObserver = &recorder;
    wnd->FadeIn();
    EXPECT_TRUE(wnd->IsWindowVisible());
    EXPECT_FLOAT_EQ(wnd->GetAlpha(), 0);
    // Two short steps leave the alpha strictly between its ends, 0 and 100, so the next call
    // interrupts a fade that is still under way.
    app.Tick(20);
    app.Tick(20);
    EXPECT_GT(wnd->GetAlpha(), 0);
    EXPECT_LT(wnd->GetAlpha(), 100);
    // Out during the fade-in: from the full alpha, down to nothing, then the observer hears it.
    wnd->FadeOut();
    app.Tick(1);
    EXPECT_FLOAT_EQ(wnd->GetAlpha(), 100);
    // Stops as soon as the close is reported. The bound of 400 steps turns a fade that never ends
    // into a failed comparison below instead of a hang.
    for (int i = 0; i < 400 && recorder.closed.empty(); ++i) app.Tick(20);
    EXPECT_EQ(recorder.closed, std::vector<HtmlDlg*>{wnd});
    EXPECT_FLOAT_EQ(wnd->GetAlpha(), 0);
}

// Closed from the desktop (a window manager's close) while shown, the message window fades out and
// its taker hears of it, as after the page's close: the window stays for the pool to take back.
TEST_F(PetWindowsTest, TheDesktopsCloseOfAShownMessageWindowFadesItOutToItsTaker) {
    pool = std::make_unique<PetWndManager>();
    PetMessageWnd* wnd = pool->AcquireMessageWnd();
    wnd->mObserver = &recorder;
    wnd->FadeIn();
    // One step only, so the close command arrives while the fade-in is still running.
    app.Tick(20);
    wnd->SendMessage(win::WM_SYSCOMMAND, win::SC_CLOSE, 0);
    // The command must start a fade rather than destroy the window at once; the same check after
    // the loop covers the end of the fade.
    EXPECT_TRUE(win::IsWindow(wnd->GetSafeHwnd()));
    for (int i = 0; i < 400 && recorder.closed.empty(); ++i) app.Tick(20);
    EXPECT_EQ(recorder.closed, std::vector<HtmlDlg*>{wnd});
    EXPECT_TRUE(win::IsWindow(wnd->GetSafeHwnd()));
}

TEST_F(PetWindowsTest, TheMessagePageLoadsThroughTheRedirectAndRepliesOnceAUse) {
    pool = std::make_unique<PetWndManager>();
    PetMessageWnd* wnd = pool->AcquireMessageWnd();
    std::filesystem::create_directories(home + "/client/pet_user/message");
    // The file name is the message id, so the host can answer the path that NavigateHtml(7) leads
    // to.
    std::ofstream(home + "/client/pet_user/message/7") << "<p>ana waves</p>";
    ASSERT_TRUE(wnd->NavigateHtml(7));
    HtmlView& page = *wnd->GetHtmlView();
    // The page covers the card's top inside its frame.
    const win::RECT card = wnd->GetWindowRect();
    const win::RECT shown = page.GetWindowRect();
    EXPECT_EQ(shown.left - card.left, PetMessageWnd::kPageInset);
    EXPECT_EQ(shown.top - card.top, PetMessageWnd::kPageInset);
    EXPECT_EQ(card.right - shown.right, PetMessageWnd::kPageInset);
    // The lower edge is measured from the card's top, unlike the other three, because the page
    // ends above the card's bottom.
    EXPECT_EQ(shown.bottom - card.top, PetMessageWnd::kPageBottom);
    SettlePage(page);
    EXPECT_TRUE(Requested("/client/pet_user/message/7"));
    using com::Variant;
    // The values are positional: extra id, user, extra text, prop, two pictures, sound, spoken
    // text. All differ, so two swapped arguments would show in the comparison.
    const std::vector<Variant> reply{Variant(5), Variant(kAna), Variant("x"), Variant(11),
                                     Variant(12), Variant(13), Variant(14), Variant("hi")};
    EngineOf(page).CallExternalFromPage("OnReplyPetItem", reply, nullptr);
    // An identical second call within the same use must not produce another event.
    EngineOf(page).CallExternalFromPage("OnReplyPetItem", reply, nullptr);
    ASSERT_EQ(recorder.replies.size(), 1U);
    // Fields not set here keep their defaults and are compared too, so a reply must leave the
    // message id and the replay mark untouched.
    PetMessageItem expected;
    expected.extraId = 5;
    expected.userId = kAna;
    expected.extraText = "x";
    expected.interPropId = 11;
    expected.pictureAnimId1 = 12;
    expected.pictureAnimId2 = 13;
    expected.soundId = 14;
    expected.behaveText = "hi";
    EXPECT_EQ(recorder.replies[0], expected);
    EXPECT_TRUE(wnd->IsReplied());
    // The next use may reply again.
    wnd->ShowLoading();
    EXPECT_FALSE(wnd->IsReplied());
}

TEST_F(PetWindowsTest, WithClientTestTheMessageWindowShowsALocalTestPageThatReachesTheWindow) {
#ifndef TAVLIN_TEST_BUILD
    GTEST_SKIP() << "the local test page is built only into test builds";
#endif
    // Written before the pool and its windows exist, so they are created with the option already
    // in force.
    WriteOptions("ClientTest=1\n");
    pool = std::make_unique<PetWndManager>();
    PetMessageWnd* wnd = pool->AcquireMessageWnd();
    ASSERT_TRUE(wnd->NavigateHtml(7));
    HtmlView& page = *wnd->GetHtmlView();
    SettlePage(page);
    EXPECT_FALSE(Requested("/client/pet_user/message/7"));
    web::HeadlessEngine& engine = EngineOf(page);
    ASSERT_NE(engine.GetDocument(), nullptr);
    const std::string url = engine.GetDocument()->GetUrl();
    // Searching backwards from position 0 can match only at the start, so this checks that the
    // address begins with the home folder.
    EXPECT_EQ(url.rfind("file://" + home, 0), 0U) << url;
    EXPECT_NE(url.find("/debug/pet_message.html"), std::string::npos) << url;
    ASSERT_NE(engine.GetHtml(), nullptr);
    const std::string html = *engine.GetHtml();
    // The id given to NavigateHtml must appear in the generated page.
    EXPECT_NE(html.find("pet message 7"), std::string::npos);
    EXPECT_NE(html.find("onclick=\"window.external.OnClose()\""), std::string::npos);
    EXPECT_NE(html.find("onclick=\"window.external.OnReplyPetItem(1, 2, 'test', 3, 4, 5, 6, 'hello')\""),
              std::string::npos);
    // What its buttons call reaches the window.
    using com::Variant;
    // Repeats the arguments of the page's own reply button, so the markup checked above and the
    // window's method are shown to fit together.
    EXPECT_EQ(engine.CallExternalFromPage("OnReplyPetItem",
                                          {Variant(1), Variant(2), Variant("test"), Variant(3), Variant(4), Variant(5),
                                           Variant(6), Variant("hello")},
                                          nullptr),
              com::S_OK);
    ASSERT_EQ(recorder.replies.size(), 1U);
    EXPECT_EQ(recorder.replies[0].behaveText, "hello");
    // Set after the reply, so the observer is in place for the close that ends the fade-out.
    wnd->mObserver = &recorder;
    wnd->FadeIn();  // held until closed
    EXPECT_EQ(engine.CallExternalFromPage("OnClose", {}, nullptr), com::S_OK);
    for (int i = 0; i < 400 && recorder.closed.empty(); ++i) app.Tick(20);
    EXPECT_EQ(recorder.closed, std::vector<HtmlDlg*>{wnd});
}

// A notice whose skin gave no frames.
class FramelessNotice : public PetNotifyMsgWnd {
public:
    // Called after CreateWnd has filled the cache, this leaves a created notice with nothing to
    // draw.
    void DropFrames() { mCacheImages.clear(); }
};

TEST_F(PetWindowsTest, TheNoticeCyclesItsSixFramesAndWrapsOrDrawsNothingWithoutThem) {
    // The skin must be loaded before CreateWnd, which fills the frame cache from it.
    UseSampleSkin();
    for (const bool skinned : {true, false}) {
        FramelessNotice notice;
        ASSERT_TRUE(notice.CreateWnd());
        EXPECT_EQ(notice.GetCacheSize(), 6U);
        if (!skinned) notice.DropFrames();
        EXPECT_EQ(notice.GetClientRect().Width(), 46);
        EXPECT_EQ(notice.GetClientRect().Height(), 54);
        notice.StartAnimation();
        EXPECT_TRUE(notice.IsShown());
        std::vector<size_t> frames;
        // Each step of 150 advances one frame from frame 0, so seven steps over six frames give 1,
        // 2, 3, 4, 5, 0, 1. With an empty cache the index has to stay 0, although the animation
        // still counts as running.
        for (int i = 0; i < 7; ++i) {
            app.Tick(150);
            frames.push_back(notice.GetFrame());
        }
        if (skinned) EXPECT_EQ(frames, (std::vector<size_t>{1, 2, 3, 4, 5, 0, 1}));
        else EXPECT_EQ(frames, std::vector<size_t>(7, 0));
        EXPECT_TRUE(notice.IsAnimating());
        notice.Hide();
        EXPECT_FALSE(notice.IsShown());
        EXPECT_FALSE(notice.IsAnimating());
        // The notice is a local object, so its window is destroyed before the object goes at the
        // end of the pass.
        notice.DestroyWindow();
    }
}

// The same page is used twice: on the configured host its calls take effect, and after it
// navigates to another host they must not.
TEST_F(PetWindowsTest, ThePetPagesMethodsRunForTheWebHostOnly) {
    auto* page = new PetUserHtml;
    ui::Wnd parent;
    ASSERT_TRUE(parent.CreateEx(0, ui::AfxRegisterWndClass(0), "", win::WS_POPUP, win::RECT{0, 0, 400, 300}, nullptr, 0));
    ASSERT_TRUE(page->Create(win::RECT{0, 0, 400, 300}, &parent, nullptr));
    page->Navigate2(Helper::MakeRedirectUrl("/client/pet_user/?position=main"));
    SettlePage(*page);
    web::HeadlessEngine& engine = EngineOf(*page);
    using com::Variant;
    engine.CallExternalFromPage("OnShowPet", {Variant(true), Variant(kAna), Variant("ana")}, nullptr);
    EXPECT_EQ(recorder.shownPets, std::vector<int32_t>{kAna});
    // The low 16 bits say whether the own figure shows.
    for (const int32_t show : {0x10000, 0x10001, 0}) engine.CallExternalFromPage("OnShowSelf", {Variant(show)}, nullptr);
    EXPECT_EQ(recorder.showSelf, (std::vector<bool>{false, true, false}));
    // Results come back through the last parameter; calls that pass nullptr there ignore them.
    Variant idle;
    engine.CallExternalFromPage("IsUserIdle", {Variant(kAna)}, &idle);
    EXPECT_EQ(idle.Int(), 0);
    Variant shown;
    engine.CallExternalFromPage("IsUserShow", {Variant(kAna)}, &shown);
    EXPECT_FALSE(shown.Bool());
    // Takes the message id first and then the same eight values as OnReplyPetItem; the item must
    // arrive marked as a replay.
    engine.CallExternalFromPage("OnReplay", {Variant(9), Variant(5), Variant(kAna), Variant("x"), Variant(11),
                                             Variant(12), Variant(13), Variant(14), Variant("hi")},
                                nullptr);
    ASSERT_EQ(recorder.plays.size(), 1U);
    EXPECT_TRUE(recorder.plays[0].isReplay);
    EXPECT_EQ(recorder.plays[0].messageId, 9);
    engine.CallExternalFromPage("OnSignedUp", {Variant("ana_account"), Variant("Ana")}, nullptr);
    EXPECT_EQ(UserInfo::GetInstance().mNickName, "Ana");

    // A page of another host calls nothing and changes nobody's record.
    testservice::WebHost foreign(home);
    ASSERT_TRUE(foreign.Start());
    std::ofstream(home + "/other.html") << "other";
    page->Navigate2("http://" + foreign.GetHostOption() + "/other.html");
    SettlePage(*page);
    // Uses id 2001 and another name, so a call that got through would alter the recorded list or
    // the nickname.
    engine.CallExternalFromPage("OnShowPet", {Variant(true), Variant(kAna + 1), Variant("bo")}, nullptr);
    engine.CallExternalFromPage("OnSignedUp", {Variant("bo_account"), Variant("Bo")}, nullptr);
    EXPECT_EQ(recorder.shownPets, std::vector<int32_t>{kAna});
    EXPECT_EQ(UserInfo::GetInstance().mNickName, "Ana");
    foreign.Stop();
    // The parent is a local object, so its window is closed here instead of being left to
    // TearDown.
    parent.DestroyWindow();
}

// Two pages are open at once, each with its own script functions, so an answer delivered to the
// wrong page would be recorded there.
TEST_F(PetWindowsTest, ADeletionIsConfirmedOnlyToTheAskingPageWithAPlainFunctionName) {
    EXPECT_TRUE(PetUserHtml::IsPlainIdentifier("delPet_2"));
    // One name per refusal: empty, a leading digit, call syntax, a member access and a blank.
    for (const char* name : {"", "2del", "alert(1)", "a.b", "del pet"}) EXPECT_FALSE(PetUserHtml::IsPlainIdentifier(name)) << name;

    // The hooks are global, so they are copied before ConfirmBox installs its own and put back at
    // the end.
    const SessionHooks savedHooks = GetSessionHooks();
    ConfirmBox::InstallHooks();
    LogCapture log;
    PetUserHtml* asking = OpenPetPage();
    PetUserHtml* other = OpenPetPage();
    PageFunctions askingFunctions, otherFunctions;
    EngineOf(*asking).SetScriptForTests(askingFunctions.script.Get());
    EngineOf(*other).SetScriptForTests(otherFunctions.script.Get());
    using com::Variant;
    const auto ask = [&](const char* function, const char* argument) {
        return EngineOf(*asking).CallExternalFromPage(
            "OnShowDelConfirm", {Variant("删除宠物"), Variant("确定要删除吗?"), Variant(function), Variant(argument)},
            nullptr);
    };
    // The expected calls add up over the cases, so their order matters: a cancelled case repeats
    // the list of the one before. An empty argument calls the function with none, while "7" is
    // passed on as its single argument.
    struct Case {
        const char* function;
        const char* argument;
        bool ok;
        std::vector<std::string> calls;  // of the asking page, so far
    } cases[] = {
        {"delPet", "", true, {"delPet()"}},
        {"delPet", "", false, {"delPet()"}},
        {"delPetNamed", "7", false, {"delPet()"}},
        {"delPetNamed", "7", true, {"delPet()", "delPetNamed(7)"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.function) + (c.ok ? " OK" : " Cancel"));
        EXPECT_EQ(ask(c.function, c.argument), com::S_OK);
        ASSERT_TRUE(ConfirmBox::IsShown());
        EXPECT_EQ(ConfirmBox::GetInstance()->GetText(), "确定要删除吗?");
        if (c.ok) ConfirmBox::GetInstance()->OnOK();
        else ConfirmBox::GetInstance()->OnCancel();
        EXPECT_FALSE(ConfirmBox::IsShown());
        EXPECT_EQ(askingFunctions.calls, c.calls);
        // Checked after every case, as the other page must hear neither a confirmation nor a
        // cancel.
        EXPECT_TRUE(otherFunctions.calls.empty());
    }
    // A name that is not a plain identifier shows no box and is logged.
    ask("alert(1)", "");
    EXPECT_FALSE(ConfirmBox::IsShown());
    EXPECT_TRUE(log.Has(LogLevel::Error, "refused confirmation callback"));
    ConfirmBox::DestroyInstance();
    GetSessionHooks() = savedHooks;
}

TEST_F(PetWindowsTest, TheItemWindowIsTitledByThePagesAnswer) {
    pool = std::make_unique<PetWndManager>();
    PetItemWnd* item = pool->AcquireItemWnd();
    EXPECT_EQ(item->GetWindowText(), "道具列表");
    ASSERT_TRUE(item->NavigateHtml(kAna, 2, 3, false));
    SettlePage(*item->GetHtmlView());
    // The page answers getItemTitle(true); an empty answer leaves the title as it is.
    for (const auto& [answer, title] : {std::pair<std::string, std::string>{"ana的道具", "ana的道具"}, {"", "ana的道具"}}) {
        com::Ref<web::External> script(web::External::Create());
        std::vector<com::Variant> asked;
        // The answer is captured through an initialiser because C++17 does not let a lambda
        // capture a structured binding directly.
        script->AddMethod("getItemTitle", {com::VarType::Bool}, com::VarType::String,
                          [&, answer = answer](const std::vector<com::Variant>& args, com::Variant* result) {
                              asked = args;
                              if (!answer.empty()) *result = com::Variant(answer);
                              return com::S_OK;
                          });
        EngineOf(*item->GetHtmlView()).SetScriptForTests(script.Get());
        // Called by hand because the page had finished loading before the script was put in place.
        item->OnDocumentComplete("");
        ASSERT_EQ(asked.size(), 1U);
        EXPECT_TRUE(asked[0].Bool());
        EXPECT_EQ(item->GetWindowText(), title);
        // The title is held both as the window text and as the text the window draws, and the two
        // must agree.
        EXPECT_EQ(item->GetTitleText(), title);
    }
}

TEST_F(PetWindowsTest, TheUnplayedNoteStandsInTheWorkAreasCornerWithoutAFigureAndGoesOnItsClick) {
    // Makes the work area 40 shorter than the screen, so a note placed by the screen's edge would
    // end at 768 instead of 728.
    ASSERT_TRUE(win::GetDisplayBackend().SetWorkArea(win::RECT{0, 0, 1024, 728}));
    // The hooks are needed for this one call; the note they create stays after they are removed.
    InstallPetWindowHooks();
    GetSessionHooks().showNotPlayedPetMessage(3, nullptr);
    RemovePetWindowHooks();
    NotPlayPetMsgDlg* note = nullptr;
    // The hook returns no pointer, so the note is looked up among the top-level windows by its
    // type.
    for (win::HWND hwnd : win::GetTopLevelWindows()) {
        if (auto* found = dynamic_cast<NotPlayPetMsgDlg*>(ui::Wnd::FromHandlePermanent(hwnd))) note = found;
    }
    ASSERT_NE(note, nullptr);
    EXPECT_EQ(note->GetText(), "你有3条未读交互记录");
    EXPECT_FALSE(note->IsWindowVisible());
    // The note waits hidden for this event, which is why its visibility is checked on both sides
    // of it.
    Helper::SendEvent(EventType::Logic, LEC::FirstUserLoaded);
    EXPECT_TRUE(note->IsWindowVisible());
    // With a size of 260 x 82 in that corner, the note spans (764, 646) to (1024, 728).
    const win::RECT rect = note->GetWindowRect();
    EXPECT_EQ(rect.right, 1024);
    EXPECT_EQ(rect.bottom, 728);
    EXPECT_EQ(rect.Width(), 260);
    EXPECT_EQ(rect.Height(), 82);
    // The click destroys the window, so the handle is copied first and the note is not used again.
    const win::HWND hwnd = note->GetSafeHwnd();
    note->SendMessage(win::WM_LBUTTONDOWN, 0, 0);
    EXPECT_FALSE(win::IsWindow(hwnd));
    app.dispatcher.DispatchAll();
    EXPECT_EQ(recorder.notReplied, 1);
    win::GetDisplayBackend().SetWorkArea(win::RECT{0, 0, 1024, 768});
}

// Moves the top edge as well as the bottom one, so both must be taken from the work area. The
// empty log shows that an unset area counts as normal and is not reported.
TEST_F(PetWindowsTest, TheWorkAreaIsTheScreenUntilSetAndLogsNothing) {
    LogCapture log;
    EXPECT_EQ(Helper::GetTopLevelRect(), (win::RECT{0, 0, 1024, 768}));
    ASSERT_TRUE(win::GetDisplayBackend().SetWorkArea(win::RECT{0, 24, 1024, 740}));
    EXPECT_EQ(Helper::GetTopLevelRect(), (win::RECT{0, 24, 1024, 740}));
    win::GetDisplayBackend().SetWorkArea(win::RECT{0, 0, 1024, 768});
    EXPECT_TRUE(log.Lines().empty());
}

// The same on an X server of its own, whose root window carries the work area as a window manager sets it.
class PetWindowsOnXvfbTest : public PetWindowsTest {
protected:
    // The base setup runs on its headless screen first; the backend is then exchanged before a
    // test creates any window. Skipping returns here and leaves the headless backend in use.
    void SetUp() override {
        PetWindowsTest::SetUp();
        if (xvfb.Name().empty()) GTEST_SKIP() << "Xvfb cannot start here";
        win::UseDisplayBackend(win::CreateX11Backend(xvfb.Name()));
    }
    void TearDown() override {
        // The global points into the pool that the base teardown destroys, so it is cleared first.
        // The windows are then destroyed on the X backend, and that backend is replaced while its
        // server still exists.
        gPetWndManager = nullptr;
        PetWindowsTest::TearDown();
        win::UseDisplayBackend(win::CreateHeadlessBackend(1024, 768));
    }

    Xvfb xvfb{"800x600x24"};
};

// Places a message window by the work area's bottom-right corner and compares the window's own
// rectangle with the one the X server reports.
TEST_F(PetWindowsOnXvfbTest, TheMessageWindowsCornerIsTheWorkAreasOrElseTheScreens) {
    LogCapture log;
    pool = std::make_unique<PetWndManager>();
    // The desktop object is not passed a pool, so the global must point to this one before a
    // window is requested.
    gPetWndManager = pool.get();
    const win::RECT area{20, 30, 760, 570};
    struct Case {
        const char* name;
        const win::RECT* workArea;  // null: none set
        win::POINT corner;
    } cases[] = {
        {"the work area of the window manager", &area, {760, 570}},
        {"without one, the screen", nullptr, {800, 600}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A null area has to remove the property set by the first case, otherwise the second would
        // still see (760, 570).
        ASSERT_TRUE(SetXWorkArea(xvfb.Name(), c.workArea));
        PetMessageDesktop& desktop = GetPetMessageDesktop();
        EXPECT_EQ(desktop.GetWorkAreaCorner(), c.corner);
        // Placed as the pet message logic places it.
        std::unique_ptr<PetMessageView> view = desktop.AcquireMessageWnd();
        ASSERT_NE(view, nullptr);
        view->MoveBottomRightTo(desktop.GetWorkAreaCorner());
        win::RECT rect{};
        win::GetWindowRect(view->GetHwnd(), &rect);
        // The corner is the window's bottom right: 242 x 102 at (760, 570) gives (518, 468) as its
        // top left, and at (800, 600) it gives (558, 498).
        EXPECT_EQ(rect, (win::RECT{c.corner.x - 242, c.corner.y - 102, c.corner.x, c.corner.y}));
        // Shown, the server has it there too.
        view->FadeIn();
        // Read from the server after the fade-in has shown the window, so a position known to the
        // client alone would not pass.
        const std::vector<win::RECT> onServer = XTopLevelRects(xvfb.Name());
        EXPECT_NE(std::find(onServer.begin(), onServer.end(), rect), onServer.end());
        view->Destroy();
    }
    // Lower levels are allowed; an error in either case fails the test and prints its text.
    for (const LogCapture::Line& line : log.Lines()) EXPECT_NE(line.level, LogLevel::Error) << line.text;
}

}  // namespace
}  // namespace tavlin::test
