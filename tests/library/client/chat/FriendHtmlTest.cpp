/*
 * Drives the chat history and friends page through the methods a web page calls on
 * window.external, inside a headless browser engine. The fixture puts a message logger with a
 * fixed clock, a frame window and the view together, and swaps message boxes, the save dialog and
 * prompts for recorders. A test fills the log, calls a method by name with variant arguments, then
 * compares the result, the recorded calls or the files on disk. Script calls go to the page loaded
 * at that moment, so navigation has to settle before a call is made.
 */
#include "library/client/chat/FriendHtml.h"

#include <signal.h>
#include <sys/resource.h>
#include <tinyxml.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <sstream>
#include <thread>
#include <vector>

#include "library/client/chat/ChatMessageLogger.h"
#include "library/client/net/ChatRecords.h"
#include "library/client/net/NetworkEvent.h"
#include "library/client/studio/window/ConfirmBox.h"
#include "library/client/ui/DialogManager.h"
#include "library/common/EventType.h"
#include "library/common/HelperHooks.h"
#include "library/common/UEC.h"
#include "platform/com/Dispatch.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/FileDialog.h"
#include "platform/ui/MessageBox.h"
#include "platform/web/External.h"
#include "platform/web/HeadlessEngine.h"
#include "platform/win/Constants.h"
#include "platform/win/Display.h"
#include "platform/win/Window.h"
#include "tests/library/client/chat/ChatTestSupport.h"
#include "tests/library/client/ui/PageTestSupport.h"
#include "tests/library/common/LogCapture.h"

namespace tavlin {
namespace {

using com::Variant;
using test::kNoon;

// A plain function with a constant result, handed to the logger as its clock. Time stands still,
// so a page rendered twice gives the same text and can be compared as a whole.
int64_t Noon() { return kNoon; }

// The one id the room reports as chatting; any other id, such as 43 in the invitation test, is
// reported as free.
constexpr int32_t kChattingFriend = 42;

// Each event of the user-interface channel as the test wants to see it; answers the chat room's
// question for one member.
class RoomAnswers : public IEventHandler {
public:
    // The question carries a pointer to the asker's bool, and the answer is written through it. A
    // missing id or name in an invitation is recorded as "-1" or "(none)", so a malformed event
    // fails a comparison instead of crashing the test.
    void Handle(Event* event) override {
        if (event->GetCode() == UEC::IsFriendChating) {
            const int32_t* id = PointerParam<int32_t>(event->GetUserData());
            bool* answer = PointerParam<bool>(event->GetPayload3());
            if (id && answer) *answer = *id == kChattingFriend;
        } else if (event->GetCode() == UEC::QueryChatReq) {
            const int32_t* id = PointerParam<int32_t>(event->GetUserData());
            const std::string* name = PointerParam<std::string>(event->GetPayload3());
            invitations.push_back(std::to_string(id ? *id : -1) + " " + (name ? *name : "(none)"));
        }
    }
    std::vector<std::string> invitations;
};

// The friends page of a signed-in member, opened as a trusted page of the program folder, over the
// member's chat log; message boxes, the file dialog and prompts answered or recorded by the test.
class FriendHtmlTest : public test::ChatFixture {
protected:
    // The order matters: clock, logger and hooks are in place before the view exists, and the page
    // file is written before it is opened. When SetUp returns, the page has loaded and the view
    // can take script calls.
    void SetUp() override {
        ChatFixture::SetUp();
        ASSERT_TRUE(win::UseDisplayBackend(win::CreateHeadlessBackend(1024, 768)));
        ASSERT_TRUE(mApp.clock.Start());
        mLogger = ChatMessageLogger::Create();
        mLogger->SetClock(&Noon);
        // A prompt is flattened into one string, for instance "已发送 modeless 1500", so text,
        // modality and duration are compared together.
        Helper::Hooks().promptBox = [this](const std::string& text, win::HWND, bool modal, uint32_t ms) {
            prompts.push_back(text + (modal ? " modal " : " modeless ") + std::to_string(ms));
        };
        // Only the message box template is answered and counted; for other dialogs no answer is
        // given here. The lambda reads boxAnswer when a box opens, so a test may change the answer
        // between two calls.
        ui::SetModalAnswerer([this](uint32_t templateId) -> std::optional<intptr_t> {
            if (templateId != ui::kMessageBoxTemplateId) return std::nullopt;
            ++messageBoxes;
            return boxAnswer;
        });
        // The whole request is kept for inspection. An unset savePath stands for a cancelled
        // dialog.
        ui::SetFileDialogAnswerer([this](const ui::FileDialogRequest& request) -> std::optional<std::string> {
            saveRequests.push_back(request);
            return savePath;
        });
        mApp.dispatcher.Register(EventType::UserInterface, &room);
        // The temporary stream is closed at the end of this statement, so the file is complete
        // before the page is opened.
        std::ofstream(mHome + "friends.html") << "<html><body><p>好友</p></body></html>";
        ASSERT_TRUE(mFrame.CreateEx(0, "", "friends", win::WS_POPUP | win::WS_VISIBLE, {0, 0, 640, 480}, nullptr, 0));
        mView = new FriendHtml();
        ASSERT_TRUE(mView->Create({0, 0, 640, 480}, &mFrame, nullptr));
        Open("file://" + mHome + "friends.html");
    }
    // Windows go first, while the hooks and the room they may still call are in place; the pump
    // then runs what their destruction posted. The hooks capture this fixture and must be cleared
    // before it dies.
    void TearDown() override {
        ConfirmBox::DestroyInstance();
        DialogManager::GetInstance().DestroyAllDialogs();
        mFrame.DestroyWindow();
        test::PumpMessages();
        mApp.dispatcher.UnregisterAll(&room);
        ui::SetFileDialogAnswerer(nullptr);
        ui::SetModalAnswerer(nullptr);
        Helper::Hooks().promptBox = nullptr;
        ChatMessageLogger::Destroy();
        ChatFixture::TearDown();
    }

