/*
 * Runs the client inside this process on a headless display and steers it as a member with a mouse
 * would: it accepts the chat invitation, then adds a motion to a movie and exports it at planned
 * times. Member lays out the whole run beforehand as steps on a test::Road, each with a condition
 * to wait for and, where needed, an action; RunClient then starts the application with that road.
 * The lambdas run long after planning, so what they share lives in Member or in shared storage.
 * Progress is printed as "soak-event:" lines, and the exit code is 0 when the road was finished.
 */
#include "tools/soak/SoakClient.h"

#include <algorithm>
#include <chrono>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <malloc.h>
#include <unistd.h>

#include "library/client/chat/QueryChatDlg.h"
#include "library/client/desktop/DesktopLogic.h"
#include "library/client/movie/ComposeSceneLogic.h"
#include "library/client/scene/RoleSprite.h"
#include "library/client/session/ComponentPanel.h"
#include "library/client/session/MasterWnd.h"
#include "library/client/studio/exportflow/ExportAnimationWnd.h"
#include "library/client/studio/exportflow/ExportBox.h"
#include "library/client/studio/logic/TavlinWndLogic.h"
#include "library/client/studio/movie/MoviePanels.h"
#include "library/client/studio/tabs/MovieLogic.h"
#include "library/client/studio/window/ConfirmBox.h"
#include "library/client/studio/window/MaterialPanel.h"
#include "library/client/studio/window/TavlinWnd.h"
#include "library/client/studio/window/ThumbnailWnd.h"
#include "library/client/ui/DialogManager.h"
#include "library/common/ClientOptions.h"
#include "library/common/CommandLine.h"
#include "library/common/ConfigInstance.h"
#include "library/common/Helper.h"
#include "library/common/Logger.h"
#include "library/common/SingleInstance.h"
#include "platform/ui/FileDialog.h"
#include "platform/ui/Tray.h"
#include "platform/win/Constants.h"
#include "platform/win/Display.h"
#include "platform/win/Window.h"
#include "tests/tavlin_client/Road.h"
#include "tools/usage/ProcessUsage.h"

