#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <clocale>
#include <csignal>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "library/client/audio/MusicChannel.h"
#include "library/client/desktop/DesktopLogic.h"
#include "library/client/export/MovieControlInfo.h"
#include "library/client/movie/ComposeSceneLogic.h"
#include "library/client/movie/MovieControllerLogic.h"
#include "library/client/movie/UnsavedScriptKeeper.h"
#include "library/client/scene/RoleSprite.h"
#include "library/client/session/ComponentPanel.h"
#include "library/client/session/MasterWnd.h"
#include "library/client/session/PresenceHandler.h"
#include "library/client/studio/exportflow/ExportAnimationWnd.h"
#include "library/client/studio/exportflow/ExportBox.h"
#include "library/client/studio/logic/TavlinWndLogic.h"
#include "library/client/studio/movie/MoviePanels.h"
#include "library/client/studio/movie/TrackPanel.h"
#include "library/client/studio/movie/TrackWnds.h"
#include "library/client/studio/tabs/MovieLogic.h"
#include "library/client/studio/window/CastPanel.h"
#include "library/client/studio/window/ConfirmBox.h"
#include "library/client/studio/window/ItemEditCtrl.h"
#include "library/client/studio/window/ItemEditParts.h"
#include "library/client/studio/window/ItemEditWnd.h"
#include "library/client/studio/window/MaterialPanel.h"
#include "library/client/studio/window/PageButtonPanel.h"
#include "library/client/studio/window/TavlinWnd.h"
#include "library/client/studio/window/ThumbnailWnd.h"
#include "library/client/studio/window/UploadMediaPanel.h"
#include "library/client/ui/DialogManager.h"
#include "library/common/ConfigInstance.h"
#include "library/common/EventDispatcher.h"
#include "library/common/Helper.h"
#include "library/common/IEventHandler.h"
#include "library/common/LEC.h"
#include "library/common/UEC.h"
#include "platform/gdi/ScreenShot.h"
#include "platform/sys/Process.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/FileDialog.h"
#include "platform/ui/StringTable.h"
#include "platform/win/Display.h"
#include "platform/win/Window.h"
#include "tavlin_client/app/Application.h"
#include "tavlin_client/resources/ProgramResources.h"
#include "tests/ScopedEnv.h"
#include "tests/library/client/export/MediaProbe.h"
#include "tests/platform/win/Xvfb.h"
#include "tests/tavlin_client/Road.h"
#include "tests/tavlin_client/TestHome.h"
#include "tests/tavlin_client/road/ReferencePictures.h"
#include "tools/testservice/DemoPresence.h"
#include "tools/testservice/web/WebHost.h"

// Xlib's macros clash with GoogleTest's names: included last.
#include "tests/platform/web/webkit/ScreenCapture.h"

namespace tavlin::test {
namespace {

constexpr win::SIZE kScreen{1024, 768};
constexpr uint32_t kTopBlue = 0x2F6FD0;  // the sample top
constexpr uint32_t kMark = 0x7252AC;     // the motion row's marks in the sample skin

// The demo's member signs in as the demo's command line has it.
void SignInAsTheDemo(Application& app, int32_t port) {
    SignInActions actions;
    actions.showLogin = [&app, port] {
        app.GetPresenceHandler()->SetAutoSignIn(true);
        app.GetPresenceHandler()->ConnectPresenceServer(testservice::kDemoAccount, testservice::kDemoSession,
                                                        "127.0.0.1", port, testservice::kDemoDomain);
    };
    app.SetSignInActions(std::move(actions));
}

// What the movie controller reports: the ends of the plays and the exports.
class MovieEvents : public IEventHandler {
public:
    void Handle(Event* event) override {
        if (event->GetCode() == LEC::StopPlaying) {
            const StopStatus::Enum* status = event->GetPayload2().Get<StopStatus::Enum>();
            stops.push_back(status ? static_cast<int32_t>(*status) : -1);
        }
    }
    std::vector<int32_t> stops;
};

// A person's eye and hand while a modal box holds the program's loop: every 50 ms the shown box
// with the text is looked for; once it matches its reference picture (at most 40 looks) the picture
// is kept and the box's OK pressed. Looks while a desktop figure stands over the box do not count. A
// box still shown 20 looks after the click (the click missed it) is closed, so that the run goes on
// to fail.
class BoxWatcher {
public:
    BoxWatcher(std::string text, std::string picture) : mText(std::move(text)), mPicture(std::move(picture)) {}
    ~BoxWatcher() {
        if (mWindow) win::DestroyWindow(mWindow);
        sWatcher = nullptr;
    }
    void Start() {
        mWindow = win::CreateWindowEx(0, ui::AfxRegisterWndClass(0), "", win::WS_POPUP, 0, 0, 1, 1, nullptr, 0, nullptr);
        sWatcher = this;
        win::SetTimer(mWindow, 1, 50, &Tick);
    }
    bool Answered() const { return mAnswered; }
    bool Missed() const { return mMissed; }
    const std::string& Differs() const { return mDiffers; }
    const std::string& Caption() const { return mCaption; }

private:
    static void Tick(win::HWND, win::UINT, uintptr_t, win::DWORD) {
        if (sWatcher) sWatcher->Look();
    }
    void Look() {
        if (mAnswered) {
            if (!win::IsWindow(mBox) || !win::IsWindowVisible(mBox)) {
                win::KillTimer(mWindow, 1);
            } else if (++mLooksAfter == 20) {
                mMissed = true;
                win::KillTimer(mWindow, 1);
                win::PostMessage(mBox, win::WM_CLOSE, 0, 0);
            }
            return;
        }
        win::HWND box = nullptr;
        for (win::HWND hwnd : win::GetTopLevelWindows()) {
            if (win::IsWindowVisible(hwnd) && ChildWithText(hwnd, mText) && ChildWithText(hwnd, "确定")) box = hwnd;
        }
        if (!box) return;
        win::RECT rect{};
        win::GetWindowRect(box, &rect);
        if (Covered(box, rect) || !Clickable(ChildWithText(box, "确定"))) return;
        ++mLooks;
        if (UpdatingReferences() ? mLooks < 10 : ShareDiffering(mPicture, rect) > kAllowed && mLooks < 40) return;
        mDiffers = CompareWithReference(mPicture, rect, kAllowed);
        mCaption = win::GetWindowText(box);
        mAnswered = true;
        mBox = box;
        Click(Centre(RectOf(ChildWithText(box, "确定"))));
    }

