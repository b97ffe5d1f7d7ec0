/*
 * Runs PetUserLogic against a local web host, a headless screen and a temporary settings folder,
 * and checks which pets it shows, what it saves and which windows it opens. Pet lists, purchases
 * and losses arrive as network events; the logic answers by asking for the figures of the pets to
 * show, which UsingItemRequests collects, by saving the choice in UserSetting and by sending the
 * count to the web host. That last request is a transfer, so its results show up only while
 * WaitFor delivers them. Windows given back travel as queued events and need DispatchAll before
 * they count as recycled.
 */
#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "library/client/desktop/DesktopLogic.h"
#include "library/client/desktop/PetPageWnd.h"
#include "library/client/desktop/PetUserLogic.h"
#include "library/client/desktop/PetWndManager.h"
#include "library/client/net/NetworkEvent.h"
#include "library/client/net/PresenceRequests.h"
#include "library/client/net/PresenceResponses.h"
#include "library/client/net/TvThreadManager.h"
#include "library/client/ui/UserSetting.h"
#include "library/common/ConfigInstance.h"
#include "library/common/EventType.h"
#include "library/common/Helper.h"
#include "library/common/LEC.h"
#include "library/common/NEC.h"
#include "library/common/Random.h"
#include "library/common/UEC.h"
#include "library/common/UserInfo.h"
#include "platform/ui/StringTable.h"
#include "platform/win/Display.h"
#include "platform/win/Window.h"
#include "tavlin_client/resources/ProgramResources.h"
#include "tests/library/common/LogCapture.h"
#include "tests/library/common/TestApplication.h"
#include "tests/support/TempFolder.h"
#include "tests/support/Wait.h"
#include "tools/testservice/web/WebHost.h"