namespace tavlin::soak {

namespace {

using test::Centre;
using test::Click;
using Clock = std::chrono::steady_clock;

constexpr int kMovieComponent = 3;   // the master window's movie button
constexpr int kStepSeconds = 60;     // the longest wait of one road step
// Compared with the captions of the material cells, so it must equal the caption byte for byte.
const std::string kMotion = "挥挥手";

void Tell(const std::string& event) {
    std::printf("soak-event: %s\n", event.c_str());
    // Output to a pipe is buffered in blocks, so without the flush a reader would get events late
    // and lose the last ones in a crash.
    std::fflush(stdout);
}

// The process's resident memory and what the allocator holds, in KiB: "<rss> <heap> <in use> <free>
// <mapped> <arenas>". The heap is what malloc got from the system in its arenas, the mapped the blocks
// it maps one by one.
std::string HeapFigures() {
    // Taken before the memory stream below allocates its buffer, so that buffer does not count in
    // these figures.
    const struct mallinfo2 info = mallinfo2();
    int arenas = 0;
    char* text = nullptr;
    size_t size = 0;
    // The text pointer is valid once the stream is closed, and the buffer then belongs to the
    // caller, who must free it. If the stream cannot be opened, the arena count stays 0.
    if (FILE* out = open_memstream(&text, &size)) {
        malloc_info(0, out);
        std::fclose(out);
        for (const char* at = text; (at = std::strstr(at, "<heap nr=")) != nullptr; ++at) ++arenas;
        std::free(text);
    }
    return std::to_string(tools::RssKiB(getpid())) + " " + std::to_string(info.arena / 1024) + " " +
           std::to_string(info.uordblks / 1024) + " " + std::to_string(info.fordblks / 1024) + " " +
           std::to_string(info.hblkhd / 1024) + " " + std::to_string(arenas);
}

// ---- what the member looks at ----

template <class Window>
Window* Find() {
    // Gives the first top-level window whose C++ object is of the wanted type; the cast yields
    // null for the others.
    for (win::HWND hwnd : win::GetTopLevelWindows()) {
        if (auto* window = dynamic_cast<Window*>(ui::Wnd::FromHandlePermanent(hwnd))) return window;
    }
    return nullptr;
}

template <class Window>
Window* Shown() {
    Window* window = Find<Window>();
    return window && window->IsWindowVisible() ? window : nullptr;
}

MasterWnd* Master() {
    // A hidden master window counts as absent, which is what makes an export click the tray icon
    // to bring it up.
    auto* master = dynamic_cast<MasterWnd*>(DialogManager::GetInstance().GetRegisteredDialog(MasterWnd::kTemplateId, 0));
    return master && master->IsWindowVisible() ? master : nullptr;
}

bool SignedIn() {
    // Signing in is read from the tray: there must be exactly one icon and it must have a tip.
    const std::vector<ui::TrayIconState> icons = ui::HeadlessTrayIcons();
    return icons.size() == 1 && !icons[0].tip.empty();
}

bool OwnFigureLoaded() {
    RoleSprite* figure = DesktopLogic::Instance() ? DesktopLogic::Instance()->GetDefaultRoleSprite() : nullptr;
    return figure && !figure->IsLoading();
}

MovieMakerPanel* MovieTab() {
    TavlinWnd* studio = Helper::GetTavlinWnd();
    return studio ? dynamic_cast<MovieMakerPanel*>(studio->GetActivePanel()) : nullptr;
}

ComposeSceneLogic* Scene() {
    TavlinWnd* studio = Helper::GetTavlinWnd();
    // Null while the studio is closed or another tab is active, so the conditions built on this
    // can be asked at any time.
    auto* logic = studio ? dynamic_cast<MovieLogic*>(studio->GetWndLogic().GetTabLogic()) : nullptr;
    return logic ? logic->GetSceneLogic() : nullptr;
}

bool SceneReady() {
    ComposeSceneLogic* scene = Scene();
    return scene && scene->GetScene() && !scene->IsLoading();
}

size_t Motions() {
    return Scene() ? Scene()->GetSequence().size() : 0;
}

ThumbnailWnd* Cell(const std::string& caption) {
    MovieMakerPanel* tab = MovieTab();
    if (!tab) return nullptr;
    for (ThumbnailWnd* cell : tab->GetMaterialPanel().GetItemsPanel().GetThumbnailWnds()) {
        // The steps call this anew each time and do not keep the pointer, so a cell that has gone
        // meanwhile shows up as null.
        if (cell->IsWindowVisible() && cell->GetCaption().GetWindowText() == caption) return cell;
    }
    return nullptr;
}

bool PreviewButtonReady(win::UINT id) {
    MovieMakerPanel* tab = MovieTab();
    if (!tab || tab->GetPreviewPanel().IsPausingClicks()) return false;
    CursorButton* button = tab->GetPreviewPanel().GetButton(id);
    return button && button->IsWindowVisible() && win::IsWindowEnabled(button->GetSafeHwnd());
}

void ClickChild(ui::Wnd& parent, int id) {
    // A missing child is passed over silently; the step that waits for the click's effect is where
    // the road then stays.
    if (ui::Wnd* child = ui::Wnd::FromHandlePermanent(parent.GetDlgItem(id))) Click(Centre(*child));
}

std::string DescribeScreen() {
    std::string text = "shown windows:";
    for (win::HWND hwnd : win::GetTopLevelWindows()) {
        if (!win::IsWindowVisible(hwnd)) continue;
        ui::Wnd* window = ui::Wnd::FromHandlePermanent(hwnd);
        text.append(" \"").append(win::GetWindowText(hwnd)).append("\"");
        if (window) text.append("(").append(window->GetRuntimeClassName()).append(")");
    }
    return text;
}

// ---- the member's road ----

class Member {
public:
    // The options are kept by reference and must outlive this object. File names are appended to
    // the folder as it is, so it has to end with a slash.
    Member(const Options& options, const std::string& home) : mOptions(options), mHome(home) {
        mRoad.describe = [] { return DescribeScreen(); };
    }

    test::Road& Road() { return mRoad; }
    // Where the movie being exported goes.
    const std::string& File() const { return mFile; }