    // Whether a window above the box stands over a part of it.
    static bool Covered(win::HWND box, const win::RECT& rect) {
        for (win::HWND hwnd : win::GetTopLevelWindows()) {
            if (hwnd == box) return false;
            if (win::IsWindowVisible(hwnd) && !RectOf(hwnd).Intersect(rect).IsEmpty()) return true;
        }
        return false;
    }

    static constexpr double kAllowed = 0.03;
    static inline BoxWatcher* sWatcher = nullptr;
    std::string mText;
    std::string mPicture;
    win::HWND mWindow = nullptr;
    win::HWND mBox = nullptr;
    int mLooks = 0;
    int mLooksAfter = 0;
    bool mAnswered = false;
    bool mMissed = false;
    std::string mDiffers;
    std::string mCaption;
};

// The member of the demo signs in to the stand-in service with the sample assets and makes a movie
// on the studio's movie tab, as a person does it: the master window's "动画" button, two motions
// from the material browser, a subtitle, music, play to the end, the script saved and loaded back
// through the kept movie, and the export of an MPG. On the headless screen or on an X server.
class MovieTabRoadTest : public ::testing::Test {
protected:
    explicit MovieTabRoadTest(bool onX = false) : mOnX(onX) {}

    void SetUp() override {
        mRoad.describe = [this] { return Describe(); };
        if (mOnX) {
            mXvfb = std::make_unique<Xvfb>("1024x768x24");
            if (mXvfb->Name().empty()) GTEST_SKIP() << "Xvfb is not available";
            ASSERT_TRUE(win::UseDisplayBackend(win::CreateX11Backend(mXvfb->Name())));
            mScreen = std::make_unique<web::Screen>(mXvfb->Name());
            ASSERT_TRUE(mScreen->Open());
        } else {
            ASSERT_TRUE(win::UseDisplayBackend(win::CreateHeadlessBackend(kScreen.cx, kScreen.cy)));
        }
        mHome = MakeProgramFolder("movie-tab", "");
        ASSERT_FALSE(mHome.empty());
        CopySampleAssets(mHome);
        mWeb = StartDemoWebHost(mHome);
        ASSERT_TRUE(mWeb);
        mPresence = std::make_unique<testservice::PresenceServer>(testservice::DemoPresence(mHome));
        ASSERT_TRUE(mPresence->Start());
        ::setenv("TAVLIN_HOME", mHome.c_str(), 1);
        ConfigInstance::DestroyInstance();
        DesktopLogic::ResetFirstLoadForTests();  // the master window opens at this sign-in
        // The service's members see the program in Chinese.
        resources::RegisterProgramResources();
        mLanguage = ui::GetStringLanguage();
        ui::SetStringLanguage(ui::kLanguageChinese);
        ui::SetFileDialogAnswerer([this](const ui::FileDialogRequest& request) -> std::optional<std::string> {
            mDialogs.push_back(request);
            if (request.open) return mHome + "res/voice/sine.wav";
            return mHome + "movie.mpg";
        });
    }
    void TearDown() override {
        ui::SetHeadlessModalLoops(false);
        ui::SetFileDialogAnswerer(nullptr);
        if (mLanguage) ui::SetStringLanguage(mLanguage);
        if (mPresence) mPresence->Stop();
        if (mWeb) mWeb->Stop();
        ::setenv("TAVLIN_HOME", TestHome().c_str(), 1);
        ConfigInstance::DestroyInstance();
        mScreen.reset();
        if (mOnX) win::UseDisplayBackend(win::CreateHeadlessBackend());
    }

    // ---- what the road looks at ----

    static MasterWnd* Master() {
        return dynamic_cast<MasterWnd*>(
            DialogManager::GetInstance().GetRegisteredDialog(MasterWnd::kTemplateId, 0));
    }
    static MovieMakerPanel* MovieTab() {
        TavlinWnd* studio = Helper::GetTavlinWnd();
        return studio ? dynamic_cast<MovieMakerPanel*>(studio->GetActivePanel()) : nullptr;
    }
    static MovieLogic* TabLogic() {
        TavlinWnd* studio = Helper::GetTavlinWnd();
        return studio ? dynamic_cast<MovieLogic*>(studio->GetWndLogic().GetTabLogic()) : nullptr;
    }
    static ComposeSceneLogic* Scene() { return TabLogic() ? TabLogic()->GetSceneLogic() : nullptr; }
    static bool SceneReady() {
        ComposeSceneLogic* scene = Scene();
        return scene && scene->GetScene() && !scene->IsLoading();
    }
    static std::vector<std::string> Sequence() {
        return Scene() ? Scene()->GetSequence() : std::vector<std::string>{};
    }
    // The shown material cell of the caption.
    static ThumbnailWnd* Cell(const std::string& caption) {
        MovieMakerPanel* tab = MovieTab();
        if (!tab) return nullptr;
        for (ThumbnailWnd* cell : tab->GetMaterialPanel().GetItemsPanel().GetThumbnailWnds()) {
            if (cell->IsWindowVisible() && cell->GetCaption().GetWindowText() == caption) return cell;
        }
        return nullptr;
    }
    static TrackPanel* Timeline() {
        MovieMakerPanel* tab = MovieTab();
        return tab ? tab->GetComposePanel().GetTrackPanel() : nullptr;
    }
    static AnimationTrackWnd* MotionRow() { return Timeline() ? Timeline()->GetAnimationRow() : nullptr; }
    static MoviePreviewPanel& Preview() { return MovieTab()->GetPreviewPanel(); }
    static bool PreviewButtonReady(win::UINT id) {
        if (!MovieTab() || Preview().IsPausingClicks()) return false;
        CursorButton* button = Preview().GetButton(id);
        return button && button->IsWindowVisible() && win::IsWindowEnabled(button->GetSafeHwnd());
    }
    static bool PreviewButtonClickable(win::UINT id) {
        return PreviewButtonReady(id) && Clickable(Preview().GetButton(id)->GetSafeHwnd());
    }
    static ItemEditCtrl* Slot(int32_t index) {
        MovieMakerPanel* tab = MovieTab();
        return tab && index < tab->GetComposePanel().GetItemEditWnd().GetSlotCount()
                   ? tab->GetComposePanel().GetItemEditWnd().GetSlot(index)
                   : nullptr;
    }
    // The program's top-level window of the class, the topmost first.
    template <class Window>
    static Window* Find() {
        for (win::HWND hwnd : win::GetTopLevelWindows()) {
            if (auto* window = dynamic_cast<Window*>(ui::Wnd::FromHandlePermanent(hwnd))) return window;
        }
        return nullptr;
    }