namespace tavlin::test {
namespace {

constexpr int32_t kMember = 1000;
const char* const kLogPath = "/client/pet_user/add_load_pet_log/";

// The frame with a seeded random source and the transfers of the stand-in web host.
class PetApp : public TestApplication {
public:
    Random* GetRandom() override { return &random; }
    TvThreadManager* GetThreadManager() override { return transfers.get(); }
    // The fixed seed makes the random choice of pets repeat from run to run.
    Random random{7};
    // Empty until SetUp fills it, and emptied again in TearDown before the web host stops.
    std::unique_ptr<TvThreadManager> transfers;
};

// The figure requests the logic sends, by member id, and the windows given back.
class UsingItemRequests : public IEventHandler {
public:
    void Handle(Event* event) override {
        if (event->GetCode() == LEC::RecyclePetWnd) ++recycled;
        if (event->GetCode() != LEC::GetPlayerUsingItem) return;
        // One request may name several members; their ids are laid out in a single list in the
        // order asked.
        for (int32_t id : PointerParam<PlayerUsingItemReq>(event->GetUserData())->userIds) ids.push_back(id);
    }
    std::vector<int32_t> ids;
    int recycled = 0;
};

// A headless screen, the Chinese strings, member 1000 signed in with a fresh settings folder, the
// stand-in web host behind the redirect address, and the pet logic started.
class PetUserLogicTest : public ::testing::Test {
protected:
    void SetUp() override {
        win::UseDisplayBackend(win::CreateHeadlessBackend(1024, 768));
        app.clock.Start();
        resources::RegisterProgramResources();
        ui::SetStringLanguage(ui::kLanguageChinese);
        Helper::SetStringResourceSource([](int32_t id) { return ui::LoadString(id); });
        home = temp.MakeFolder("home");
        web = std::make_unique<testservice::WebHost>(home);
        ASSERT_TRUE(web->Start());
        web->SetMember(kMember, "s1");
        // Comes after Start because the options contain the running web host's address.
        WriteOptions("");
        // The signed-in user is global, so the earlier one is kept and put back in TearDown.
        saved = UserInfo::GetInstance();
        UserInfo::GetInstance().mAccountId = kMember;
        UserInfo::GetInstance().mSessionId = "s1";
        // Settings still held from an earlier test would otherwise answer instead of the fresh
        // folder.
        UserSetting::ReleaseAll();
        TransferSettings settings;
        settings.webHost = [this] { return web->GetHostOption(); };
        settings.nextRandom = [] { return 1; };
        settings.localFolder = home + "/";
        app.transfers = std::make_unique<TvThreadManager>(settings);
        // Registered before the logic starts, so that no request goes uncounted.
        app.dispatcher.Register(EventType::Logic, &requests);
        logic.Init();
    }
    void TearDown() override {
        // Users go before what they use: the logic before the transfers, and the transfers before
        // the web host. ConfigInstance is dropped after TAVLIN_HOME is unset, so that a later test
        // does not read its options from this folder.
        logic.Release();
        DesktopLogic::Fini();
        app.dispatcher.UnregisterAll(&requests);
        app.transfers.reset();
        UserSetting::ReleaseAll();
        UserInfo::GetInstance() = saved;
        web->Stop();
        ::unsetenv("TAVLIN_HOME");
        ConfigInstance::DestroyInstance();
        Helper::SetStringResourceSource(nullptr);
    }
    void WriteOptions(const std::string& debug) {
        std::filesystem::create_directories(home + "/common");
        std::ofstream(home + "/common/system.ini")
            << "[ServerOption]\nWebHost=" << web->GetHostOption() << "\n[DebugOption]\n" << debug;
        ::setenv("TAVLIN_HOME", home.c_str(), 1);
        // Drops the options read so far, so that the next use reads the file just written.
        ConfigInstance::DestroyInstance();
    }
    // Pets 2001, 2002 ... named p1, p2 ...
    void SendPets(int count) {
        PetListInf list;
        for (int i = 1; i <= count; ++i) list.pets.push_back(PetInfo{2000 + i, "p" + std::to_string(i)});
        app.dispatcher.Send(MakeNetworkEvent(NEC::PetList, &list));
    }
    std::vector<int32_t> ShowIds() {
        std::vector<int32_t> ids;
        UserSetting::GetCurrent()->GetShowIds(ids);
        return ids;
    }
    std::vector<std::string> LogRequests() {
        std::vector<std::string> paths;
        for (const auto& request : web->GetRequests()) {
            // Searching backwards from position 0 can match only at the start, so this is a prefix
            // test. What follows the prefix in the path is the number of pets shown.
            if (request.path.rfind(kLogPath, 0) == 0) paths.push_back(request.path);
        }
        return paths;
    }
    // Delivers the transfers' results until done.
    ::testing::AssertionResult WaitFor(const std::function<bool()>& done) {
        // The results are handed over by DeliverResults, so it has to be called between the
        // checks; sleeping alone would not bring them.
        return tavlin::test::WaitUntil(
            done, [&] { app.transfers->DeliverResults(); }, tavlin::test::kWaitLimit,
            std::chrono::milliseconds(10));
    }
    std::pair<bool, bool> Asked(int32_t userId) {
        // Both start as false, so an id that is no pet comes back as {false, false}.
        bool known = false;
        bool shown = false;
        Helper::SendEvent(EventType::Logic, LEC::IsPetPlayerShow, &userId, &shown, &known);
        return {known, shown};
    }