    void Plan() {
        mRoad.Add("signed in with the own figure", [] { return SignedIn() && OwnFigureLoaded(); });
        mRoad.Add(
            "the chat invitation", [] { return Shown<QueryChatDlg>() != nullptr; },
            [] { ClickChild(*Shown<QueryChatDlg>(), ui::IDOK); });
        mRoad.Add(
            "in the room", [] { return Shown<QueryChatDlg>() == nullptr; },
            [this] {
                // The clock starts when the invitation has gone, so the planned seconds do not
                // include the time for signing in.
                mStart = Clock::now();
                Tell("ready");
            });
        const std::vector<int> starts = ExportStarts(mOptions);
        for (size_t round = 0; round < starts.size(); ++round) {
            // If an export runs past the next start time, the waiting steps hold at once and the
            // next export follows directly.
            WaitUntil(starts[round]);
            Export(static_cast<int>(round) + 1);
        }
        WaitUntil(mOptions.minutes * 60 + 5);
    }

private:
    // Steps of at most a minute each until that many seconds after the start.
    void WaitUntil(int seconds) {
        // With nothing planned yet, 150 seconds give steps at 60, 120 and 150. A time not later
        // than the last planned one adds no step, because the first mark already fails the test.
        for (int mark = mPlanned + kStepSeconds; mark < seconds + kStepSeconds; mark += kStepSeconds) {
            const int until = std::min(mark, seconds);
            // `this` is captured so that mStart is read when the step runs; at planning time it
            // does not yet hold the real start.
            mRoad.Add("the run's second " + std::to_string(until),
                      [this, until] { return Clock::now() - mStart >= std::chrono::seconds(until); });
        }
        mPlanned = std::max(mPlanned, seconds);
    }

    void Export(int round) {
        const std::string file = mHome + "soak-export-" + std::to_string(round) + ".mpg";
        const std::string name = "export " + std::to_string(round);
        mRoad.Add(
            name + ": the master window", [] { return true; },
            [round] {
                Tell("export-begin " + std::to_string(round));
                if (Master()) return;
                // The master window is hidden, so a left click on the first tray icon is sent; the
                // next step waits for the window to appear.
                const std::vector<ui::TrayIconState> icons = ui::HeadlessTrayIcons();
                if (!icons.empty()) ui::ClickHeadlessTrayIcon(icons[0].owner, icons[0].id, win::WM_LBUTTONUP);
            });
        mRoad.Add(
            name + ": the movie button", [] { return Master() != nullptr; },
            [] {
                for (const auto& item : Master()->GetActivePanel().GetItems()) {
                    if (item->GetId() == kMovieComponent) Click(Centre(item->GetButton()));
                }
            });
        mRoad.Add(name + ": the movie tab", [] { return MovieTab() && SceneReady(); });
        // The add button of a motion's cell shows while the mouse is over its picture.
        auto before = std::make_shared<size_t>(0);
        // The count is taken when this step runs and compared two steps later, after Export has
        // returned, hence the shared pointer and not a local variable.
        mRoad.Add(
            name + ": the cell of " + kMotion, [] { return Cell(kMotion) != nullptr; },
            [before] {
                *before = Motions();
                win::InjectMouseMove(Centre(*Cell(kMotion)->GetPicture()));
            });
        mRoad.Add(
            name + ": the add button",
            [] {
                ThumbnailWnd* cell = Cell(kMotion);
                ThumbnailButton* add = cell ? cell->GetPicture()->GetButton(0) : nullptr;
                return add && add->IsWindowVisible() && !cell->GetPicture()->GetBlockTaskId();
            },
            [] { Click(Centre(*Cell(kMotion)->GetPicture()->GetButton(0))); });
        // Waits for exactly one motion more than before and for the scene to finish loading, so
        // that the export does not begin with a half-loaded movie.
        mRoad.Add(name + ": the motion in the movie", [before] { return Motions() == *before + 1 && SceneReady(); });
        mRoad.Add(
            name + ": the export button", [] { return PreviewButtonReady(MoviePreviewPanel::kExportId); },
            [this, file] {
                // Set before the click, because the file dialog's answerer in RunClient returns
                // this name when the client asks where to save.
                mFile = file;
                Click(Centre(*MovieTab()->GetPreviewPanel().GetButton(MoviePreviewPanel::kExportId)));
            });
        mRoad.Add(
            name + ": the export window", [] { return Shown<ExportAnimationWnd>() != nullptr; },
            [] { ClickChild(*Shown<ExportAnimationWnd>(), ExportAnimationWnd::kSaveButtonId); });
        mRoad.Add(
            name + ": the result box", [] { return Shown<ExportBox>() != nullptr; },
            [round, file] {
                ExportBox& box = *Shown<ExportBox>();
                std::error_code error;
                // On failure file_size returns a huge number, so the error decides and 0 is
                // reported instead. The size must be read before the file is removed; removing it
                // keeps a long run from filling the disk.
                const auto bytes = std::filesystem::file_size(file, error);
                Tell("export-saved " + std::to_string(round) + " " + std::to_string(error ? 0 : bytes) + " " +
                     box.mMessage.GetWindowText());
                std::filesystem::remove(file, error);
                Click(Centre(box.mOk));
            });
        // The frame's close, as the desktop's close button gives it.
        mRoad.Add(
            name + ": the result box closed", [] { return Find<ExportBox>() == nullptr; },
            [] { win::PostMessage(Helper::GetTavlinWndHandle(), win::WM_SYSCOMMAND, win::SC_CLOSE, 0); });
        // The close was posted, not sent, so the step before returned without waiting for it.
        // Either outcome lets the road go on: the studio has closed already, or a confirm box is
        // up and gets its OK here.
        mRoad.Add(
            name + ": the studio closing", [] { return !Helper::GetTavlinWnd() || ConfirmBox::IsShown(); },
            [] {
                if (ConfirmBox::IsShown()) ClickChild(*ConfirmBox::GetInstance(), ui::IDOK);
            });
        mRoad.Add(
            name + ": the studio closed", [] { return Helper::GetTavlinWnd() == nullptr; },
            [this, round] {
                const std::string number = std::to_string(round);
                // Measured with the studio gone, so that the rounds compare the same state. With
                // trim on, the second line shows what remains after the allocator has handed free
                // memory back, which helps to tell kept free blocks from memory in use.
                Tell("heap " + number + " " + HeapFigures());
                if (mOptions.trim) {
                    malloc_trim(0);
                    Tell("heap-trimmed " + number + " " + HeapFigures());
                }
                Tell("export-done " + number);
            });
    }