    // The movie and the focus as they are, and the screen in "movie_tab_failed.png".
    std::string Describe() {
        WritePicture("movie_tab_failed.png");
        std::string text = std::string("master window: ") +
                           (Master() ? Master()->IsWindowVisible() ? "shown" : "hidden" : "none");
        RoleSprite* figure =
            DesktopLogic::Instance() ? DesktopLogic::Instance()->GetDefaultRoleSprite() : nullptr;
        text +=
            std::string("; own figure: ") + (figure ? figure->IsLoading() ? "loading" : "loaded" : "none");
        text += "; motions:";
        for (const std::string& name : Sequence()) text += " " + name;
        text += "; subtitles:";
        if (Scene()) {
            for (const std::string& subtitle : Scene()->GetSubtitles()) text += " \"" + subtitle + "\"";
        }
        ui::Wnd* focus = ui::Wnd::FromHandlePermanent(win::GetFocus());
        text += "; focus: " + (focus ? std::string(focus->GetRuntimeClassName()) : std::string("none"));
        if (Slot(0) && Slot(0)->GetSubtitleEdit())
            text += "; first edit: \"" + Slot(0)->GetSubtitleEdit()->Window().GetWindowText() + "\"";
        text += "; stops:";
        for (int32_t status : mEvents.stops) text += " " + std::to_string(status);
        return text;
    }

    // ---- what the road does, as a person's mouse and keys ----

    static win::HWND Component(int32_t id) {
        for (const auto& item : Master()->GetActivePanel().GetItems()) {
            if (item->GetId() == id) return item->GetButton().GetSafeHwnd();
        }
        return nullptr;
    }
    static void ClickComponent(int32_t id) { Click(Centre(RectOf(Component(id)))); }
    // The add button of a motion's cell shows while the mouse is over the picture: the mouse is put
    // there again while a desktop figure stood over the picture.
    void AddMotion(const std::string& caption, size_t count) {
        const auto picture = [caption] { return Cell(caption)->GetPicture()->GetSafeHwnd(); };
        const auto hover = [picture] { win::InjectMouseMove(Centre(RectOf(picture()))); };
        mRoad.Add(
            "the cell of " + caption,
            [=] { return Cell(caption) && ShowsAt(picture(), Centre(RectOf(picture()))); }, hover);
        mRoad.Add(
            "the add button of " + caption,
            [=, frames = 0]() mutable {
                ThumbnailButton* add = Cell(caption)->GetPicture()->GetButton(0);
                if (add && Clickable(add->GetSafeHwnd()) && !Cell(caption)->GetPicture()->GetBlockTaskId())
                    return true;
                if (++frames % 30 == 0 && ShowsAt(picture(), Centre(RectOf(picture())))) hover();
                return false;
            },
            [=] { Click(Centre(*Cell(caption)->GetPicture()->GetButton(0))); });
        mRoad.Add(caption + " in the movie", [=] { return Sequence().size() == count && SceneReady(); });
    }

    std::vector<uint32_t> Grab() {
        if (mOnX) {
            mScreen->Capture();
            std::vector<uint32_t> pixels(static_cast<size_t>(kScreen.cx) * kScreen.cy);
            for (int32_t y = 0; y < kScreen.cy; ++y)
                for (int32_t x = 0; x < kScreen.cx; ++x)
                    pixels[static_cast<size_t>(y * kScreen.cx + x)] = mScreen->At(x, y);
            return pixels;
        }
        std::vector<uint32_t> pixels = win::ComposeScreen(kScreen);
        for (uint32_t& pixel : pixels) pixel &= 0xFFFFFF;
        return pixels;
    }
    void WritePicture(const std::string& name) {
        if (mOnX) {
            mScreen->Capture();
            mScreen->WritePng(PicturePath(name));
        } else {
            EXPECT_TRUE(gdi::WriteScreenPng(PicturePath(name)));
        }
    }
    // The figure in the preview and the two motions' marks on the timeline.
    void ExpectTheMovieOnScreen(const std::string& picture) {
        WritePicture(picture);
        const std::vector<uint32_t> screen = Grab();
        const auto at = [&](int32_t x, int32_t y) { return screen[static_cast<size_t>(y * kScreen.cx + x)]; };
        const win::RECT preview = MovieTab()->GetPreviewPanel().GetPreviewWnd()->GetWindowRect();
        int blue = 0;
        for (int32_t y = preview.top; y < preview.bottom; ++y)
            for (int32_t x = preview.left; x < preview.right; ++x) blue += Near(at(x, y), kTopBlue, 40);
        EXPECT_GT(blue, 200) << "the figure's top in the preview";
        AnimationTrackWnd* row = MotionRow();
        ASSERT_NE(row, nullptr);
        ASSERT_EQ(row->GetMarks().size(), 2u);
        const win::RECT place = row->GetWindowRect();
        const int32_t y = (place.top + place.bottom) / 2;
        EXPECT_TRUE(Near(at(place.left + row->GetMarks()[0], y), kMark))
            << std::hex << at(place.left + row->GetMarks()[0], y);
        EXPECT_TRUE(Near(at(place.right - 1, y), kMark)) << std::hex << at(place.right - 1, y);
        EXPECT_FALSE(Near(at(place.left + row->GetMarks()[0] / 2, y), kMark));
    }

