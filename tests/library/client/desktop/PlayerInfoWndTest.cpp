/*
 * Runs the player card as its callers do: the session hooks open it, its page loads from a local
 * web host, and the page's script calls come back as events. CardNeighbours sits on the
 * dispatcher, answering what the card asks and noting what its page sends. The fixture owns the
 * host, the options file and the saved user, and its set-up must finish before a card is opened.
 * SettlePage stands between opening a card and checking anything that depends on the finished
 * page.
 */
#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "library/client/desktop/PlayerInfoWnd.h"
#include "library/client/net/NetworkEvent.h"
#include "library/client/session/SessionHooks.h"
#include "library/common/ConfigInstance.h"
#include "library/common/EventType.h"
#include "library/common/Helper.h"
#include "library/common/IEventHandler.h"
#include "library/common/LEC.h"
#include "library/common/UEC.h"
#include "library/common/UserInfo.h"
#include "platform/ui/StringTable.h"
#include "platform/web/External.h"
#include "platform/web/HeadlessEngine.h"
#include "platform/win/Display.h"
#include "platform/win/Window.h"
#include "tavlin_client/resources/ProgramResources.h"
#include "tests/library/client/ui/PageTestSupport.h"
#include "tests/library/common/TestApplication.h"
#include "tests/support/TempFolder.h"
#include "tools/testservice/web/WebHost.h"

namespace tavlin::test {
namespace {

constexpr int32_t kMember = 1000;
constexpr int32_t kAna = 2000;

// The answers of the modules the card asks, and what its page sends.
class CardNeighbours : public IEventHandler {
public:
    // Answers travel back through the pointer in the third payload, so the asker reads its own
    // variable after the dispatch. The same object is registered for both event types, hence the
    // type check beside each code.
    void Handle(Event* event) override {
        // Read for each event but dereferenced only in the cases whose event carries a pointer to
        // the id.
        const int32_t* userId = PointerParam<int32_t>(event->GetUserData());
        switch (event->GetCode()) {
            case UEC::GetPlayerName:
                if (event->GetType() == EventType::UserInterface) *PointerParam<std::string>(event->GetPayload3()) = "ana";
                return;
            case LEC::IsChatPlayer:
                // The logic query and the UI query below both answer from inRoom, so the two can't
                // disagree within a test.
                if (event->GetType() == EventType::Logic) *PointerParam<bool>(event->GetPayload3()) = inRoom;
                return;
            default: break;
        }
        // From here on the codes belong to the UI type; a logic event with an equal number must
        // not be recorded as one of them.
        if (event->GetType() != EventType::UserInterface) return;
        switch (event->GetCode()) {
            case UEC::IsFriendChating: *PointerParam<bool>(event->GetPayload3()) = inRoom; return;
            case UEC::QueryChatReq: invited.push_back(*userId); return;
            case UEC::ShowPet: shownPets.push_back(*userId); return;
            case UEC::ShowPetBuyWnd:  // the id itself
                // Get yields a pointer that is tested first, so an event carrying another type
                // adds nothing to the list.
                if (const int32_t* id = event->GetUserData().Get<int32_t>()) buys.push_back(*id);
                return;
            case UEC::ShowPetItem: items.push_back(*userId); return;
            default: return;
        }
    }
    bool inRoom = false;
    // One list per event code, so a test can tell which event was raised, how often and for which
    // id.
    std::vector<int32_t> invited, shownPets, buys, items;
};

// A headless 1024 x 768 screen, the Chinese strings, member 1000 signed in and the stand-in web host
// serving the card's pages through the redirect address.
class PlayerInfoWndTest : public ::testing::Test {
protected:
    // Order matters: the display backend comes before any window, and the host must be running
    // before WriteOptions, which writes its address into the options. The hooks go in last, when
    // the handler already listens.
    void SetUp() override {
        win::UseDisplayBackend(win::CreateHeadlessBackend(1024, 768));
        app.clock.Start();
        resources::RegisterProgramResources();
        ui::SetStringLanguage(ui::kLanguageChinese);
        Helper::SetStringResourceSource([](int32_t id) { return ui::LoadString(id); });
        home = temp.MakeFolder("home");
        web = std::make_unique<testservice::WebHost>(home);
        ASSERT_TRUE(web->Start());
        // The host and UserInfo get the same member and session id, so the card's requests match a
        // session the host knows.
        web->SetMember(kMember, "s1");
        WriteOptions("");
        // A full copy of the shared user, taken before the changes below and put back in TearDown.
        saved = UserInfo::GetInstance();
        UserInfo::GetInstance().mAccountId = kMember;
        UserInfo::GetInstance().mSessionId = "s1";
        Helper::Hooks().promptBox = [this](const std::string& text, win::HWND, bool, uint32_t ms) {
            // Text and duration are joined into one string, so a 1000 ms prompt is recorded as its
            // text followed by " 1000".
            prompts.push_back(text + " " + std::to_string(ms));
        };
        app.dispatcher.Register(EventType::UserInterface, &neighbours);
        app.dispatcher.Register(EventType::Logic, &neighbours);
        InstallPlayerInfoHooks();
    }
    // The card goes first, then its hooks, and the pending messages are pumped while the
    // neighbours still listen. The prompt hook captures this fixture, so it must be cleared before
    // the fixture ends.
    void TearDown() override {
        PlayerInfoWnd::DestroyInstance();
        RemovePlayerInfoHooks();
        PumpMessages();
        app.dispatcher.UnregisterAll(&neighbours);
        Helper::Hooks().promptBox = nullptr;
        UserInfo::GetInstance() = saved;
        web->Stop();
        ::unsetenv("TAVLIN_HOME");
        ConfigInstance::DestroyInstance();
        Helper::SetStringResourceSource(nullptr);
    }
    // Replaces the whole options file. `debug` holds complete lines, such as
    // "PlayerInfoWndAlpha=1.0\n", and lands in the last section, [DebugOption].
    void WriteOptions(const std::string& debug) {
        std::filesystem::create_directories(home + "/common");
        // The stream is a temporary that closes at the end of this statement, so the file is
        // complete before the config instance is dropped.
        std::ofstream(home + "/common/system.ini")
            << "[ServerOption]\nWebHost=" << web->GetHostOption() << "\n[DebugOption]\n" << debug;
        ::setenv("TAVLIN_HOME", home.c_str(), 1);
        // Dropped after the file and TAVLIN_HOME are set, so that no instance built from earlier
        // options outlives them.
        ConfigInstance::DestroyInstance();
    }
    // Valid only while a card exists: PeekInstance returns null once the card is destroyed.
    PlayerInfoWnd& Card() { return *PlayerInfoWnd::PeekInstance(); }
    // The cast to a reference throws std::bad_cast when the view runs on another engine.
    static web::HeadlessEngine& EngineOf(HtmlView& view) { return dynamic_cast<web::HeadlessEngine&>(*view.GetEngine()); }
    win::SIZE ClientSize() {
        const win::RECT client = Card().GetClientRect();
        return win::SIZE{client.Width(), client.Height()};
    }
    // Compares the whole target, query string included, against every request recorded so far.
    bool Requested(const std::string& target) {
        for (const testservice::RecordedRequest& request : web->GetRequests()) {
            if (request.target == target) return true;
        }
        return false;
    }