    PetApp app;
    TempFolder temp{"tavlin_pets"};
    std::string home;
    std::unique_ptr<testservice::WebHost> web;
    UserInfo saved;
    UsingItemRequests requests;
    PetUserLogic logic;
};

TEST_F(PetUserLogicTest, FirstSignInShowsThreeDistinctRandomPetsSavesThemAndLogsTheCount) {
    SendPets(5);
    ASSERT_EQ(requests.ids.size(), 3u);
    // Which three pets come up depends on the random source, so only their number, their range and
    // their being distinct are checked.
    EXPECT_EQ(std::set<int32_t>(requests.ids.begin(), requests.ids.end()).size(), 3u);
    for (int32_t id : requests.ids) EXPECT_TRUE(id > 2000 && id <= 2005) << id;
    const std::vector<int32_t> saved = ShowIds();
    // Compared as sets, because the saved order may differ from the order of the requests.
    EXPECT_EQ(std::set<int32_t>(saved.begin(), saved.end()), std::set<int32_t>(requests.ids.begin(), requests.ids.end()));
    ASSERT_TRUE(WaitFor([&] { return !LogRequests().empty(); }));
    EXPECT_EQ(LogRequests(), std::vector<std::string>{std::string(kLogPath) + "3"});
}

// The cases share one member's settings and depend on their order: the one that was never chosen
// must come first, as a choice is stored from then on.
TEST_F(PetUserLogicTest, TheSavedChoiceDecidesWhichPetsShow) {
    struct Case {
        const char* name;
        const char* saved;  // nullptr: never chosen
        int pets;
        std::vector<int32_t> shown;
        std::vector<int32_t> savedAfter;
    } cases[] = {
        {"two pets and three to show: both", nullptr, 2, {2001, 2002}, {2001, 2002}},
        {"an empty choice shows none", "", 3, {}, {-1}},
        {"saved ids no longer pets are dropped", "2003,2009,2001", 3, {2003, 2001}, {2001, 2003}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        requests.ids.clear();
        if (c.saved) {
            std::vector<int32_t> ids;
            for (const char* at = c.saved; *at;) {
                char* end = nullptr;
                ids.push_back(static_cast<int32_t>(std::strtol(at, &end, 10)));
                // In "2003,2009,2001" the end lands on a comma, which is stepped over; on the
                // closing null it stays put and the loop ends. An empty string gives no ids, which
                // is a choice of none and differs from never having chosen.
                at = *end ? end + 1 : end;
            }
            UserSetting::GetCurrent()->SetShowIds(ids);
        }
        SendPets(c.pets);
        std::vector<int32_t> shown = requests.ids;
        // Without a saved choice the order is random. With one, the requests follow the saved
        // order, 2003 before 2001, while the ids read back afterwards come sorted.
        if (c.pets == 2) std::sort(shown.begin(), shown.end());
        EXPECT_EQ(shown, c.shown);
        // A choice of none reads back as the single id -1, not as an empty list.
        EXPECT_EQ(ShowIds(), c.savedAfter);
    }
}

TEST_F(PetUserLogicTest, NoLogRequestWhenNoPetShows) {
    // A request that is not sent cannot be waited for. The second list therefore sends one for
    // certain, and finding it alone shows that the first list sent nothing.
    UserSetting::GetCurrent()->SetShowIds({});
    SendPets(3);
    EXPECT_TRUE(requests.ids.empty());
    UserSetting::GetCurrent()->SetShowIds({2001});
    SendPets(2);  // the request for one pet is the first and only one
    ASSERT_TRUE(WaitFor([&] { return !LogRequests().empty(); }));
    EXPECT_EQ(LogRequests(), std::vector<std::string>{std::string(kLogPath) + "1"});
}

TEST_F(PetUserLogicTest, ASlowLogReplyHoldsNothingUp) {
    LogCapture log(LogLevel::Info);
    web->SetFailure(std::string(kLogPath) + "1", {testservice::Failure::Slow, std::string(50, 'x'), 100});
    SendPets(1);  // the web host takes five seconds to answer
    // The figure is asked for before SendPets returns, while the reply is still on its way and its
    // log line not yet written.
    EXPECT_EQ(requests.ids, std::vector<int32_t>{2001});
    EXPECT_FALSE(log.Has(LogLevel::Info, "file->GetLength()"));
    // The 50 is the length of the body given to the web host above.
    ASSERT_TRUE(WaitFor([&] { return log.Has(LogLevel::Info, "file->GetLength()=50"); }));
}

TEST_F(PetUserLogicTest, BoughtPetsAreShownAndSavedLostOnesForgotten) {
    SendPets(1);
    requests.ids.clear();
    BuyPetInf bought{2007, "new"};
    app.dispatcher.Send(MakeNetworkEvent(NEC::BuyPet, &bought));
    EXPECT_EQ(requests.ids, std::vector<int32_t>{2007});
    EXPECT_EQ(logic.GetPets().back().userId, 2007);
    EXPECT_EQ(ShowIds(), (std::vector<int32_t>{2001, 2007}));
    app.dispatcher.Send(MakeNetworkEvent(NEC::BuyPet, &bought));  // known: the check fails, shown all the same
    // The repeated purchase asks for the figure again but adds no second entry to the list.
    EXPECT_EQ(requests.ids, (std::vector<int32_t>{2007, 2007}));
    EXPECT_EQ(logic.GetPets().size(), 2u);
    EXPECT_EQ(Asked(2007), std::make_pair(true, true));

    LostPetInf lost{2001, "p1"};
    app.dispatcher.Send(MakeNetworkEvent(NEC::LostPet, &lost));
    // A lost pet leaves both the known pets and the saved choice, unlike a hidden one, which stays
    // known.
    EXPECT_EQ(Asked(2001), std::make_pair(false, false));
    EXPECT_EQ(ShowIds(), std::vector<int32_t>{2007});
}

TEST_F(PetUserLogicTest, IsPetPlayerShowAnswersWhetherAPetAndWhetherShown) {
    UserSetting::GetCurrent()->SetShowIds({2002});
    SendPets(2);
    EXPECT_EQ(Asked(2002), std::make_pair(true, true));
    EXPECT_EQ(Asked(2001), std::make_pair(true, false));
    EXPECT_EQ(Asked(3000), std::make_pair(false, false));
    int32_t id = 2002;
    bool shown = false;
    Helper::SendEvent(EventType::Logic, LEC::IsPetPlayerShow, &id, &shown);  // p2 left out
    EXPECT_TRUE(shown);
    std::string name = "p2";
    bool show = false;
    // show is false, so this hides the pet: it stays known but is no longer shown.
    Helper::SendEvent(EventType::UserInterface, UEC::ShowPet, &id, &name, &show);
    EXPECT_EQ(Asked(2002), std::make_pair(true, false));
    EXPECT_TRUE(ShowIds() == std::vector<int32_t>{-1} || ShowIds().empty());
}

TEST_F(PetUserLogicTest, ItemAndShopWindowsAreRaisedOrOpenedAsAsked) {
    // The event carries the addresses of these locals, so it has to be handled before SendEvent
    // returns. State 1 leads to the single own window, state 0 to the list of item windows.
    const auto askItems = [&](int32_t userId, int32_t state, int32_t category = 0) {
        int32_t actionType = 1;
        std::pair<int32_t, int32_t> kind{category, state};
        Helper::SendEvent(EventType::UserInterface, UEC::ShowPetItem, &userId, &actionType, &kind);
    };
    askItems(2001, 1);
    PetItemWnd* own = logic.GetOwnItemWnd();
    ASSERT_NE(own, nullptr);
    EXPECT_TRUE(own->IsShowing(2001, 1, 0, true));
    askItems(2001, 1);
    // The same page asked for again keeps the same window, and no further one is handed out.
    EXPECT_EQ(logic.GetOwnItemWnd(), own);
    EXPECT_EQ(gPetWndManager->GetHandedOutCount(), 1u);

    askItems(2001, 1, 3);  // another page: the first one goes back
    ASSERT_NE(logic.GetOwnItemWnd(), nullptr);
    EXPECT_TRUE(logic.GetOwnItemWnd()->IsShowing(2001, 1, 3, true));
    // The replaced window goes back through a queued event, so the count moves only after this
    // delivery.
    app.dispatcher.DispatchAll();
    EXPECT_EQ(requests.recycled, 1);
    EXPECT_EQ(gPetWndManager->GetHandedOutCount(), 1u);

    askItems(2001, 0);
    askItems(2001, 0);
    // Requests with state 0 do not share a window: asking twice gives two.
    EXPECT_EQ(logic.GetItemWnds().size(), 2u);

    for (int i = 0; i < 2; ++i) Helper::SendEvent(EventType::UserInterface, UEC::ShowPetBuyWnd, int32_t{5});
    // The second request for shop id 5 finds its window open and adds none.
    ASSERT_EQ(logic.GetBuyWnds().size(), 1u);
    EXPECT_EQ(logic.GetBuyWnds().front()->GetShowId(), 5);
    // One own window, two item windows and one shop window.
    EXPECT_EQ(gPetWndManager->GetHandedOutCount(), 4u);
}

TEST_F(PetUserLogicTest, AWindowClosedTwiceGoesBackOnce) {
    Helper::SendEvent(EventType::UserInterface, UEC::ShowPetBuyWnd, int32_t{5});
    ASSERT_EQ(logic.GetBuyWnds().size(), 1u);
    // Taken now, since the first close removes the window from the list.
    const win::HWND window = logic.GetBuyWnds().front()->GetSafeHwnd();
    win::SendMessage(window, win::WM_SYSCOMMAND, win::SC_CLOSE, 0);
    // The first close has only queued the return, so the window still exists and this message
    // reaches it. It must not queue a second return, which the count of 1 below checks.
    win::SendMessage(window, win::WM_SYSCOMMAND, win::SC_CLOSE, 0);
    EXPECT_TRUE(logic.GetBuyWnds().empty());
    EXPECT_TRUE(win::IsWindow(window));  // until the next delivery
    app.dispatcher.DispatchAll();
    EXPECT_EQ(requests.recycled, 1);
    EXPECT_FALSE(win::IsWindow(window));
    EXPECT_EQ(gPetWndManager->GetHandedOutCount(), 0u);
}

}  // namespace
}  // namespace tavlin::test