    // Sign-in, then the movie tab from the master window's "动画" button.
    void OpenTheMovieTab() {
        mRoad.Add(
            "the master window and the own figure",
            [] {
                RoleSprite* figure =
                    DesktopLogic::Instance() ? DesktopLogic::Instance()->GetDefaultRoleSprite() : nullptr;
                return Master() && Master()->IsWindowVisible() && figure && !figure->IsLoading() &&
                       Clickable(Component(3));
            },
            [] { ClickComponent(3); });
        mRoad.Add("the movie tab with its figure", [] { return MovieTab() && SceneReady(); });
    }

    // The first slot's subtitle edit clicked, the subtitle typed and sent; the movie has it.
    void AddSubtitle(const std::string& subtitle, std::function<void()> typeAndEnter) {
        // The slot shows its edit once the motion's picture has loaded, and a desktop figure may
        // walk over it: the edit is clicked where the screen shows it, again while a figure took
        // the click.
        const auto clickable = [] {
            ISubtitleEdit* edit = Slot(0) ? Slot(0)->GetSubtitleEdit() : nullptr;
            return edit && Clickable(edit->Window().GetSafeHwnd());
        };
        const auto click = [] { Click(Centre(Slot(0)->GetSubtitleEdit()->Window())); };
        mRoad.Add("the first slot's subtitle edit", clickable, click);
        mRoad.Add(
            "the subtitle edit's focus",
            [clickable, click, frames = 0]() mutable {
                if (win::GetFocus() == Slot(0)->GetSubtitleEdit()->Window().GetSafeHwnd()) return true;
                if (++frames % 30 == 0 && clickable()) click();
                return false;
            },
            std::move(typeAndEnter));
        mRoad.Add("the subtitle in the movie", [subtitle] {
            const std::vector<std::string> subtitles = Scene()->GetSubtitles();
            return !subtitles.empty() && subtitles[0] == subtitle;
        });
    }

    // Sign-in, the movie tab from the master window, two motions, a subtitle, music and a play to
    // the end; the picture.
    void MakeAMovie(const std::string& picture) {
        OpenTheMovieTab();
        AddMotion("挥挥手", 1);
        AddMotion("跳个舞", 2);
        // A subtitle on the first motion: typed into its slot's edit, sent with Enter.
        AddSubtitle("你好", [] {
            Type(U"你好");
            PressEnter();
        });
        // Music from the program's voice folder.
        mRoad.Add(
            "the music button", [] { return PreviewButtonClickable(MoviePreviewPanel::kMusicId); },
            [] { Click(Centre(*Preview().GetButton(MoviePreviewPanel::kMusicId))); });
        mRoad.Add("the music track", [this] {
            return !mDialogs.empty() && TabLogic()->GetController()->mMusicChannel &&
                   TabLogic()->GetController()->mMusicChannel->GetLength() > 0;
        });
        // Played to the end.
        mRoad.Add(
            "the play button", [] { return PreviewButtonClickable(MoviePreviewPanel::kPlayId); },
            [this] {
                Helper::GetEventDispatcher()->Register(EventType::Logic, &mEvents);
                Click(Centre(*Preview().GetButton(MoviePreviewPanel::kPlayId)));
            });
        mRoad.Add("the end of the play", [this] {
            return std::find(mEvents.stops.begin(), mEvents.stops.end(), 0) != mEvents.stops.end() &&
                   PreviewButtonReady(MoviePreviewPanel::kPlayId);
        });
        mRoad.Add(
            "the picture", [] { return true; }, [this, picture] { ExpectTheMovieOnScreen(picture); });
    }

    // The movie saved as a script; the studio closed (the member confirms); the script found as the
    // kept movie by the next movie tab, which loads it.
    void SaveAndLoadBack() {
        mRoad.Add(
            "the script saved", [] { return true; },
            [this] {
                std::string name = mHome + "movie01";
                bool saved = false;
                Helper::SendEvent(EventType::UserInterface, UEC::SaveScript, &name, &saved);
                EXPECT_TRUE(saved);
                EXPECT_TRUE(std::filesystem::exists(mHome + "movie01.tvs"));
                win::SendMessage(Helper::GetTavlinWnd()->GetSafeHwnd(), win::WM_SYSCOMMAND, win::SC_CLOSE, 0);
            });
        mRoad.Add(
            "the question before closing",
            [] {
                return ConfirmBox::IsShown() && Clickable(ConfirmBox::GetInstance()->GetDlgItem(ui::IDOK));
            },
            [] {
                Click(Centre(*ui::Wnd::FromHandlePermanent(ConfirmBox::GetInstance()->GetDlgItem(ui::IDOK))));
            });
        mRoad.Add(
            "the studio closed", [] { return Helper::GetTavlinWnd() == nullptr && Clickable(Component(3)); },
            [this] {
                std::string kept;
                UnsavedScriptKeeper::GetInstance()->GetPath(kept);
                std::filesystem::create_directories(std::filesystem::path(kept).parent_path());
                std::filesystem::copy_file(mHome + "movie01.tvs", kept,
                                           std::filesystem::copy_options::overwrite_existing);
                ClickComponent(3);
            });
        mRoad.Add("the kept movie on the movie tab", [] {
            return MovieTab() && SceneReady() && Sequence() == std::vector<std::string>{"A_wave", "A_dance"} &&
                   !Scene()->GetSubtitles().empty() && Scene()->GetSubtitles()[0] == "你好";
        });
    }