    // Members are destroyed in reverse order: the web host goes before the temporary folder it
    // serves, and the application goes last.
    TestApplication app;
    TempFolder temp{"tavlin_card"};
    std::string home;
    std::unique_ptr<testservice::WebHost> web;
    UserInfo saved;
    CardNeighbours neighbours;
    std::vector<std::string> prompts;
};

TEST_F(PlayerInfoWndTest, TheChatCardLoadsTheFriendPageWithAnAnimatedTextThenShowsItsCaption) {
    PlayerInfoView* view = GetSessionHooks().playerInfo();
    ASSERT_NE(view, nullptr);
    view->ShowChatPlayerInfo(kAna, win::POINT{600, 500});
    EXPECT_TRUE(Card().IsWindowVisible());
    EXPECT_EQ(ClientSize(), (win::SIZE{220, 172}));
    // 204 is 0.8 of 255; the option test below sets 1.0 and gets 255.
    EXPECT_EQ(Card().GetAlpha(), 204);
    const win::RECT rect = Card().GetWindowRect();
    EXPECT_EQ(rect.right, 600);  // its bottom-right corner at the pointer
    EXPECT_EQ(rect.bottom, 500);
    // Until the page completes: the text with 0, 1, 2 dots, every 200 ms.
    EXPECT_EQ(Card().GetLoadingText(), "正在读取信息");
    std::vector<std::string> texts;
    for (int i = 0; i < 4; ++i) {
        // The first tick still shows no dots, so four ticks are needed to see two dots wrap round
        // to none.
        app.Tick(200);
        texts.push_back(Card().GetLoadingText());
    }
    EXPECT_EQ(texts, (std::vector<std::string>{"正在读取信息", "正在读取信息.", "正在读取信息..", "正在读取信息"}));
    SettlePage(*Card().GetPage());
    EXPECT_FALSE(Card().IsLoading());
    EXPECT_EQ(Card().GetCaptionText(), "ana的信息");
    EXPECT_TRUE(Requested("/client/friend/friend_info/2000"));
}

TEST_F(PlayerInfoWndTest, ThePetCardAsksTheRoomAndThePagesStatus) {
    GetSessionHooks().playerInfo()->ShowChatPlayerInfo(kAna, win::POINT{600, 500});
    SettlePage(*Card().GetPage());
    // From the chat kind to the pet kind: the other size and an empty caption until the page completes.
    for (const bool inRoom : {false, true}) {
        // Set before the card opens, because the answer goes into the page's address: in the room
        // gives status=0, outside gives status=1.
        neighbours.inRoom = inRoom;
        Card().ShowPetInfo(kAna, win::POINT{600, 500});
        EXPECT_EQ(ClientSize(), (win::SIZE{222, 154}));
        EXPECT_EQ(Card().GetCaptionText(), "");
        SettlePage(*Card().GetPage());
        // Requests pile up over both passes, but the status differs in each, so the second pass
        // can't be satisfied by the first one's request.
        EXPECT_TRUE(Requested("/client/pet_user/pet_detail/2000?status=" + std::string(inRoom ? "0" : "1")));
    }
    // The page's status joins the name; an empty one leaves the name alone.
    for (const auto& [status, caption] : {std::pair<std::string, std::string>{"在线", "ana（在线）"}, {"", "ana"}}) {
        com::Ref<web::External> script(web::External::Create());
        std::vector<com::Variant> asked;
        // `status` is copied by an init-capture because C++17 lambdas can't capture a structured
        // binding by reference; `asked` is shared with the checks below.
        script->AddMethod("getPetStatus", {com::VarType::Bool}, com::VarType::String,
                          [&, status = status](const std::vector<com::Variant>& args, com::Variant* result) {
                              asked = args;
                              *result = com::Variant(status);
                              return com::S_OK;
                          });
        EngineOf(*Card().GetPage()).SetScriptForTests(script.Get());
        // Called directly, so the caption is built again from the script just set, without loading
        // the page anew.
        Card().OnDocumentComplete("");
        EXPECT_EQ(Card().GetCaptionText(), caption);
        // `asked` stays empty unless the method ran, so this size check also proves the call.
        ASSERT_EQ(asked.size(), 1U);
        EXPECT_TRUE(asked[0].Bool());
    }
}

TEST_F(PlayerInfoWndTest, AnOpaqueCardTakesItsAlphaFromTheOptions) {
    // Rewritten before the first card is opened, since the card takes its alpha from these
    // options.
    WriteOptions("PlayerInfoWndAlpha=1.0\n");
    GetSessionHooks().playerInfo()->ShowPetPlayerInfo(kAna, win::POINT{600, 500});
    EXPECT_EQ(Card().GetAlpha(), 255);
    GetSessionHooks().destroyPlayerInfo();
    EXPECT_EQ(PlayerInfoWnd::PeekInstance(), nullptr);
}

TEST_F(PlayerInfoWndTest, ThePagesMethodsBecomeEventsOnlyForTheWebHost) {
    GetSessionHooks().playerInfo()->ShowChatPlayerInfo(kAna, win::POINT{600, 500});
    PlayerInfoHtml& page = *Card().GetPage();
    SettlePage(page);
    web::HeadlessEngine& engine = EngineOf(page);
    using com::Variant;
    // A member in the room: only the prompt.
    neighbours.inRoom = true;
    // The page gets S_OK even though no invitation follows; the refusal shows only in the prompt.
    EXPECT_EQ(engine.CallExternalFromPage("OnInviteChat", {Variant(kAna), Variant("ana")}, nullptr), com::S_OK);
    EXPECT_TRUE(neighbours.invited.empty());
    EXPECT_EQ(prompts, (std::vector<std::string>{"该好友正在和你聊天中 1000"}));
    neighbours.inRoom = false;
    engine.CallExternalFromPage("OnInviteChat", {Variant(kAna), Variant("ana")}, nullptr);
    EXPECT_EQ(neighbours.invited, std::vector<int32_t>{kAna});
    engine.CallExternalFromPage("OnShowPetItem", {Variant(kAna), Variant(1), Variant(3)}, nullptr);
    EXPECT_EQ(neighbours.items, std::vector<int32_t>{kAna});
    engine.CallExternalFromPage("OnShowPetBuyWnd", {Variant(77)}, nullptr);
    EXPECT_EQ(neighbours.buys, std::vector<int32_t>{77});
    // Here the member's id is the second argument, after the flag, and it is still the id that
    // reaches the event.
    engine.CallExternalFromPage("OnShowPet", {Variant(true), Variant(kAna), Variant("ana")}, nullptr);
    EXPECT_EQ(neighbours.shownPets, std::vector<int32_t>{kAna});
    EXPECT_FALSE(Card().IsWindowVisible());

    // A page of another host calls nothing.
    testservice::WebHost foreign(home);
    // The second host shares the folder but has its own address, so only the host part tells its
    // page from the card's own.
    ASSERT_TRUE(foreign.Start());
    std::ofstream(home + "/other.html") << "other";
    page.Navigate2("http://" + foreign.GetHostOption() + "/other.html");
    SettlePage(page);
    engine.CallExternalFromPage("OnShowPetBuyWnd", {Variant(78)}, nullptr);
    // Still just 77: the call with 78 from the foreign page raised no event.
    EXPECT_EQ(neighbours.buys, std::vector<int32_t>{77});
    foreign.Stop();
}

}  // namespace
}  // namespace tavlin::test