    const Options& mOptions;
    std::string mHome;
    test::Road mRoad;
    Clock::time_point mStart = Clock::now();
    // Used while planning: the latest second that already has a step. The maximum in WaitUntil
    // keeps it from going backwards.
    int mPlanned = 0;
    std::string mFile;
};

}  // namespace

int RunClient(const Options& options) {
    // LC_NUMERIC is left out, so numbers keep the dot as their decimal point whatever the user's
    // locale.
    for (int category : {LC_CTYPE, LC_COLLATE, LC_MONETARY, LC_TIME}) std::setlocale(category, "");
    if (!win::UseDisplayBackend(win::CreateHeadlessBackend(1024, 768))) {
        std::fprintf(stderr, "soak: no headless screen\n");
        return 1;
    }
    // The pointers borrow from the strings in the options, which must stay unchanged while the
    // client runs.
    std::vector<const char*> argv;
    for (const std::string& arg : options.clientLine) argv.push_back(arg.c_str());
    static CommandLine commandLine;
    if (!SingleInstance::Check(commandLine, static_cast<int>(argv.size()), argv.data(), gSysCfg,
                               gClientConst.MAIN_WND_TITLE)) {
        std::fprintf(stderr, "soak: another client runs\n");
        return 1;
    }
    const std::string home = ConfigInstance::GetInstance()->GetAppDirectory();
    // A failure here is reported but does not stop the run.
    if (chdir(home.c_str()) != 0) std::fprintf(stderr, "soak: cannot enter the program folder %s\n", home.c_str());
    Logger::Create(home + "client.log", true)->SetLevel(gClientConst.LOG_PRIORITY);
    Member member(options, home);
    member.Plan();
    // Requests to open a file get no answer; requests to save get the file of the current export.
    // The lambda refers to the local member, so the answerer is taken away again before this
    // function returns.
    ui::SetFileDialogAnswerer([&member](const ui::FileDialogRequest& request) -> std::optional<std::string> {
        if (request.open) return std::nullopt;
        return member.File();
    });
    {
        // The inner block ends the application before the answerer, the configuration and the
        // logger are taken down.
        test::RoadApplication application(member.Road());
        application.Start(static_cast<int>(argv.size()), argv.data());
    }
    ui::SetFileDialogAnswerer(nullptr);
    const bool finished = member.Road().Finished();
    Tell(finished ? "finished" : "stopped " + member.Road().Stopped());
    ConfigInstance::DestroyInstance();
    Logger::Destroy();
    // Released last, so that another client cannot start while this one is still cleaning up.
    SingleInstance::CloseMutex();
    return finished ? 0 : 1;
}

}  // namespace tavlin::soak