    // The export button, the export window's "save" and the file dialog; the result box.
    void ExportAnMpg() {
        mRoad.Add(
            "the export button", [] { return PreviewButtonClickable(MoviePreviewPanel::kExportId); },
            [] { Click(Centre(*Preview().GetButton(MoviePreviewPanel::kExportId))); });
        mRoad.Add(
            "the export window", [] { return ExportButtonClickable(ExportAnimationWnd::kSaveButtonId); },
            [] {
                ExportAnimationWnd* window = Find<ExportAnimationWnd>();
                Click(Centre(
                    *ui::Wnd::FromHandlePermanent(window->GetDlgItem(ExportAnimationWnd::kSaveButtonId))));
            });
        mRoad.Add(
            "the result box",
            [] {
                ExportBox* box = Find<ExportBox>();
                return box && box->IsWindowVisible();
            },
            [] { EXPECT_EQ(Find<ExportBox>()->mMessage.GetWindowText(), "生成成功"); });
    }

    // The export button, the export window's "upload", the form's title typed and its OK: the movie
    // is exported for the upload and sent.
    void UploadTheMovie(const std::string& round) {
        mRoad.Add(
            "the export button (" + round + ")",
            [] { return PreviewButtonClickable(MoviePreviewPanel::kExportId); },
            [] { Click(Centre(*Preview().GetButton(MoviePreviewPanel::kExportId))); });
        mRoad.Add(
            "the export window (" + round + ")",
            [] { return ExportButtonClickable(ExportAnimationWnd::kUploadButtonId); },
            [] {
                ExportAnimationWnd* window = Find<ExportAnimationWnd>();
                Click(Centre(
                    *ui::Wnd::FromHandlePermanent(window->GetDlgItem(ExportAnimationWnd::kUploadButtonId))));
            });
        mRoad.Add(
            "the upload form's title (" + round + ")",
            [] { return Clickable(FormItem(UploadMediaPanel::kTitleId)); },
            [] { Click(Centre(RectOf(FormItem(UploadMediaPanel::kTitleId)))); });
        // Nothing (a desktop figure acting) stands over the OK button when it is clicked.
        mRoad.Add(
            "the title's focus and a free OK button (" + round + ")",
            [] {
                const win::HWND ok = FormItem(ui::IDOK);
                return FormItem(UploadMediaPanel::kTitleId) == win::GetFocus() && ok &&
                       win::WindowFromPoint(Centre(RectOf(ok))) == ok;
            },
            [] {
                Type(U"海边");
                Click(Centre(RectOf(FormItem(ui::IDOK))));
            });
    }
    static bool ExportButtonClickable(int id) {
        ExportAnimationWnd* window = Find<ExportAnimationWnd>();
        return window && Clickable(window->GetDlgItem(id));
    }
    // A shown control of the export window's upload form.
    static win::HWND FormItem(int id) {
        ExportAnimationWnd* window = Find<ExportAnimationWnd>();
        if (!window) return nullptr;
        for (win::HWND form = win::GetWindow(window->GetSafeHwnd(), win::GW_CHILD); form;
             form = win::GetWindow(form, win::GW_HWNDNEXT)) {
            if (!win::IsWindowVisible(form) || !ui::Wnd::FromHandlePermanent(form)) continue;
            if (win::HWND item = ui::Wnd::FromHandlePermanent(form)->GetDlgItem(id); item && win::IsWindowVisible(item))
                return item;
        }
        return nullptr;
    }
    bool mOnX;
    uint16_t mLanguage = 0;
    std::unique_ptr<Xvfb> mXvfb;
    std::unique_ptr<web::Screen> mScreen;
    std::string mHome;
    std::unique_ptr<testservice::WebHost> mWeb;
    std::unique_ptr<testservice::PresenceServer> mPresence;
    std::vector<ui::FileDialogRequest> mDialogs;
    Road mRoad;
    MovieEvents mEvents;
};

const char* const kArgv[] = {"tavlin"};

TEST_F(MovieTabRoadTest, AMemberMakesAMovieOnTheMovieTab) {
    MakeAMovie("movie_tab.png");
    SaveAndLoadBack();
    ExportAnMpg();
    {
        RoadApplication app(mRoad, [this](Application& a) { SignInAsTheDemo(a, mPresence->Port()); });
        app.Start(1, kArgv);
    }
    ASSERT_TRUE(mRoad.Finished()) << mRoad.Stopped();
    // The music dialog opened in the program's voice folder; the save dialog asked for an MPG.
    ASSERT_EQ(mDialogs.size(), 2u);
    EXPECT_EQ(mDialogs[0].initialFolder, mHome + "res/voice");
    EXPECT_FALSE(mDialogs[1].open);
    EXPECT_EQ(mDialogs[1].defaultExt, "mpg");
    if (!HasFfprobe()) GTEST_SKIP() << "ffprobe is not installed";
    const ProbedMedia media = ProbeMedia(mHome + "movie.mpg");
    ASSERT_TRUE(media.opened);
    const ProbedStream video = media.Stream("video");
    const ProbedStream sound = media.Stream("audio");
    ASSERT_GT(video.frames, 0);
    ASSERT_GT(sound.frames, 0);
    EXPECT_NEAR(video.frames / video.end, 25.0, 0.5);
    // Within a picture frame and a sound codec frame.
    EXPECT_NEAR(video.end, sound.end, 1.0 / 25 + 1152.0 / sound.sampleRate);
}

// The site fails the movie's upload: the member is told in a message box, the saved movie stays, and
// the same movie is uploaded again once the site works, which the box of the uploaded movie tells.
TEST_F(MovieTabRoadTest, AFailedUploadIsReportedAndTheMovieIsKept) {
    constexpr const char* kUploadPath = "/client/media/save_new";
    mWeb->SetFailure(kUploadPath, {testservice::Failure::NotFound, "", 0});
    ui::SetHeadlessModalLoops(true);  // the program's message box waits for the member
    BoxWatcher report("上传失败, 请重试", "upload_failed");
    OpenTheMovieTab();
    AddMotion("挥挥手", 1);
    ExportAnMpg();
    mRoad.Add(
        "the result box's close button (its OK would start a new movie)",
        [] {
            return Find<ExportBox>() && Find<ExportBox>()->IsWindowVisible() &&
                   Clickable(Find<ExportBox>()->GetDlgItem(ui::IDCANCEL));
        },
        [&report] {
            Click(Centre(*ui::Wnd::FromHandlePermanent(Find<ExportBox>()->GetDlgItem(ui::IDCANCEL))));
            report.Start();
        });
    UploadTheMovie("failing");
    mRoad.Add("the report of the failed upload", [&report] { return report.Answered(); });
    mRoad.Add(
        "the movie kept", [] { return MovieTab() && SceneReady(); },
        [this] {
            EXPECT_EQ(Sequence(), std::vector<std::string>{"A_wave"});
            EXPECT_GT(std::filesystem::file_size(mHome + "movie.mpg"), 0u);
            mWeb->ClearFailure(kUploadPath);  // the demo's site answers with a media id again
        });
    UploadTheMovie("again");
    mRoad.Add("the uploaded movie's box", [] { return Find<ExportBox>() && Find<ExportBox>()->IsWindowVisible(); },
              [] { EXPECT_EQ(Find<ExportBox>()->mMessage.GetWindowText(), "成功上传动画"); });
    {
        RoadApplication app(mRoad, [this](Application& a) { SignInAsTheDemo(a, mPresence->Port()); });
        app.Start(1, kArgv);
    }
    ASSERT_TRUE(mRoad.Finished()) << mRoad.Stopped();
    EXPECT_FALSE(report.Missed()) << "the click on the report's OK missed it";
    EXPECT_EQ(report.Caption(), "塔维林");
    EXPECT_TRUE(report.Differs().empty()) << report.Differs();
    // Both uploads carried the whole movie: its two videos, its script and its picture.
    std::vector<testservice::RecordedUpload> uploads = mWeb->GetUploads();
    std::erase_if(uploads, [](const testservice::RecordedUpload& upload) { return upload.path != kUploadPath; });
    ASSERT_EQ(uploads.size(), 2u);
    for (const testservice::RecordedUpload& upload : uploads) {
        std::map<std::string, std::string> parts;
        for (const testservice::UploadedPart& part : upload.parts) parts[part.name] = part.content;
        EXPECT_EQ(parts["media[title]"], "海边");
        for (const char* file : {"flv", "gp3", "tvs", "jpg"}) EXPECT_FALSE(parts[file].empty()) << file;
    }
}

class MovieTabOnXvfbTest : public MovieTabRoadTest {
protected:
    MovieTabOnXvfbTest() : MovieTabRoadTest(true) {}
};

TEST_F(MovieTabOnXvfbTest, TheSameRoadUpToTheTwoMarksInX11Windows) {
    MakeAMovie("movie_tab_x11.png");
    {
        RoadApplication app(mRoad, [this](Application& a) { SignInAsTheDemo(a, mPresence->Port()); });
        app.Start(1, kArgv);
    }
    EXPECT_TRUE(mRoad.Finished()) << mRoad.Stopped();
}

// The member opens the outfits tab, then the movie tab: the movie tab's first picture on the X
// server shows nothing of the outfits tab's page bar where that bar stood.
TEST_F(MovieTabOnXvfbTest, TheMovieTabsFirstPictureKeepsNothingOfTheTabBefore) {
    win::RECT bar{};
    std::vector<uint32_t> before;
    int frames = 0, shown = 0;
    mRoad.Add(
        "the master window and the own figure",
        [] {
            RoleSprite* figure = DesktopLogic::Instance() ? DesktopLogic::Instance()->GetDefaultRoleSprite() : nullptr;
            return Master() && Master()->IsWindowVisible() && figure && !figure->IsLoading() &&
                   Clickable(Component(6));
        },
        [] { ClickComponent(6); });
    mRoad.Add(
        "the outfits tab drawn",
        [&] {
            TavlinWnd* studio = Helper::GetTavlinWnd();
            auto* cast = studio ? dynamic_cast<CastPanel*>(studio->GetActivePanel()) : nullptr;
            return cast && cast->GetMaterialPanel().GetPageButtonPanel().IsWindowVisible() && ++frames > 60;
        },
        [&] {
            auto* cast = dynamic_cast<CastPanel*>(Helper::GetTavlinWnd()->GetActivePanel());
            bar = cast->GetMaterialPanel().GetPageButtonPanel().GetWindowRect();
            before = Grab();
            WritePicture("outfits_tab_x11.png");
            // The master window over the studio, as the member brings it forward.
            win::SetWindowPos(Master()->GetSafeHwnd(), win::HWND_TOP, 0, 0, 0, 0,
                              win::SWP_NOMOVE | win::SWP_NOSIZE);
        });
    mRoad.Add(
        "the movie button", [] { return Clickable(Component(3)); }, [] { ClickComponent(3); });
    mRoad.Add(
        "the movie tab's first picture",
        [&] {
            // The frame after the one that made the tab: its paints are through.
            if (!MovieTab()) return false;
            return ++shown == 2;
        },
        [&] {
            WritePicture("movie_tab_first_x11.png");
            const std::vector<uint32_t> after = Grab();
            std::map<uint32_t, int> colours;
            for (int32_t y = bar.top; y < bar.bottom; ++y)
                for (int32_t x = bar.left; x < bar.right; ++x) ++colours[before[static_cast<size_t>(y * kScreen.cx + x)]];
            const uint32_t ground = std::max_element(colours.begin(), colours.end(), [](const auto& a, const auto& b) {
                                        return a.second < b.second;
                                    })->first;
            int ink = 0, kept = 0;
            const win::HWND studio = Helper::GetTavlinWndHandle();
            for (int32_t y = bar.top; y < bar.bottom; ++y) {
                for (int32_t x = bar.left; x < bar.right; ++x) {
                    const size_t at = static_cast<size_t>(y * kScreen.cx + x);
                    // Desktop figures standing over the studio show in both pictures.
                    if (before[at] == ground || win::GetAncestorRoot(win::WindowFromPoint({x, y})) != studio) continue;
                    ++ink;
                    kept += after[at] == before[at];
                }
            }
            EXPECT_GT(ink, 100) << "the page bar's buttons and text";
            EXPECT_LT(kept, ink / 10) << kept << " of " << ink << " pixels of the page bar still show";
        });
    {
        RoadApplication app(mRoad, [this](Application& a) { SignInAsTheDemo(a, mPresence->Port()); });
        app.Start(1, kArgv);
    }
    EXPECT_TRUE(mRoad.Finished()) << mRoad.Stopped();
}

// A typing tool types a Chinese subtitle into the first slot, as a person's keyboard or an input
// method would, and presses Enter: the movie has the subtitle and the slot shows it.
TEST_F(MovieTabOnXvfbTest, ChineseTypedByATypingToolBecomesTheSubtitle) {
    if (::access("/usr/bin/xdotool", X_OK) != 0) GTEST_SKIP() << "xdotool is not installed";
    const std::string subtitle = "你好，世界";
    pid_t typist = -1;
    OpenTheMovieTab();
    AddMotion("挥挥手", 1);
    // Enter once the tool has typed the whole text.
    AddSubtitle(subtitle, [&] {
        const std::string xdotool = "DISPLAY=" + mXvfb->Name() + " LC_ALL=C.UTF-8 /usr/bin/xdotool";
        typist = sys::StartProcess(
            {"/bin/sh", "-c", xdotool + " type --delay 1000 \"$0\" && " + xdotool + " key Return", subtitle});
        EXPECT_GT(typist, 0);
    });
    mRoad.Add(
        "the subtitle in its slot", [&] { return Slot(0)->GetSubtitleEdit()->Window().GetWindowText() == subtitle; },
        [this] { WritePicture("movie_tab_typed_subtitle_x11.png"); });
    {
        RoadApplication app(mRoad, [this](Application& a) { SignInAsTheDemo(a, mPresence->Port()); });
        app.Start(1, kArgv);
    }
    if (typist > 0) {
        EXPECT_EQ(sys::WaitProcess(typist, 60000), 0);
    }
    EXPECT_TRUE(mRoad.Finished()) << mRoad.Stopped();
}

// The desktop chooser (a stand-in for zenity that prints the path as zenity does) gives a music file
// with a Chinese name: the movie's music track is that file.
TEST_F(MovieTabOnXvfbTest, AMusicFileWithAChineseNameFromTheChooserBecomesTheMusicTrack) {
    const std::string music = mHome + "res/voice/海边的歌 (一).wav";
    std::filesystem::copy_file(mHome + "res/voice/sine.wav", music);
    ScopedEnv chooserFirst("PATH", ChooserStandInPath(mHome, music));
    ui::SetFileDialogAnswerer(nullptr);
    OpenTheMovieTab();
    AddMotion("挥挥手", 1);
    mRoad.Add(
        "the music button", [] { return PreviewButtonClickable(MoviePreviewPanel::kMusicId); },
        [] { Click(Centre(*Preview().GetButton(MoviePreviewPanel::kMusicId))); });
    mRoad.Add("the music track", [] {
        return TabLogic()->GetController()->mMusicChannel &&
               TabLogic()->GetController()->mMusicChannel->GetLength() > 0;
    });
    std::string loaded;
    mRoad.Add(
        "its file", [] { return true; },
        [&] { loaded = TabLogic()->GetController()->mMusicChannel->GetPlayFilePath(); });
    {
        RoadApplication app(mRoad, [this](Application& a) { SignInAsTheDemo(a, mPresence->Port()); });
        app.Start(1, kArgv);
    }
    ASSERT_TRUE(mRoad.Finished()) << mRoad.Stopped();
    EXPECT_EQ(loaded, music);
}

// Whether, seen on its own connection, a top-level window of the chooser (class "Zenity") is made
// transient for the given window, which the window manager then keeps it above.
class ChooserOwnerWatch {
public:
    ChooserOwnerWatch(const std::string& display, ::Window owner)
        : mThread([this, display, owner] { Watch(display, owner); }) {}
    ~ChooserOwnerWatch() {
        mStop = true;
        mThread.join();
    }
    bool Seen() const { return mSeen; }

private:
    void Watch(const std::string& name, ::Window owner) {
        ::Display* display = XOpenDisplay(name.c_str());
        if (!display) return;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(3);
        while (!mStop && !mSeen && std::chrono::steady_clock::now() < deadline) {
            mSeen = HasZenityOwnedBy(display, DefaultRootWindow(display), owner, 0);
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        XCloseDisplay(display);
    }
    // The managed windows are the root's children or their children (the manager's frames).
    static bool HasZenityOwnedBy(::Display* display, ::Window parent, ::Window owner, int depth) {
        ::Window root = 0, up = 0, *children = nullptr;
        unsigned int count = 0;
        if (!XQueryTree(display, parent, &root, &up, &children, &count)) return false;
        bool found = false;
        for (unsigned int i = 0; i < count && !found; ++i) {
            XClassHint hint{};
            if (XGetClassHint(display, children[i], &hint)) {
                const bool zenity = hint.res_class && std::string(hint.res_class) == "Zenity";
                XFree(hint.res_name);
                XFree(hint.res_class);
                ::Window transient = 0;
                found = zenity && XGetTransientForHint(display, children[i], &transient) && transient == owner;
            } else if (depth == 0) {
                found = HasZenityOwnedBy(display, children[i], owner, 1);
            }
        }
        if (children) XFree(children);
        return found;
    }

    std::atomic<bool> mStop{false};
    std::atomic<bool> mSeen{false};
    std::thread mThread;
};

// The desktop's own chooser that install-deps installs (zenity), on an X server with a window manager,
// the program run in a locale: the member types the music's path into it, then where the movie goes.
class DesktopChooserTest : public MovieTabRoadTest, public ::testing::WithParamInterface<const char*> {
protected:
    DesktopChooserTest() : MovieTabRoadTest(true) {}