    // The reference cast throws if the view runs on another engine. It needs a living view, so it
    // must not be called after the frame is destroyed and before a new view is made.
    web::HeadlessEngine& Engine() { return dynamic_cast<web::HeadlessEngine&>(*mView->GetEngine()); }
    void Open(const std::string& url) {
        mView->Navigate2(url);
        Settle();
    }
    // Messages are pumped at least once before the engine is asked, so a navigation that is only
    // posted gets its chance to start. The limit of 10 seconds is real time, not the application's
    // clock. Running out records a failure but does not stop the test.
    void Settle() {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        do {
            test::PumpMessages();
            if (!Engine().IsBusy()) return;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        } while (std::chrono::steady_clock::now() < deadline);
        ADD_FAILURE() << "the page did not settle";
    }
    // A method of window.external as the page calls it.
    com::HRESULT Call(const std::string& name, const std::vector<Variant>& args = {}, Variant* result = nullptr) {
        // The engine is handed a result slot even when the caller wants none.
        Variant ignored;
        return Engine().CallExternalFromPage(name, args, result ? result : &ignored);
    }
    std::string PageText(int32_t page) {
        Variant result;
        EXPECT_EQ(Call("ShowPage", {page}, &result), com::S_OK);
        // A result of the wrong type turns into a text no test expects. An empty string would hide
        // the mistake, since it is the right answer for a log without pages.
        return result.Type() == com::VarType::String ? result.String() : "(not a text)";
    }
    int32_t PageCount() {
        Variant result;
        EXPECT_EQ(Call("GetPageCount", {}, &result), com::S_OK);
        return result.Type() == com::VarType::Int ? result.Int() : -1;
    }
    void AddLine(const std::string& text, const std::string& from = "bo") {
        ServerChatInf chat;
        chat.fromUserId = 8;
        chat.text = text;
        mLogger->AddUserChatMsg(chat, from, "");
    }
    // Lines of two text lines each: ten to a history page.
    void AddLines(int count) {
        // Texts are numbered from 1, so 25 lines make pages of 10, 10 and 5, and 11 lines make
        // pages of 10 and 1.
        for (int i = 1; i <= count; ++i) AddLine("第" + std::to_string(i) + "句");
    }
    std::string Xml(int32_t page) {
        std::string xml;
        // Asks the logger directly, past the view, to get the expected value for ShowPage. The
        // page must exist, as the pointer is used unchecked.
        mLogger->GetPage(page)->WriteXml(page, mLogger->GetPageCount(), xml);
        return xml;
    }
    std::string LogPath() {
        std::string path;
        mLogger->GetLogFilePath(path);
        return path;
    }
    // A file that can't be opened reads as empty too, so a test expecting an empty file has to
    // check separately that it exists. Binary mode keeps line ends as they are on disk.
    static std::string FileText(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    // Page 1 as its script shows it: each section's text put into the markup; the text runs laid out.
    void ShowFirstPage(const web::PageLayout*& layout) {
        // The layout comes back through a parameter because ASSERT macros need a function
        // returning void. A failed ASSERT leaves only this function, so callers check the pointer
        // for null before going on.
        TiXmlDocument document;
        document.Parse(PageText(1).c_str());
        ASSERT_FALSE(document.Error()) << document.ErrorDesc();
        std::string markup = "<body>";
        for (TiXmlElement* line = document.RootElement()->FirstChildElement("line"); line;
             line = line->NextSiblingElement("line")) {
            for (TiXmlElement* section = line->FirstChildElement("section"); section;
                 section = section->NextSiblingElement("section")) {
                // GetText has already undone the XML escaping, and the result goes into the markup
                // raw. A name like "<b>ana</b>" therefore has to be still escaped for HTML at this
                // point, or it would turn bold. An empty section gives null, which is read as "".
                markup += std::string(section->GetText() ? section->GetText() : "") + " ";
            }
            markup += "<br>";
        }
        mView->LoadHtml(markup + "</body>", "about:history");
        Settle();
        layout = Engine().GetLayout(600);
        ASSERT_NE(layout, nullptr);
    }
    // The page script's "DelFriend", counting its calls.
    void InstallPageScript() {
        // The fixture holds its own reference, because the engine is given a bare pointer.
        mScript = com::Ref<web::External>(web::External::Create());
        mScript->AddMethod("DelFriend", {com::VarType::String}, com::VarType::Empty,
                           [this](const std::vector<Variant>& args, Variant*) {
                               deletions.push_back(args.at(0).String());
                               return com::S_OK;
                           });
        Engine().SetScriptForTests(mScript.Get());
    }
    // The command travels as a pointer to the caller's int, so that int must live through the
    // send; the window travels as a handle. An empty UserData stands for a missing command.
    void SendShowWindow(const UserData& command, const UserData& window) {
        Event* event = Event::Acquire();
        event->SetType(EventType::UserInterface);
        event->SetCode(UEC::ShowWindow);
        event->SetUserData(command);
        event->SetPayload3(window);
        mApp.dispatcher.Send(event);
    }

    ChatMessageLogger* mLogger = nullptr;
    ui::Wnd mFrame;
    FriendHtml* mView = nullptr;  // frees itself with its window
    com::Ref<web::External> mScript;
    RoomAnswers room;
    std::vector<std::string> prompts;
    std::vector<std::string> deletions;
    int messageBoxes = 0;
    // Cancel is the default, so a destructive call is confirmed only where a test says so.
    intptr_t boxAnswer = ui::IDCANCEL;
    std::vector<ui::FileDialogRequest> saveRequests;
    std::optional<std::string> savePath;
};

TEST_F(FriendHtmlTest, ShowPageGivesTheNewestPageForNumbersOutsideTheLogAndNothingWithoutPages) {
    EXPECT_EQ(PageCount(), 0);
    // With no pages there is no newest page to fall back on, so even page 1 gives an empty text.
    for (int32_t page : {0, 1, -1, 99}) EXPECT_EQ(PageText(page), "") << page;

    AddLines(25);
    ASSERT_EQ(PageCount(), 3);
    const std::string newest = Xml(3);
    EXPECT_NE(newest.find("page=\"3\" total=\"3\""), std::string::npos) << newest;
    // Page 3 is the newest itself; zero, negative and too large numbers fall back to it. The two
    // extremes would expose overflow in arithmetic on the page number.
    for (int32_t page : {0, -1, 3, 99, INT32_MIN, INT32_MAX}) EXPECT_EQ(PageText(page), newest) << page;
}

TEST_F(FriendHtmlTest, PageOneHoldsTheOldestLinesWithItsNumberAndTheTotal) {
    AddLines(25);
    const std::string first = PageText(1);
    EXPECT_EQ(first, Xml(1));
    // Searching backwards from position 0 can match only at the start, so this checks the
    // beginning of the text.
    EXPECT_EQ(first.rfind("<recordset page=\"1\" total=\"3\"", 0), 0u) << first;
    // The character after the number keeps the searches apart: "第1句" does not match inside "第10句".
    EXPECT_NE(first.find("第1句"), std::string::npos);
    EXPECT_NE(first.find("第10句"), std::string::npos);
    EXPECT_EQ(first.find("第11句"), std::string::npos);
    EXPECT_NE(PageText(2).find("page=\"2\" total=\"3\""), std::string::npos);
}

TEST_F(FriendHtmlTest, ControlCharactersInANameOrALineLeaveThePageReadableAndShown) {
    // XML 1.0 allows none of these control bytes, not even as character references, so one left in
    // would make the document fail to parse.
    AddLine(std::string("hi\x01there\x1b!\x02"), std::string("ana\x01"));
    AddLine("second line");
    const web::PageLayout* layout = nullptr;
    ShowFirstPage(layout);
    if (!layout) return;
    std::string shown;
    for (const web::TextRun& run : layout->runs) shown += run.text;
    // EF BF BD is the UTF-8 form of U+FFFD, the replacement character: \x01 and \x1b are each
    // shown as one.
    EXPECT_NE(shown.find("hi\xEF\xBF\xBDthere\xEF\xBF\xBD!"), std::string::npos) << shown;
    EXPECT_NE(shown.find("second line"), std::string::npos) << shown;
}

TEST_F(FriendHtmlTest, ANameWithMarkupShowsAsTextOnThePage) {
    AddLine("<i>hi</i>", "<b>ana</b>");
    const web::PageLayout* layout = nullptr;
    ShowFirstPage(layout);
    if (!layout) return;
    std::string shown;
    for (const web::TextRun& run : layout->runs) {
        shown += run.text;
        // A bold run would mean that the tags in the name had been taken as markup.
        EXPECT_FALSE(run.style.bold) << run.text;
    }
    EXPECT_NE(shown.find("<b>ana</b>"), std::string::npos) << shown;
    EXPECT_NE(shown.find("<i>hi</i>"), std::string::npos) << shown;
}

TEST_F(FriendHtmlTest, InvitingAMemberInTheRoomShowsThePromptAndSendsNothing) {
    // The view asks the room about 42 through an event, gets yes, and shows a modal prompt for
    // 1000 ms in place of an invitation.
    EXPECT_EQ(Call("OnInviteChat", {kChattingFriend, "ana"}), com::S_OK);
    EXPECT_EQ(prompts, (std::vector<std::string>{"该好友正在和你聊天中 modal 1000"}));
    EXPECT_TRUE(room.invitations.empty());

    prompts.clear();
    EXPECT_EQ(Call("OnInviteChat", {43, "bo"}), com::S_OK);
    EXPECT_TRUE(prompts.empty());
    EXPECT_EQ(room.invitations, (std::vector<std::string>{"43 bo"}));
}

TEST_F(FriendHtmlTest, ADeletionReachesThePageOnlyWhenTheMemberConfirms) {
    InstallPageScript();
    struct Case {
        bool confirm;
        std::vector<std::string> deletions;
    };
    // Refusal comes first, so a deletion left over from it would show up before the confirmed case
    // runs.
    for (const Case& c : {Case{false, {}}, Case{true, {"42"}}}) {
        SCOPED_TRACE(c.confirm);
        deletions.clear();
        EXPECT_EQ(Call("DelFriendQuery", {42, "ana"}), com::S_OK);
        ConfirmBox* box = ConfirmBox::GetInstance();
        ASSERT_NE(box, nullptr);
        ASSERT_TRUE(ConfirmBox::IsShown());
        EXPECT_EQ(box->GetText(), "确定删除好友 'ana' 吗？");
        EXPECT_EQ(box->GetWindowText(), "删除好友");
        EXPECT_TRUE(deletions.empty());
        c.confirm ? box->OnOK() : box->OnCancel();
        // Both the window messages and the queued events are run before looking, so a deletion
        // arriving late after a cancel would be seen as well.
        test::PumpMessages();
        mApp.dispatcher.DispatchAll();
        // The id goes in as the number 42 and reaches the page's script as the text "42".
        EXPECT_EQ(deletions, c.deletions);
    }
}

TEST_F(FriendHtmlTest, ClearDeletesTheLogOnlyWhenConfirmed) {
    AddLines(3);
    mLogger->Save();
    ASSERT_TRUE(std::filesystem::exists(LogPath()));
    const std::string file = FileText(LogPath());

    boxAnswer = ui::IDCANCEL;
    EXPECT_EQ(Call("Clear"), com::S_OK);
    EXPECT_EQ(messageBoxes, 1);
    // Content is compared, not just existence, so a log rewritten on cancel would fail here.
    EXPECT_EQ(FileText(LogPath()), file);
    EXPECT_EQ(PageCount(), 1);

    boxAnswer = ui::IDOK;
    EXPECT_EQ(Call("Clear"), com::S_OK);
    EXPECT_EQ(messageBoxes, 2);
    EXPECT_FALSE(std::filesystem::exists(LogPath()));
    EXPECT_EQ(PageCount(), 0);
}

TEST_F(FriendHtmlTest, TheExportAsksForATextFileAndWritesEveryPagesLinesInOrder) {
    const std::string path = mHome + "history.txt";
    savePath = path;
    // Exporting an empty log still creates the chosen file, with nothing in it.
    EXPECT_EQ(Call("Export"), com::S_OK);
    ASSERT_EQ(saveRequests.size(), 1u);
    const ui::FileDialogRequest& request = saveRequests[0];
    EXPECT_FALSE(request.open);
    EXPECT_EQ(request.defaultExt, "txt");
    EXPECT_EQ(request.flags, ui::OFN_HIDEREADONLY | ui::OFN_OVERWRITEPROMPT);
    ASSERT_EQ(request.filters.size(), 1u);
    EXPECT_EQ(request.filters[0].name, "文本文件(*.txt)");
    EXPECT_EQ(request.filters[0].patterns, (std::vector<std::string>{"*.txt"}));
    ASSERT_TRUE(std::filesystem::exists(path));
    EXPECT_EQ(FileText(path), "");

    AddLines(11);
    ASSERT_EQ(mLogger->GetPageCount(), 2);
    // The expected text is the pages' own output joined in order, page 1 before page 2.
    std::ostringstream expected;
    mLogger->GetPage(1)->WriteText(expected);
    mLogger->GetPage(2)->WriteText(expected);
    EXPECT_EQ(Call("Export"), com::S_OK);
    const std::string text = FileText(path);
    EXPECT_EQ(text, expected.str());
    EXPECT_EQ(text.find('\r'), std::string::npos);
    EXPECT_LT(text.find("第1句"), text.find("第10句"));
    EXPECT_LT(text.find("第10句"), text.find("第11句"));
    EXPECT_TRUE(text.ends_with("第11句\n")) << text;

    // Cancelled: nothing is written.
    std::filesystem::remove(path);
    savePath.reset();
    EXPECT_EQ(Call("Export"), com::S_OK);
    EXPECT_FALSE(std::filesystem::exists(path));
}

TEST_F(FriendHtmlTest, AFailedExportLeavesTheOlderFileAsItWas) {
    const std::string path = mHome + "history.txt";
    std::ofstream(path) << "older";
    savePath = path;
    AddLines(11);
    test::LogCapture log;
    // Files may grow to 16 bytes only: the export's write fails part way.
    rlimit saved{};
    getrlimit(RLIMIT_FSIZE, &saved);
    // Writing past the limit raises SIGXFSZ, which ends the process by default. With the signal
    // ignored, the write returns an error that the export can handle.
    const sighandler_t oldHandler = signal(SIGXFSZ, SIG_IGN);
    rlimit small = saved;
    // Only the soft limit is lowered; with the hard limit untouched, the old value can be set
    // again without privileges.
    small.rlim_cur = 16;
    setrlimit(RLIMIT_FSIZE, &small);
    Call("Export");
    // The limit holds for the whole process, so it is lifted before the test reads or writes
    // anything else.
    setrlimit(RLIMIT_FSIZE, &saved);
    signal(SIGXFSZ, oldHandler);
    EXPECT_EQ(FileText(path), "older");
    EXPECT_TRUE(log.Has(LogLevel::Error, "export failed"));
    // No partial file is left beside it.
    for (const auto& entry : std::filesystem::directory_iterator(mHome)) {
        const std::string name = entry.path().filename();
        // Names that start with "history.txt" are allowed only if they end there, so a leftover
        // such as "history.txt.tmp" fails, while unrelated files like the page pass.
        EXPECT_TRUE(name == "history.txt" || name.rfind("history.txt", 0) != 0) << name;
    }
}

TEST_F(FriendHtmlTest, AlertAndPromptsGoOverTheStudio) {
    EXPECT_EQ(Call("Alert", {"好友已删除"}), com::S_OK);
    EXPECT_EQ(messageBoxes, 1);
    EXPECT_EQ(Call("ShowPromptBox", {"已发送", 1500}), com::S_OK);
    EXPECT_EQ(Call("ShowPromptBox", {"很久", INT32_MAX}), com::S_OK);
    EXPECT_EQ(Call("ShowPromptBox", {"负数", -5}), com::S_OK);
    // Durations are held between 0 and 60000 ms: 1500 passes unchanged, INT32_MAX becomes 60000
    // and -5 becomes 0.
    EXPECT_EQ(prompts, (std::vector<std::string>{"已发送 modeless 1500", "很久 modeless 60000", "负数 modeless 0"}));
}

TEST_F(FriendHtmlTest, AForeignPageCallsNothing) {
    AddLines(3);
    mLogger->Save();
    // The box would confirm, so a Clear that got past the page check would really delete the log
    // and be noticed below.
    boxAnswer = ui::IDOK;
    mView->LoadHtml("<p>elsewhere</p>", "http://elsewhere.example/client/friend");
    Settle();
    for (const char* method : {"Clear", "Export", "GetPageCount"}) EXPECT_EQ(Call(method), com::E_ACCESSDENIED) << method;
    EXPECT_EQ(Call("ShowPage", {1}), com::E_ACCESSDENIED);
    EXPECT_EQ(messageBoxes, 0);
    EXPECT_TRUE(saveRequests.empty());
    EXPECT_TRUE(std::filesystem::exists(LogPath()));
    EXPECT_EQ(mLogger->GetPageCount(), 1);
}

TEST_F(FriendHtmlTest, AShowWindowEventActsOnlyOnTheViewsOwnWindow) {
    ASSERT_TRUE(mView->IsWindowVisible());
    int32_t hide = win::SW_HIDE;
    // The parent's handle and a null handle both belong to someone else as far as the view is
    // concerned, so neither hides it.
    SendShowWindow(&hide, mFrame.GetSafeHwnd());
    EXPECT_TRUE(mView->IsWindowVisible());
    SendShowWindow(&hide, win::HWND{});
    EXPECT_TRUE(mView->IsWindowVisible());
    test::LogCapture log;
    // The window matches but the command is missing: an error is logged and the visibility stays.
    SendShowWindow({}, mView->GetSafeHwnd());
    EXPECT_TRUE(log.Has(LogLevel::Error, "cmdShow is null"));
    EXPECT_TRUE(mView->IsWindowVisible());
    SendShowWindow(&hide, mView->GetSafeHwnd());
    EXPECT_FALSE(mView->IsWindowVisible());
    int32_t show = win::SW_SHOW;
    SendShowWindow(&show, mView->GetSafeHwnd());
    EXPECT_TRUE(mView->IsWindowVisible());
}

TEST_F(FriendHtmlTest, AViewStillHiddenAfterTheDelayIsShownOnce) {
    // The page completed and showed the view; the studio hides it again meanwhile.
    ASSERT_NE(mView->GetDelayShowTaskId(), 0);
    mView->ShowWindow(win::SW_HIDE);
    // After 1000 ms the view is still hidden, and after 2000 ms in all it is shown.
    mApp.Tick(1000);
    EXPECT_FALSE(mView->IsWindowVisible());
    mApp.Tick(1000);
    EXPECT_TRUE(mView->IsWindowVisible());

    // Once in the view's life: neither a later tick nor a later navigation shows it again.
    const int32_t task = mView->GetDelayShowTaskId();
    mView->ShowWindow(win::SW_HIDE);
    Open("file://" + mHome + "friends.html");
    // Hidden again because loading a page shows the view. The 5000 ms that follow are well beyond
    // the delay, and the unchanged task id shows that no new task was scheduled.
    mView->ShowWindow(win::SW_HIDE);
    for (int i = 0; i < 5; ++i) mApp.Tick(1000);
    EXPECT_FALSE(mView->IsWindowVisible());
    EXPECT_EQ(mView->GetDelayShowTaskId(), task);
}

TEST_F(FriendHtmlTest, TheDelayIsAnOption) {
    std::filesystem::create_directories(mHome + "common");
    std::ofstream(mHome + "common/system.ini") << "[DebugOption]\nDelayShowFriendHtmlTime=300\n";
    // The settings object is dropped so that the next use reads the file just written.
    ConfigInstance::DestroyInstance();
    // The view from SetUp was made before the option existed, so frame and view are built anew.
    mFrame.DestroyWindow();
    test::PumpMessages();
    ASSERT_TRUE(mFrame.CreateEx(0, "", "friends", win::WS_POPUP | win::WS_VISIBLE, {0, 0, 640, 480}, nullptr, 0));
    mView = new FriendHtml();
    ASSERT_TRUE(mView->Create({0, 0, 640, 480}, &mFrame, nullptr));
    Open("file://" + mHome + "friends.html");
    mView->ShowWindow(win::SW_HIDE);
    // The edge is checked exactly: hidden at 299 ms, shown at 300.
    mApp.Tick(299);
    EXPECT_FALSE(mView->IsWindowVisible());
    mApp.Tick(1);
    EXPECT_TRUE(mView->IsWindowVisible());
}

}  // namespace
}  // namespace tavlin
