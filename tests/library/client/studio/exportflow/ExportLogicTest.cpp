/*
 * Exercises the flow that turns a save, upload or send choice into an export, an upload and a
 * result box, with its neighbours replaced by recorders. The first fixture journals Logic and
 * user-interface events, answers file and message dialogs from its own fields and swaps in
 * progress boxes that only write lines. A test sets those answers, sends an event or calls the
 * flow directly, then compares what was recorded and which files remain. The second fixture works
 * with the real result box and a fake xdg-open; its last two tests upload through a real
 * TvThreadManager to a local web host and deliver the results in a loop.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "library/client/net/NetworkEvent.h"
#include "library/client/net/TvThreadManager.h"
#include "library/client/studio/exportflow/ExportBox.h"
#include "library/client/studio/exportflow/ExportLogic.h"
#include "library/common/EventType.h"
#include "library/common/Helper.h"
#include "library/common/LEC.h"
#include "library/common/LoginStatus.h"
#include "library/common/UEC.h"
#include "library/common/UsingType.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/FileDialog.h"
#include "platform/ui/MessageBox.h"
#include "platform/win/Constants.h"
#include "platform/win/Display.h"
#include "platform/win/Window.h"
#include "tests/library/client/ui/ToolkitStrings.h"
#include "tests/library/common/LogCapture.h"
#include "tests/library/common/TestApplication.h"
#include "tests/platform/sys/PrivateEnv.h"
#include "tests/support/MessagePump.h"
#include "tools/testservice/web/WebHost.h"

namespace tavlin::test {
namespace {

// The events the flow sends and the answers it asks for.
class FlowJournal : public IEventHandler {
public:
    // A query is answered by writing through the pointer it carries, so the answer is there when
    // SendEvent returns. The pointers are used unchecked: an event with one of these codes must
    // carry the payload type named beside it.
    void Handle(Event* event) override {
        const int32_t code = event->GetCode();
        if (event->GetType() == EventType::UserInterface) {
            if (code == UEC::SaveAnimation) {
                saved.push_back(*PointerParam<std::string>(event->GetUserData()));
                formats.push_back(*event->GetPayload3().Get<RenderFormat::Enum>());
            }
            if (code == UEC::SaveScript) scripts.push_back(*PointerParam<std::string>(event->GetUserData()));
            // Kept as a balance and not as a count of events: 1 while a box is open, 0 again once
            // it has closed.
            if (code == UEC::OpenProgressWnd) ++progressBoxes;
            if (code == UEC::CloseProgressWnd) --progressBoxes;
            // Codes are matched within their own event type, so the switch below sees Logic codes
            // alone.
            return;
        }
        switch (code) {
            case LEC::GetUsingType: *PointerParam<UsingType::Enum>(event->GetUserData()) = tab; return;
            case LEC::GetMovieAspectIds: *PointerParam<std::vector<int32_t>>(event->GetUserData()) = aspects; return;
            case LEC::GetMovieBackgroundId: *PointerParam<int32_t>(event->GetUserData()) = background; return;
            // A fixed id, which the item template test expects to find as the text "1865" in the
            // upload data.
            case LEC::GetMovieRoleBodyCardId: *PointerParam<int32_t>(event->GetUserData()) = 1865; return;
            case LEC::ShowSendPage: sendPages.push_back(*PointerParam<int32_t>(event->GetUserData())); return;
            case LEC::ShowUploadPage: ++uploadPages; return;
            case LEC::StopUploading: stopUploads.push_back(*PointerParam<int32_t>(event->GetUserData())); return;
            default: return;
        }
    }
    std::vector<std::string> saved, scripts;
    std::vector<RenderFormat::Enum> formats;
    std::vector<int32_t> sendPages, stopUploads;
    int uploadPages = 0;
    int progressBoxes = 0;
    // From here on come the answers to the flow's queries. A test sets them before the event or
    // call that makes the flow ask; a background of 0 means that there is none.
    UsingType::Enum tab = UsingType::Movie;
    std::vector<int32_t> aspects;
    int32_t background = 0;
};

// The progress boxes the flow asked for, as "export 100", "upload 5000", with their steps and end.
struct BoxJournal {
    std::vector<std::string> lines;
};

// The flow owns the box and may destroy it before the test looks, so the lines go to a journal
// that belongs to the fixture and outlives the flow.
class FakeBox : public ExportProgressBox {
public:
    explicit FakeBox(BoxJournal& journal) : mJournal(journal) {}
    void Step(int32_t delta) override { mJournal.lines.push_back("step " + std::to_string(delta)); }
    void Close() override { mJournal.lines.push_back("close"); }
    void Cancel() override { mJournal.lines.push_back("cancel"); }

private:
    BoxJournal& mJournal;
};

// The test Application with the transfers' manager the flow uploads through.
class FlowApplication : public TestApplication {
public:
    TvThreadManager* GetThreadManager() override { return transfers; }
    // Borrowed, not owned: null until a test points it at its own local manager, and set back to
    // null once the transfer loop is over.
    TvThreadManager* transfers = nullptr;
};

class ExportLogicTest : public ::testing::Test {
protected:
    ExportLogicTest() {
        win::UseDisplayBackend(win::CreateHeadlessBackend(800, 600));
        UseToolkitStrings();
        app.clock.Start();
        app.dispatcher.Register(EventType::Logic, &journal);
        app.dispatcher.Register(EventType::UserInterface, &journal);
        Helper::Hooks().promptBox = [this](const std::string& text, win::HWND, bool, uint32_t) {
            prompts.push_back(text);
        };
        Helper::Hooks().messageBox = [this](const std::string& text, const std::string& caption) {
            messages.push_back(text + "|" + caption);
        };
        // Each request is kept for later checks and answered with the path in chosen. The field is
        // read at the time of the call, so a test can change it between two events.
        ui::SetFileDialogAnswerer([this](const ui::FileDialogRequest& request) -> std::optional<std::string> {
            requests.push_back(request);
            return chosen;
        });
        ui::SetModalAnswerer([this](uint32_t id) -> std::optional<intptr_t> {
            // Only message boxes are answered, with Yes unless the test changes it; a dialog with
            // another template gets no answer from here.
            if (id == ui::kMessageBoxTemplateId) return answer;
            return std::nullopt;
        });
        std::filesystem::create_directories(folder);
        // The line joins the kind of box with its upper bound, as in "export 100", so that
        // creation, steps and end can be compared as one ordered list.
        ExportLogic::SetProgressBoxFactory([this](bool upload, int32_t upper) {
            boxes.lines.push_back(std::string(upload ? "upload " : "export ") + std::to_string(upper));
            return std::make_unique<FakeBox>(boxes);
        });
    }
    ~ExportLogicTest() override {
        // Work still in the queue has to run while the journal, the hooks and the folder exist.
        // After that each hook and answerer is reset, because they are global and capture this
        // fixture.
        PumpMessages();
        ExportLogic::SetProgressBoxFactory({});
        ui::SetFileDialogAnswerer({});
        ui::SetModalAnswerer({});
        Helper::Hooks().promptBox = nullptr;
        Helper::Hooks().messageBox = nullptr;
        Helper::SetStringResourceSource({});
        app.dispatcher.UnregisterAll(&journal);
        std::filesystem::remove_all(folder);
    }
    // Takes the payloads in the order SendEvent does: first, third, second. That is why the window
    // handle comes last in the calls below.
    void Send(int32_t code, const UserData& p1 = {}, const UserData& p3 = {}, const UserData& p2 = {}) {
        Helper::SendEvent(EventType::UserInterface, code, p1, p3, p2);
    }
    // Plays the end of an export. The argument written combines the formats that were finished, 0
    // meaning none, and name is the output path without its extension. The name and the flag
    // travel as pointers to locals, which is enough because the event is handled before SendEvent
    // returns.
    void StopOutputing(int32_t written, bool canceled, const std::string& name) {
        bool flag = canceled;
        std::string output = name;
        Helper::SendEvent(EventType::Logic, LEC::StopOutputing, static_cast<RenderFormat::Enum>(written), &output,
                          &flag);
    }
    // Leaves a file of one byte, cutting an existing one down to that, and gives the path back so
    // that a file can be made and named in one expression.
    std::string Touch(const std::string& path) {
        std::ofstream(path) << "x";
        return path;
    }

    FlowApplication app;
    LogCapture log{LogLevel::Debug};
    PrivateEnv env;
    // Uses env in its initializer and so has to be declared after it.
    std::filesystem::path folder = std::filesystem::path(env.Root()) / "exports";
    FlowJournal journal;
    BoxJournal boxes;
    std::vector<std::string> prompts, messages;
    std::vector<ui::FileDialogRequest> requests;
    std::optional<std::string> chosen;
    intptr_t answer = ui::IDYES;
    // Declared last, so it is built once the application and the journal exist and is destroyed
    // before them. The hooks are installed after it, in the constructor's body.
    ExportLogic logic;
};

// Only a final .mpg is taken off the chosen path. "v1.2/my.movie.mpg" becomes "v1.2/my.movie",
// while "v1.2/movie" has no extension and must pass unchanged; cutting at the last dot of the
// whole path would turn it into "v1".
TEST_F(ExportLogicTest, TheChosenPathIsWrittenExactlyThereDotsAndAll) {
    const struct {
        std::string chosen, name;
    } cases[] = {{"v1.2/my.movie.mpg", "v1.2/my.movie"}, {"a.mpg.b/movie.mpg", "a.mpg.b/movie"}, {"v1.2/movie", "v1.2/movie"}};
    for (const auto& c : cases) {
        // The folder has to exist, since a path in a missing folder is refused, as the next test
        // shows.
        std::filesystem::create_directories(folder / std::filesystem::path(c.chosen).parent_path());
        chosen = (folder / c.chosen).string();
        journal.saved.clear();
        Send(UEC::SaveLocalAnimation, 0, 0, win::HWND{});
        ASSERT_EQ(journal.saved.size(), 1u) << c.chosen;
        EXPECT_EQ(journal.saved[0], (folder / c.name).string());
        EXPECT_EQ(journal.formats[0], RenderFormat::Mpg);
        EXPECT_EQ(logic.mMode, ExportLogic::SaveLocal);
    }
    ASSERT_FALSE(requests.empty());
    EXPECT_FALSE(requests[0].open);
    EXPECT_EQ(requests[0].defaultExt, "mpg");
    EXPECT_TRUE(prompts.empty());
}

// A path is unwritable here in two ways: a directory already bears the file's name, or the parent
// folder is missing. Both give the same prompt, hence the two equal texts.
TEST_F(ExportLogicTest, AnUnwritablePathShowsPrompt180AndStartsNothing) {
    std::filesystem::create_directories(folder / "taken.mpg");
    for (const std::string& path : {(folder / "taken.mpg").string(), (folder / "missing" / "movie.mpg").string()}) {
        chosen = path;
        Send(UEC::SaveLocalAnimation, 0, 0, win::HWND{});
    }
    EXPECT_TRUE(journal.saved.empty());
    EXPECT_EQ(prompts, std::vector<std::string>(2, "原文件正在使用，无法替换"));
}

TEST_F(ExportLogicTest, NoToTheOverwriteQuestionStartsNothing) {
    // The existing file is movie.tvs although movie.mpg is chosen: a file beside the video with
    // the same base name is enough to raise the question.
    Touch((folder / "movie.tvs").string());
    chosen = (folder / "movie.mpg").string();
    answer = ui::IDNO;
    Send(UEC::SaveLocalAnimation, 0, 0, win::HWND{});
    EXPECT_TRUE(journal.saved.empty());
    // The same choice with Yes goes through, which shows that the answer alone stopped the first
    // attempt.
    answer = ui::IDYES;
    Send(UEC::SaveLocalAnimation, 0, 0, win::HWND{});
    EXPECT_EQ(journal.saved.size(), 1u);
}

// Without a media id the flow has to upload first, so the form comes up. The reply "42" then
// supplies the id and opens the send page. The second request finds that id kept and goes straight
// to the send page, which leaves the count of upload pages at 1.
TEST_F(ExportLogicTest, SendToFriendShowsTheFormFirstAndTheSendPageAfterAnUpload) {
    Send(UEC::SendToFriend);
    EXPECT_EQ(journal.uploadPages, 1);
    EXPECT_EQ(logic.mMode, ExportLogic::UploadAndSend);
    logic.OnAfterUpload("42");
    EXPECT_EQ(journal.sendPages, std::vector<int32_t>{42});
    Send(UEC::SendToFriend);
    EXPECT_EQ(journal.sendPages, (std::vector<int32_t>{42, 42}));
    EXPECT_EQ(journal.uploadPages, 1);
}

TEST_F(ExportLogicTest, AnInterruptedUploadExportRemovesEveryFileItCan) {
    logic.mMode = ExportLogic::Upload;
    const std::string name = (folder / "tvmovie").string();
    // The entry inside keeps the directory from being removed, even for a user whom file
    // permissions would not stop. The failure must be logged without keeping the .3gp from being
    // removed.
    std::filesystem::create_directories(name + ".flv/busy");  // cannot be removed
    Touch(name + ".3gp");
    StopOutputing(6, true, name);
    EXPECT_FALSE(std::filesystem::exists(name + ".3gp"));
    EXPECT_TRUE(log.Has(LogLevel::Error, "remove file failed " + name + ".flv"));
    EXPECT_EQ(prompts, std::vector<std::string>{"生成被中断了"});
}

TEST_F(ExportLogicTest, AFormatThatFailedKeepsTheOldFileAndShowsNoResultBox) {
    chosen = (folder / "movie.mpg").string();
    std::ofstream(*chosen) << "OLD";
    Send(UEC::SaveLocalAnimation, 0, 0, win::HWND{});
    // Either sign alone counts as a failure: here no format was written though nobody canceled,
    // and below the format is reported as written but the export was canceled.
    StopOutputing(0, false, (folder / "movie").string());
    Send(UEC::SaveLocalAnimation, 0, 0, win::HWND{});
    StopOutputing(RenderFormat::Mpg, true, (folder / "movie").string());
    std::ifstream old(*chosen);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(old), {}), "OLD");
    EXPECT_EQ(prompts, (std::vector<std::string>{"生成被中断了", "生成被中断了"}));
    EXPECT_EQ(logic.mExportBox, nullptr);
    // Written whole, the same export is offered.
    Send(UEC::SaveLocalAnimation, 0, 0, win::HWND{});
    // Puts new content in place of "OLD", as a finished export would have done before its end is
    // reported.
    Touch(*chosen);
    StopOutputing(RenderFormat::Mpg, false, (folder / "movie").string());
    ASSERT_NE(logic.mExportBox, nullptr);
    EXPECT_TRUE(std::filesystem::exists(*chosen));
    logic.mExportBox->DestroyWindow();
}

TEST_F(ExportLogicTest, TheProgressBoxFollowsTheExportAndTheUpload) {
    Helper::SendEvent(EventType::Logic, LEC::StartOutputing, RenderFormat::Mpg);
    StopOutputing(RenderFormat::Mpg, true, (folder / "movie").string());
    logic.mMode = ExportLogic::Upload;
    // The total becomes the upper bound of the upload box. The steps are amounts since the last
    // one and not running totals: 1200 and 3800 add up to 5000.
    logic.OnBeforeUpload(5000);
    logic.OnUploading(1200);
    logic.OnUploading(3800);
    // A lost link only cancels the box; the interruption that follows closes it, so the list ends
    // with "cancel" and then "close".
    Helper::SendEvent(EventType::Logic, LEC::LoginStatusChange, LoginStatus::LinkLost);
    logic.OnInterrupt();
    EXPECT_EQ(boxes.lines, (std::vector<std::string>{"export 100", "close", "upload 5000", "step 1200", "step 3800",
                                                     "cancel", "close"}));
}

TEST_F(ExportLogicTest, TheStudiosProgressBoxShowsAnExportUntilItEnds) {
    // With an empty factory the flow falls back to its own box, which makes itself known through
    // the open and close events the journal balances.
    ExportLogic::SetProgressBoxFactory({});
    Helper::SendEvent(EventType::Logic, LEC::StartOutputing, RenderFormat::Mpg);
    EXPECT_EQ(journal.progressBoxes, 1);
    StopOutputing(RenderFormat::Mpg, true, (folder / "movie").string());
    // The queue is emptied before the balance is read, so a close that was posted has been carried
    // out.
    PumpMessages();
    EXPECT_EQ(journal.progressBoxes, 0);
}

// The number at the start of the reply is what counts: "7 ok" passes as 7, while "abc" and an
// empty reply hold none. The id must lie between 1 and 2147483647 and be checked before it is
// narrowed: 99999999999 cut to 32 bits would be 1215752191 and look like a valid id.
TEST_F(ExportLogicTest, ARepliedMediaIdMustBePositive) {
    const struct {
        const char* reply;
        bool failed;
    } cases[] = {{"0", true},          {"abc", true},   {"-3", true},          {"", true},
                 {"42", false},        {"7 ok", false}, {"99999999999", true}, {"2147483648", true},
                 {"2147483647", false}};
    logic.mMode = ExportLogic::UploadAndSend;
    for (const auto& c : cases) {
        messages.clear();
        logic.OnAfterUpload(c.reply);
        EXPECT_EQ(messages.size(), c.failed ? 1u : 0u) << c.reply;
        if (c.failed && !messages.empty()) {
            EXPECT_EQ(messages[0], "上传失败, 请重试|塔维林");
        }
    }
}

// The aspects come first and the background last, with commas only between ids. {11} with
// background 7 gives "11,7"; no aspects and background 0 give an empty text with no stray comma.
TEST_F(ExportLogicTest, ItemTemplateIdsJoinAspectsAndABackground) {
    const struct {
        std::vector<int32_t> aspects;
        int32_t background;
        const char* ids;
    } cases[] = {{{11, 12}, 0, "11,12"}, {{}, 7, "7"}, {{11}, 7, "11,7"}, {{}, 0, ""}};
    for (const auto& c : cases) {
        journal.aspects = c.aspects;
        journal.background = c.background;
        // The ids are asked for through events during this call, so the journal's answers have to
        // be set before it. The form itself may be empty, as its fields are not looked at here.
        logic.FillUploadData(UploadMovieData{});
        EXPECT_EQ(logic.mUploadData.itemTemplateIds, c.ids);
        EXPECT_EQ(logic.mUploadData.bodyCardId, "1865");
    }
}

TEST_F(ExportLogicTest, AnUploadsTemporaryFilesGoWhenItEnds) {
    const struct {
        const char* end;
    } cases[] = {{"done"}, {"interrupted"}, {"failed"}};
    for (const auto& c : cases) {
        logic.mMode = ExportLogic::Upload;
        // The base name is a file in its own right, and the extensions are added to the whole of
        // it, as in "tv1234.tmp.flv". All five files have to go.
        logic.mUploadBaseName = Touch((folder / "tv1234.tmp").string());
        for (const char* extension : {".flv", ".3gp", ".tvs", ".jpg"}) Touch(logic.mUploadBaseName + extension);
        if (std::string(c.end) == "done") {
            logic.OnAfterUpload("42");
        } else if (std::string(c.end) == "interrupted") {
            logic.OnInterrupt();
        } else {
            logic.OnUploadFailed("missing file");
        }
        PumpMessages();
        EXPECT_TRUE(std::filesystem::is_empty(folder)) << c.end;
        // An upload that finished can leave its result box open. It is closed and forgotten so
        // that the next round starts without one.
        if (logic.mExportBox) logic.mExportBox->DestroyWindow();
        logic.mExportBox = nullptr;
    }
    // Three ends give only two reports: 1 for the upload that finished, and a single 0 from the
    // two that did not.
    EXPECT_EQ(journal.stopUploads, (std::vector<int32_t>{1, 0}));
}

// ---- the result box ----

class ExportBoxTest : public ExportLogicTest {
protected:
    // Clicks the link and gives what xdg-open was asked to open.
    std::string Click(HyperStatic& link) {
        // A script named xdg-open is placed first in PATH for the length of the click, so it is
        // run instead of the desktop's opener and notes its first argument in a file.
        const std::string bin = env.Root() + "/bin";
        const std::string record = env.Root() + "/opened";
        // The record of an earlier click would end the wait below at once and give back the old
        // address.
        std::filesystem::remove(record);
        std::filesystem::create_directories(bin);
        // The script writes to a .part file and then renames it, so the record appears only when
        // it is complete and waiting for it to exist is enough.
        std::ofstream(bin + "/xdg-open") << "#!/bin/sh\necho \"$1\" > " << record << ".part && mv " << record
                                         << ".part " << record << "\n";
        std::filesystem::permissions(bin + "/xdg-open", std::filesystem::perms::owner_all);
        // The old PATH stays behind the new folder, because the script itself needs it to find mv.
        const std::string oldPath = std::getenv("PATH") ? std::getenv("PATH") : "";
        ::setenv("PATH", (bin + ":" + oldPath).c_str(), 1);
        // The opener has to be looked up and started within this call, as PATH is put back right
        // after it.
        link.SendMessage(win::WM_LBUTTONDOWN, 0, 0);
        ::setenv("PATH", oldPath.c_str(), 1);
        // The opener is a separate process, so its record is awaited for up to 1000 rounds of 10
        // ms, about 10 s. If it never comes, the stream does not open and the empty string
        // returned fails the caller's check.
        for (int i = 0; i < 1000 && !std::filesystem::exists(record); ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        std::ifstream in(record);
        std::string opened;
        std::getline(in, opened);
        return opened;
    }
    // Makes a box apart from the flow, so logic.mExportBox does not point to it and the test has
    // to end it itself.
    ExportBox* NewBox() {
        auto* box = new ExportBox(nullptr);
        EXPECT_TRUE(box->Create(nullptr));
        return box;
    }
};

// OK clears the movie and closes the box; Close only closes it. Each box tells of its end once.
TEST_F(ExportBoxTest, OkAndCloseCloseTheBox) {
    struct Ends : IEventHandler {
        void Handle(Event* event) override {
            if (event->GetCode() == UEC::ClearAnimaiton) ++clears;
            if (event->GetCode() == UEC::CloseExportBox) ++closes;
        }
        int clears = 0, closes = 0;
    } ends;
    // The handler is a local and must be unregistered before the test returns, so the loop uses
    // only EXPECT, which does not leave early.
    app.dispatcher.Register(EventType::UserInterface, &ends);
    int& clears = ends.clears;
    int& closes = ends.closes;
    for (const int button : {ui::IDOK, ui::IDCANCEL}) {
        SCOPED_TRACE(button);
        clears = closes = 0;
        ExportBox* box = NewBox();
        box->ShowMovieSaved((folder / "movie").string());
        const win::HWND handle = box->GetSafeHwnd();
        box->SendMessage(win::WM_COMMAND, static_cast<win::WPARAM>(button), 0);
        // Pumped before the checks, so that a destruction or a second close notice still in the
        // queue is counted as well.
        PumpMessages();
        EXPECT_FALSE(win::IsWindow(handle));
        EXPECT_EQ(clears, button == ui::IDOK ? 1 : 0);
        EXPECT_EQ(closes, 1);
    }
    app.dispatcher.UnregisterAll(&ends);
}

TEST_F(ExportBoxTest, AnExpressionBoxHasNoCloseAndItsOkReadsString313) {
    ExportBox* movie = NewBox();
    movie->ShowMovieSaved((folder / "movie").string());
    EXPECT_TRUE(win::IsWindowVisible(movie->mClose.GetSafeHwnd()));
    EXPECT_EQ(movie->mOk.GetWindowText(), "制作新动画");
    EXPECT_EQ(movie->mLinks[0].GetWindowText(), "打开视频文件");
    // The third link stays hidden for a saved movie; an uploaded one uses it for the send page.
    EXPECT_FALSE(win::IsWindowVisible(movie->mLinks[2].GetSafeHwnd()));
    movie->DestroyWindow();
    ExportBox* expression = NewBox();
    expression->ShowExpressionSaved((folder / "face").string());
    EXPECT_FALSE(win::IsWindowVisible(expression->mClose.GetSafeHwnd()));
    EXPECT_EQ(expression->mOk.GetWindowText(), "确定");
    EXPECT_EQ(expression->GetWindowText(), "生成表情");
    EXPECT_EQ(expression->mMessage.GetWindowText(), "成功生成表情文件。");
    expression->DestroyWindow();
}

// The box is given the path without its extension: the first link adds .mpg, and the second takes
// the parent folder. The dot in "v1.0" must not be taken for the start of an extension. The folder
// is not created, since only the text handed to the opener is compared.
TEST_F(ExportBoxTest, LinkTwoOpensTheSavedFilesFolder) {
    ExportBox* box = NewBox();
    box->ShowMovieSaved((folder / "v1.0" / "movie").string());
    EXPECT_EQ(Click(box->mLinks[1]), (folder / "v1.0").string());
    EXPECT_EQ(Click(box->mLinks[0]), (folder / "v1.0" / "movie.mpg").string());
    box->DestroyWindow();
}

TEST_F(ExportBoxTest, AnUploadedMoviesLinksGoThroughTheRedirect) {
    ExportBox* box = NewBox();
    box->ShowMovieUploaded(42);
    EXPECT_EQ(box->mMessage.GetWindowText(), "成功上传动画");
    const std::string opened = Click(box->mLinks[0]);
    // The page itself travels percent-encoded in the redirect's url parameter: /media/show/42
    // becomes %2Fmedia%2Fshow%2F42.
    EXPECT_NE(opened.find("/client/user/redirect/"), std::string::npos) << opened;
    EXPECT_NE(opened.find("url=%2Fmedia%2Fshow%2F42"), std::string::npos) << opened;
    EXPECT_NE(Click(box->mLinks[2]).find("url=%2Fmedia%2Fsend_to%2F42"), std::string::npos);
    box->DestroyWindow();
}

// An upload export against the stand-in web host: the form's fields and the four files in one POST,
// the site's media id on the result box's links, and no temporary file left.
TEST_F(ExportBoxTest, AnUploadedMovieReachesTheSiteAndItsIdTheLinks) {
    testservice::WebHost host(env.Root());
    ASSERT_TRUE(host.Start());
    host.SetReply("42");
    TransferSettings settings;
    // Holds a reference to host, which is declared before the transfers and so outlives them.
    settings.webHost = [&host] { return host.GetHostOption(); };
    settings.nextRandom = [] { return 0; };
    settings.localFolder = env.Root();
    TvThreadManager transfers(settings);
    app.transfers = &transfers;
    const std::string base = Touch((folder / "tv1a2b.tmp").string());
    for (const char* extension : {".flv", ".3gp", ".tvs", ".jpg"}) {
        // Each file's content names its extension, so a part can be traced to its file: the one
        // holding "file.3gp" has to arrive under the name gp3.
        std::ofstream(base + extension) << "file" << extension;
    }
    UploadMovieData form;
    form.title = "My movie";
    form.tags = "fun";
    form.categoryId = 3;
    journal.aspects = {11, 12};
    // The form's data, the mode and the base name must be in the flow before the export ends,
    // because the end of an upload export starts the transfer by itself.
    logic.FillUploadData(form);
    logic.mMode = ExportLogic::Upload;
    logic.mUploadBaseName = base;
    StopOutputing(RenderFormat::Flv | RenderFormat::Gp3, false, base);
    // Delivers results on the test's own thread, as the program's frames would, until the id has
    // arrived. After 5000 rounds it gives up, and the check of mMediaId below fails.
    for (int frame = 0; frame < 5000 && logic.mMediaId != 42; ++frame) {
        transfers.DeliverResults();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // Taken back before the checks, so that an ASSERT that leaves early does not keep the
    // application pointing at a manager that is gone.
    app.transfers = nullptr;
    ASSERT_EQ(logic.mMediaId, 42);
    const auto uploads = host.GetUploads();
    ASSERT_EQ(uploads.size(), 1u);
    EXPECT_EQ(uploads[0].path, "/client/media/save_new");
    std::map<std::string, std::string> parts;
    for (const auto& part : uploads[0].parts) parts[part.name] = part.content;
    EXPECT_EQ(parts["media[title]"], "My movie");
    EXPECT_EQ(parts["item_template_ids"], "11,12");
    EXPECT_EQ(parts["flv"], "file.flv");
    EXPECT_EQ(parts["gp3"], "file.3gp");
    EXPECT_EQ(parts["tvs"], "file.tvs");
    EXPECT_EQ(parts["jpg"], "file.jpg");
    EXPECT_EQ(journal.stopUploads, std::vector<int32_t>{1});
    EXPECT_TRUE(std::filesystem::is_empty(folder));
    ASSERT_NE(logic.mExportBox, nullptr);
    EXPECT_NE(Click(logic.mExportBox->mLinks[0]).find("url=%2Fmedia%2Fshow%2F42"), std::string::npos);
    logic.mExportBox->DestroyWindow();
}

// The member cancels while the site is still answering an upload it has received: the upload ends as
// interrupted, no media id is taken, and its files go.
TEST_F(ExportBoxTest, ACancelDuringASlowReplyInterruptsTheUpload) {
    testservice::WebHost host(env.Root());
    ASSERT_TRUE(host.Start());
    testservice::Failure slow;
    slow.kind = testservice::Failure::Slow;
    // The padding follows a complete number, and text after a number is accepted, so a reply that
    // was waited out would count as id 42. That makes the missing id at the end proof that the
    // cancel won.
    slow.body = "42" + std::string(80, ' ');  // a byte every 250 ms: 20 s in all
    slow.pieceDelayMs = 250;
    host.SetFailure("/client/media/save_new", slow);
    TransferSettings settings;
    settings.webHost = [&host] { return host.GetHostOption(); };
    settings.nextRandom = [] { return 0; };
    settings.localFolder = env.Root();
    TvThreadManager transfers(settings);
    app.transfers = &transfers;
    const std::string base = Touch((folder / "tv1a2b.tmp").string());
    for (const char* extension : {".flv", ".3gp", ".tvs", ".jpg"}) {
        std::ofstream(base + extension) << "file" << extension;
    }
    UploadMovieData form;
    form.title = "My movie";
    form.categoryId = 3;
    logic.FillUploadData(form);
    logic.mMode = ExportLogic::Upload;
    logic.mUploadBaseName = base;
    StopOutputing(RenderFormat::Flv | RenderFormat::Gp3, false, base);
    // The site has the whole upload; only its answer is outstanding.
    for (int frame = 0; frame < 10000 && host.GetUploads().empty(); ++frame) {
        transfers.DeliverResults();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_EQ(host.GetUploads().size(), 1u);
    Send(UEC::CancelUpload);
    // At about 1 ms a round the limit is some 10 s, half the time the slow reply takes, so a
    // cancel that waited for the whole answer would run out of rounds.
    for (int frame = 0; frame < 10000 && journal.stopUploads.empty(); ++frame) {
        transfers.DeliverResults();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    app.transfers = nullptr;
    EXPECT_EQ(journal.stopUploads, std::vector<int32_t>{0});
    // -1 is the state without a media id; the 42 that was already on its way must not be taken.
    EXPECT_EQ(logic.mMediaId, -1);
    EXPECT_EQ(logic.mExportBox, nullptr);
    EXPECT_TRUE(std::filesystem::is_empty(folder));
}

}  // namespace
}  // namespace tavlin::test