    void SetUp() override {
        for (const char* tool : {"/usr/bin/zenity", "/usr/bin/xdotool", "/usr/bin/openbox"})
            if (::access(tool, X_OK) != 0) GTEST_SKIP() << tool << " is not installed";
        mLocaleBefore = std::setlocale(LC_ALL, nullptr);
        if (!std::setlocale(LC_ALL, GetParam())) GTEST_SKIP() << GetParam() << " is not installed (scripts/install-deps)";
        mLocale.emplace("LC_ALL", GetParam());
        MovieTabRoadTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        ui::SetFileDialogAnswerer(nullptr);
        ui::SetStringLanguage(ui::LanguageFromLocale());
        // Started from the program's folder: the save chooser opens in the working folder.
        mFolderBefore = std::filesystem::current_path();
        std::filesystem::current_path(mHome);
        mManager = sys::StartProcess({"/usr/bin/openbox"}, {"DISPLAY=" + mXvfb->Name(), "GSETTINGS_BACKEND=memory"});
        ASSERT_GT(mManager, 0);
    }
    void TearDown() override {
        for (const pid_t typist : mTypists) sys::WaitProcess(typist, 60000);
        if (mManager > 0) {
            ::kill(mManager, SIGTERM);
            sys::WaitProcess(mManager, 60000);
        }
        if (!mFolderBefore.empty()) std::filesystem::current_path(mFolderBefore);
        MovieTabRoadTest::TearDown();
        mLocale.reset();
        if (!mLocaleBefore.empty()) std::setlocale(LC_ALL, mLocaleBefore.c_str());
    }

    // A person at the chooser once it shows: the keys, then the text typed into it, then Enter (the
    // typing tool takes the rest of its line as the text).
    void AtTheChooser(const std::string& keys, const std::string& text) {
        const std::string xdotool = "DISPLAY=" + mXvfb->Name() + " LC_ALL=C.UTF-8 /usr/bin/xdotool";
        // The typing tool binds a spare key to each Chinese character for half its delay: a second
        // lets the chooser read the binding.
        const bool ascii = std::all_of(text.begin(), text.end(), [](char c) { return (c & 0x80) == 0; });
        const std::string delay = ascii ? "50" : "1000";
        const std::string script = xdotool + " search --sync --onlyvisible --class zenity windowactivate --sync sleep 1 " +
                                   keys + " type --delay " + delay + " \"$0\" && sleep 0.5 && " + xdotool + " key Return";
        mTypists.push_back(sys::StartProcess({"/bin/sh", "-c", script, text}));
        EXPECT_GT(mTypists.back(), 0);
    }

    std::string mLocaleBefore;
    std::filesystem::path mFolderBefore;
    std::optional<ScopedEnv> mLocale;
    ScopedEnv mQuietSettings{"GSETTINGS_BACKEND", "memory"};
    ScopedEnv mNoLanguageList{"LANGUAGE", nullptr};
    ScopedEnv mNoDisplay{"DISPLAY", nullptr};  // the chooser opens on the program's display
    pid_t mManager = -1;
    std::vector<pid_t> mTypists;
};

TEST_P(DesktopChooserTest, TheMemberChoosesMusicAndWhereTheMovieGoes) {
    // A music file of its own in the program's voice folder.
    const std::string music = mHome + "res/voice/sea.wav";
    std::filesystem::copy_file(mHome + "res/voice/sine.wav", music);
    // The save chooser opens in the working folder, where the member names the movie.
    const std::string movie = mHome + "电影";
    OpenTheMovieTab();
    AddMotion("挥挥手", 1);
    std::optional<ChooserOwnerWatch> chooserOwner;
    ::Window studio = 0;
    mRoad.Add(
        "the music button", [] { return PreviewButtonClickable(MoviePreviewPanel::kMusicId); },
        [&] {
            const win::HWND button = Preview().GetButton(MoviePreviewPanel::kMusicId)->GetSafeHwnd();
            studio = win::GetDisplayBackend().NativeWindow(win::GetAncestorRoot(button));
            chooserOwner.emplace(mXvfb->Name(), studio);
            AtTheChooser("key ctrl+l sleep 0.5", music);
            Click(Centre(*Preview().GetButton(MoviePreviewPanel::kMusicId)));
        });
    mRoad.Add("the music track", [] {
        return TabLogic()->GetController()->mMusicChannel && TabLogic()->GetController()->mMusicChannel->GetLength() > 0;
    });
    mRoad.Add(
        "the export button", [] { return PreviewButtonClickable(MoviePreviewPanel::kExportId); },
        [] { Click(Centre(*Preview().GetButton(MoviePreviewPanel::kExportId))); });
    mRoad.Add(
        "the export window", [] { return ExportButtonClickable(ExportAnimationWnd::kSaveButtonId); },
        [&] {
            AtTheChooser("", "电影");
            ExportAnimationWnd* window = Find<ExportAnimationWnd>();
            Click(Centre(*ui::Wnd::FromHandlePermanent(window->GetDlgItem(ExportAnimationWnd::kSaveButtonId))));
        });
    mRoad.Add("the result box", [] {
        ExportBox* box = Find<ExportBox>();
        return box && box->IsWindowVisible();
    });
    {
        RoadApplication app(mRoad, [this](Application& a) { SignInAsTheDemo(a, mPresence->Port()); });
        app.Start(1, kArgv);
    }
    ASSERT_TRUE(mRoad.Finished()) << mRoad.Stopped();
    // The chooser stood above the studio, which keeps the desktop figures below itself.
    ASSERT_TRUE(chooserOwner);
    EXPECT_NE(studio, 0u);
    EXPECT_TRUE(chooserOwner->Seen()) << "no chooser window made transient for the studio";
    // The movie went where the member said, with the extension of its kind.
    EXPECT_GT(std::filesystem::file_size(movie + ".mpg"), 0u);
    for (const pid_t typist : mTypists) EXPECT_EQ(sys::WaitProcess(typist, 60000), 0);
    mTypists.clear();
}

INSTANTIATE_TEST_SUITE_P(Locales, DesktopChooserTest, ::testing::Values("zh_CN.UTF-8", "C.UTF-8"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             return std::string(info.param).starts_with("zh") ? "Chinese" : "Plain";
                         });

}  // namespace
}  // namespace tavlin::test
