/*
 * Runs the studio's movie tab and expression tab as windows under a host and checks their layout,
 * their buttons' looks and the events they exchange with the program. The fixture stands in for
 * the rest of the program: its mOnEvent handler answers the panels' questions from fields a test
 * sets and notes the music paths and subtitles they send, while Send delivers logic events to
 * them. A field such as answerManager has to be set before the panel is made, because the question
 * comes during creation. Two derived fixtures add a subtitle row or an expression tab, and
 * TearDown destroys the panels before the base fixture takes its hooks away.
 */
#include "library/client/studio/movie/MoviePanels.h"

#include <unistd.h>

#include <algorithm>
#include <map>

#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "library/client/export/MovieControlInfo.h"
#include "library/client/net/NetworkEvent.h"
#include "library/client/studio/logic/ItemDragManager.h"
#include "library/client/studio/movie/ExpressionPanels.h"
#include "library/client/studio/movie/SubtitleEdit.h"
#include "library/client/studio/movie/TrackPanel.h"
#include "library/client/studio/window/ItemEditWnd.h"
#include "library/client/ui/WndMethod.h"
#include "library/common/LEC.h"
#include "library/common/LayoutKeys.h"
#include "library/common/TrackUiData.h"
#include "library/common/UEC.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/DialogTemplate.h"
#include "platform/ui/FileDialog.h"
#include "platform/ui/RuntimeClass.h"
#include "platform/win/Constants.h"
#include "tests/library/client/studio/movie/MovieTestSupport.h"

namespace tavlin {
namespace {

// A button's look: shown, enabled.
struct State {
    bool shown;
    bool enabled;
    // Lets EXPECT_EQ compare whole vectors of looks at once.
    bool operator==(const State&) const = default;
};
// kShownOff is a button that stays in view but takes no clicks; kOff is hidden as well as
// disabled.
constexpr State kOn{true, true}, kOff{false, false}, kShownOff{true, false};

// The studio's main panel area at (100, 100) on the screen, the panels made through the studio's
// panel factory, the studio logic's drag manager, and the movie controller's answers a test sets.
class MoviePanelsTest : public test::MovieFixture {
protected:
    void SetUp() override {
        MovieFixture::SetUp();
        // The senders pass pointers to their own variables, so an answer is written through the
        // payload before the event returns. The pointers are checked first, since a payload may
        // not hold the type asked for.
        mOnEvent = [this](Event* event) {
            if (event->GetType() != EventType::UserInterface) return;
            const UserData& p1 = event->GetUserData();
            switch (event->GetCode()) {
                case UEC::GetItemDragManager:
                    // With answerManager off the sender's pointer is left as it was, which is how
                    // a test plays a studio without a drag manager.
                    if (auto** reply = PointerParam<ItemDragManager*>(p1); reply && answerManager) *reply = &mManager;
                    break;
                case UEC::CanSaveAnimation:
                case UEC::CanSaveExpression:
                    // Both tabs ask in the same form: the reason's string id goes back through the
                    // first payload and the permission through the third. canSave starts as false,
                    // so a test that sets only refusalId gets a refusal.
                    if (auto* refusal = PointerParam<uint32_t>(p1)) *refusal = refusalId;
                    if (auto* allowed = PointerParam<bool>(event->GetPayload3())) *allowed = canSave;
                    break;
                case UEC::SelectMusic:
                    if (auto* path = PointerParam<std::string>(p1)) music.push_back(*path);
                    break;
                case UEC::ItemEditCtrlSubtitleChanged:
                    if (auto* subtitle = PointerParam<std::pair<int32_t, std::string>>(p1)) subtitles.push_back(*subtitle);
                    break;
                default: break;
            }
        };
    }
    void TearDown() override {
        // The music test installs an answerer that refers to its local variables. Those are gone
        // by now, so it is removed before anything else happens.
        ui::SetFileDialogAnswerer({});
        // The panels are children of mHost and use the movie windows' registration, so they go
        // before the base TearDown undoes both.
        mMovie.reset();
        mExpression.reset();
        mRow.reset();
        MovieFixture::TearDown();
    }
    template <class Panel>
    std::unique_ptr<Panel> Make(const char* name) {
        // Makes the panel by its class name through the runtime class registry, so a test fails
        // here if the name is not registered or belongs to another type.
        std::unique_ptr<ui::Wnd> object = ui::CreateObject(name);
        auto* panel = dynamic_cast<Panel*>(object.get());
        if (!panel) return nullptr;
        // Ownership passes to the typed pointer only after the cast has succeeded; with a wrong
        // type, object still owns the window and deletes it on return.
        object.release();
        std::unique_ptr<Panel> made(panel);
        // On failure made deletes the panel and the caller gets null, which is why the tests
        // assert the result before using it.
        if (!made->Create(gLayout.TAVLIN_MAIN_PANEL_RECT, &mHost, 0xFFFF, 0, win::WS_CHILD | win::WS_VISIBLE)) return nullptr;
        test::PumpMessages();
        return made;
    }
    void OpenMovie() {
        mMovie = Make<MovieMakerPanel>("MovieMakerPanel");
        ASSERT_NE(mMovie, nullptr);
    }
    MoviePreviewPanel& Preview() { return mMovie->GetPreviewPanel(); }
    CursorButton& MovieButton(win::UINT id) { return *Preview().GetButton(id); }
    void ClickButton(const ui::Wnd& button) {
        // The rectangle is in screen coordinates, as Click expects, and the middle keeps the click
        // clear of the edges.
        const win::RECT r = button.GetWindowRect();
        Click({(r.left + r.right) / 2, (r.top + r.bottom) / 2});
    }
    // Runs the loop's ticks for the time.
    void Wait(uint32_t milliseconds) {
        // Time passes in whole ticks of 50 ms, so the wait is rounded up: 550 gives 11 ticks, and
        // 520 would give 11 too.
        for (uint32_t waited = 0; waited < milliseconds; waited += 50) mApp.Tick(50);
    }
    static State StateOf(const ui::Wnd& window) {
        return {win::IsWindowVisible(window.GetSafeHwnd()), win::IsWindowEnabled(window.GetSafeHwnd())};
    }
    // Relies on the button ids being consecutive. The looks come in id order, play first and
    // stop-record last, and the expected lists in the tests have to keep that order.
    std::vector<State> MovieLook() {
        std::vector<State> look;
        for (win::UINT id = MoviePreviewPanel::kPlayId; id <= MoviePreviewPanel::kStopRecordId; ++id) {
            look.push_back(StateOf(MovieButton(id)));
        }
        return look;
    }

    ItemDragManager mManager{nullptr};
    bool answerManager = true;
    uint32_t refusalId = 0;
    bool canSave = false;
    std::vector<std::string> music;
    // The number is the slot the subtitle belongs to; the tests use slot 1 and expect 1 here.
    std::vector<std::pair<int32_t, std::string>> subtitles;
    std::unique_ptr<MovieMakerPanel> mMovie;
    std::unique_ptr<ExpressionPanel> mExpression;
    std::unique_ptr<ItemEditWnd> mRow;
};

TEST_F(MoviePanelsTest, TheMovieTabsPanelsLieWhereTheLayoutPutsThem) {
    OpenMovie();
    // The three upper panels share the width without gaps, 129 + 370 + 262 = 761, and the compose
    // panel takes the 137 pixels below them, 387 to 524. Within it the item row has 77 pixels and
    // the track panel the remaining 60.
    EXPECT_EQ(PlaceOf(mMovie->GetBarPanel()), (win::RECT{0, 0, 129, 387}));
    EXPECT_EQ(PlaceOf(mMovie->GetMaterialPanel()), (win::RECT{129, 0, 499, 387}));
    EXPECT_EQ(PlaceOf(Preview()), (win::RECT{499, 0, 761, 387}));
    MovieComposePanel& compose = mMovie->GetComposePanel();
    EXPECT_EQ(PlaceOf(compose), (win::RECT{0, 387, 761, 524}));
    EXPECT_EQ(compose.GetItemDragManager(), &mManager);
    ASSERT_NE(compose.GetItemEditWnd().GetSafeHwnd(), nullptr);
    EXPECT_EQ(PlaceOf(compose.GetItemEditWnd()), (win::RECT{0, 0, 761, 77}));
    ASSERT_NE(compose.GetTrackPanel(), nullptr);
    EXPECT_EQ(PlaceOf(*compose.GetTrackPanel()), (win::RECT{0, 77, 761, 137}));
    EXPECT_EQ(PlaceOf(MovieButton(MoviePreviewPanel::kExportId)), (win::RECT{164, 203, 254, 233}));
    EXPECT_EQ(PlaceOf(MovieButton(MoviePreviewPanel::kStopRecordId)), (win::RECT{166, 317, 256, 347}));
    EXPECT_EQ(MovieLook(), (std::vector<State>{kOn, kOff, kOn, kOn, kOn, kOn, kOff})) << "idle";
}

TEST_F(MoviePanelsTest, WithoutADragManagerTheTimelineStandsAlone) {
    // Must come before OpenMovie: the compose panel asks for the manager while it is made, and
    // without an answer its item row gets no window.
    answerManager = false;
    OpenMovie();
    MovieComposePanel& compose = mMovie->GetComposePanel();
    EXPECT_EQ(compose.GetItemEditWnd().GetSafeHwnd(), nullptr);
    EXPECT_NE(compose.GetTrackPanel(), nullptr);
    // A null of the same pointer type as &mManager, which a bare nullptr would not be.
    ItemDragManager* none = nullptr;
    Send(EventType::Logic, LEC::UpdateItemDragManager, &mManager);
    EXPECT_EQ(compose.GetItemDragManager(), &mManager);
    Send(EventType::Logic, LEC::UpdateItemDragManager, none);
    EXPECT_EQ(compose.GetItemDragManager(), nullptr) << "stored, and logged";
}

TEST_F(MoviePanelsTest, AfterAClickTheButtonsRestForHalfASecond) {
    OpenMovie();
    ClickButton(MovieButton(MoviePreviewPanel::kPlayId));
    // The pause belongs to the panel and not to one button: this second click on play and the next
    // one on clear both fall into it and send nothing.
    ClickButton(MovieButton(MoviePreviewPanel::kPlayId));
    ClickButton(MovieButton(MoviePreviewPanel::kClearId));
    EXPECT_EQ(Count(EventType::UserInterface, UEC::PlayAnimation), 1);
    EXPECT_EQ(Count(EventType::UserInterface, UEC::ClearAnimaiton), 0);
    EXPECT_TRUE(Preview().IsPausingClicks());
    // A tick more than half a second, so the check does not sit on the boundary.
    Wait(550);
    EXPECT_FALSE(Preview().IsPausingClicks());
    // Play can be clicked again because its look follows LEC::StartPlaying, which this test never
    // sends.
    ClickButton(MovieButton(MoviePreviewPanel::kPlayId));
    EXPECT_EQ(Count(EventType::UserInterface, UEC::PlayAnimation), 2);
}

TEST_F(MoviePanelsTest, TheLooksFollowTheMoviesOwnStartsAndStops) {
    OpenMovie();
    struct Step {
        int32_t code;
        PlayStatus::Enum status;
        std::vector<State> look;
    };
    const std::vector<State> idle{kOn, kOff, kOn, kOn, kOn, kOn, kOff};
    const std::vector<State> playing{kOff, kOn, kShownOff, kShownOff, kShownOff, kShownOff, kOff};
    const std::vector<State> recording{kShownOff, kOff, kShownOff, kShownOff, kShownOff, kOff, kOn};
    // The steps run on one panel and each look builds on the one before. A preview's start leaves
    // the idle look and a material preview's stop leaves the playing look; only the same events
    // with PlayStatus::Normal change them.
    const Step steps[] = {
        {LEC::StartPlaying, PlayStatus::Preview, idle},   {LEC::StartPlaying, PlayStatus::Normal, playing},
        {LEC::StopPlaying, PlayStatus::MaterialPreview, playing}, {LEC::StopPlaying, PlayStatus::Normal, idle},
        {LEC::StartRecording, PlayStatus::Normal, recording},     {LEC::StopRecording, PlayStatus::Normal, idle},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(std::to_string(step.code) + " " + std::to_string(step.status));
        int32_t index = 0;
        // The status goes in as the last argument, after an empty stop status; the index is only
        // there because the event carries a pointer.
        Send(EventType::Logic, step.code, &index, {}, step.status);
        EXPECT_EQ(MovieLook(), step.look);
    }
}

TEST_F(MoviePanelsTest, ARefusedExportShowsTheControllersReasonAndOpensNothing) {
    OpenMovie();
    // canSave stays false, so the controller refuses and gives this string id as its reason. The
    // panel has to load the text itself and show it in the prompt box, which the fixture writes
    // down.
    refusalId = 138;
    ClickButton(MovieButton(MoviePreviewPanel::kExportId));
    EXPECT_EQ(Count(EventType::UserInterface, UEC::StopAnimation), 1) << "stopped first";
    EXPECT_EQ(prompts, std::vector<std::string>{Helper::LoadResourceString(138)});
    // The time has to be worked out from the text shown, so a longer reason would stay longer.
    EXPECT_EQ(promptTimes, std::vector<uint32_t>{Helper::NoteMilliseconds(prompts[0])}) << "long enough to read";
    EXPECT_EQ(Count(EventType::UserInterface, UEC::OpenExportAnimationWnd), 0);
}

TEST_F(MoviePanelsTest, TheMusicDialogOpensInTheMusicFolderAndLeavesTheWorkingFolder) {
    OpenMovie();
    const std::string song = mHome + "res/voice/song.mp3";
    std::filesystem::create_directories(mHome + "res/voice");
    // The temporary stream closes at the end of the statement, so the file is complete before the
    // dialog is asked for.
    std::ofstream(song) << "ID3";
    // File dialogs can change the process's working folder; it is read before and after to show
    // that choosing a song leaves it alone.
    char before[4096];
    ASSERT_NE(::getcwd(before, sizeof before), nullptr);
    std::vector<ui::FileDialogRequest> asked;
    std::optional<std::string> answer = song;
    // The answerer takes the dialog's place and returns a path, or nothing for a cancel. It refers
    // to answer, so changing that variable later changes the next reply.
    ui::SetFileDialogAnswerer([&](const ui::FileDialogRequest& request) {
        asked.push_back(request);
        return answer;
    });
    ClickButton(MovieButton(MoviePreviewPanel::kMusicId));
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].initialFolder, mHome + "res/voice");
    EXPECT_TRUE(asked[0].open);
    ASSERT_EQ(asked[0].filters.size(), 4u);
    // The first filter takes all three sound types together, so it is the one in force when the
    // dialog opens.
    EXPECT_EQ(asked[0].filters[0].patterns, (std::vector<std::string>{"*.mp3", "*.wma", "*.wav"}));
    EXPECT_EQ(music, std::vector<std::string>{song});
    char after[4096];
    ASSERT_NE(::getcwd(after, sizeof after), nullptr);
    EXPECT_STREQ(after, before);
    // Cancelled: nothing is sent.
    Wait(550);
    // An empty answer stands for Cancel. The wait just before is needed because the panel still
    // rests from the first click, and the second would be swallowed.
    answer.reset();
    ClickButton(MovieButton(MoviePreviewPanel::kMusicId));
    // The second request shows that the dialog did open again, so the unchanged music count comes
    // from the cancel and not from a lost click.
    EXPECT_EQ(asked.size(), 2u);
    EXPECT_EQ(music.size(), 1u);
}

TEST_F(MoviePanelsTest, TheInformationWindowShowsTheThreeTrackLengths) {
    OpenMovie();
    std::vector<int> motions{61000};
    // The fields are the values, the length, the start and end of the changed range, and the
    // offset, with times in milliseconds; 61000 reads as 01:01.
    TrackUiData<int> animation{&motions, 61000, 0, 0, 0};
    Send(EventType::Logic, LEC::UpdateAnimationTrack, &animation);
    std::vector<unsigned char> bytes{0, 0};
    TrackUiData<unsigned char> musicTrack{&bytes, 5000, 0, 5000, 0};
    Send(EventType::Logic, LEC::UpdateMusicTrack, &musicTrack);
    TrackUiData<unsigned char> voice{&bytes, 12000, 0, 12000, 0};
    Send(EventType::Logic, LEC::UpdateVoiceTrack, &voice);
    MovieInfoWnd& info = Preview().GetInfoWnd();
    // The information labels carry words around the time, so the text is searched; the track
    // panel's own label below is the bare time and is compared whole.
    EXPECT_NE(info.GetAnimationLabel().GetWindowText().find("01:01"), std::string::npos)
        << info.GetAnimationLabel().GetWindowText();
    EXPECT_NE(info.GetMusicLabel().GetWindowText().find("00:05"), std::string::npos);
    EXPECT_NE(info.GetRecordLabel().GetWindowText().find("00:12"), std::string::npos);
    EXPECT_EQ(mMovie->GetComposePanel().GetTrackPanel()->GetAnimationLabel().GetWindowText(), "01:01");
}

// ---- as a member sees them ----

// The pixels inside a window's rectangle on the host that stand out from its most common colour.
int32_t InkIn(const std::vector<uint32_t>& pixels, int32_t width, const win::RECT& r) {
    std::map<uint32_t, int32_t> counts;
    for (int32_t y = r.top; y < r.bottom; ++y)
        for (int32_t x = r.left; x < r.right; ++x) ++counts[pixels[static_cast<size_t>(y * width + x)] & 0xFFFFFF];
    // An empty rectangle has no commonest colour, and the search below would return the end of the
    // map.
    if (counts.empty()) return 0;
    const uint32_t face =
        std::max_element(counts.begin(), counts.end(), [](auto& a, auto& b) { return a.second < b.second; })->first;
    int32_t ink = 0;
    for (int32_t y = r.top; y < r.bottom; ++y)
        for (int32_t x = r.left; x < r.right; ++x) {
            const uint32_t p = pixels[static_cast<size_t>(y * width + x)];
            int32_t most = 0;
            for (int shift : {0, 8, 16}) {
                // Channels are widened to signed numbers before subtracting, since a pixel may be
                // darker or lighter than the face. The largest of the three differences decides.
                most = std::max(most, std::abs(static_cast<int32_t>((p >> shift) & 0xFF) - static_cast<int32_t>((face >> shift) & 0xFF)));
            }
            ink += most > 96;
        }
    return ink;
}

// Both tabs in the sample skin, written as PNGs (TAVLIN_PICTURE_DIR): every button of the previews
// shows its words or icon.
// The studio swaps its main panel in place: the movie tab's first paint covers what the tab before
// left in the studio's pixels (its page bars) everywhere in its area.
TEST_F(MoviePanelsTest, TheMovieTabsFirstPaintCoversThePreviousTab) {
    // A colour the skin is not expected to paint, so a pixel that still has it was not covered.
    constexpr uint32_t kPrevious = 0xFF00FF;
    UseSampleSkin();
    // Replaces the fixture's test greys by the skin's own background colours; the base TearDown
    // clears the hook again.
    Helper::Hooks().skinBackgroundColor = &WndMethod::GetSkinBackgroundColor;
    // Paints still waiting for the host have to be done before the fill, or they would cover the
    // marking colour and hide a gap in the tab's painting.
    test::PumpMessages();
    win::SurfaceView surface;
    ASSERT_TRUE(win::GetWindowSurface(mHost.GetSafeHwnd(), &surface));
    // Filled row by row because a row in memory may be longer than the visible width.
    for (int32_t y = 0; y < surface.height; ++y) std::fill_n(surface.pixels + y * surface.stride, surface.width, kPrevious);
    // As the studio shows a tab's panel: made hidden, then shown.
    std::unique_ptr<ui::Wnd> object = ui::CreateObject("MovieMakerPanel");
    mMovie.reset(dynamic_cast<MovieMakerPanel*>(object.release()));
    ASSERT_NE(mMovie, nullptr);
    // Made without WS_VISIBLE, unlike in Make, so that the first paint comes from ShowWindow.
    ASSERT_TRUE(mMovie->Create(gLayout.TAVLIN_MAIN_PANEL_RECT, &mHost, 0xFFFF, 0, win::WS_CHILD));
    mMovie->ShowWindow(win::SW_SHOW);
    test::PumpMessages();
    WriteHostPng("movie_tab_first_paint.png");
    win::WindowImage image;
    ASSERT_TRUE(win::GetWindowImage(mHost.GetSafeHwnd(), &image));
    const win::RECT area = mMovie->GetWindowRect();
    const win::RECT scene = Preview().GetPreviewWnd()->GetWindowRect();  // the renderer's, not a paint's
    int left = 0;
    // Starts inside out, so the first uncovered pixel sets all four sides. Right and bottom lie
    // one past the last pixel, as in other rectangles; the box only serves the failure message.
    win::RECT box{1 << 20, 1 << 20, -1, -1};
    for (int32_t y = area.top; y < area.bottom; ++y) {
        for (int32_t x = area.left; x < area.right; ++x) {
            // Turns a screen point into an index in the image, whose first pixel is at the top
            // left of screenRect.
            const int32_t at = (y - image.screenRect.top) * image.screenRect.Width() + (x - image.screenRect.left);
            const bool rendered = x >= scene.left && x < scene.right && y >= scene.top && y < scene.bottom;
            if (rendered || (image.pixels[static_cast<size_t>(at)] & 0xFFFFFF) != kPrevious) continue;
            ++left;
            box = {std::min(box.left, x), std::min(box.top, y), std::max(box.right, x + 1), std::max(box.bottom, y + 1)};
        }
    }
    EXPECT_EQ(left, 0) << "from " << box.left << "," << box.top << " to " << box.right << "," << box.bottom;
}

TEST_F(MoviePanelsTest, TheTabsInTheSampleSkinShowEveryButton) {
    UseSampleSkin();
    Helper::Hooks().skinBackgroundColor = &WndMethod::GetSkinBackgroundColor;
    OpenMovie();
    // Paints the host and all its children at once, so the picture written next is complete.
    win::RedrawWindow(mHost.GetSafeHwnd(), nullptr, win::RDW_INVALIDATE | win::RDW_ERASE | win::RDW_ALLCHILDREN | win::RDW_UPDATENOW);
    WriteHostPng("movie_panels.png");
    // Each button's rectangle is moved from screen to image coordinates before its ink is counted.
    // Hidden buttons are passed over, so in the idle look five of the movie tab's seven are
    // checked.
    auto check = [this](std::vector<ui::Wnd*> buttons) {
        test::PumpMessages();
        win::WindowImage image;
        ASSERT_TRUE(win::GetWindowImage(mHost.GetSafeHwnd(), &image));
        for (ui::Wnd* button : buttons) {
            if (!button->IsWindowVisible()) continue;
            win::RECT r = button->GetWindowRect();
            r = {r.left - image.screenRect.left, r.top - image.screenRect.top, r.right - image.screenRect.left,
                 r.bottom - image.screenRect.top};
            // More than 20 pixels of ink are asked for, so a bare face or a few stray pixels do
            // not pass as a label.
            EXPECT_GT(InkIn(image.pixels, image.screenRect.Width(), r), 20) << button->GetDlgCtrlID();
        }
    };
    std::vector<ui::Wnd*> movieButtons;
    for (win::UINT id = MoviePreviewPanel::kPlayId; id <= MoviePreviewPanel::kStopRecordId; ++id) {
        movieButtons.push_back(Preview().GetButton(id));
    }
    check(movieButtons);
    // Both tabs fill the same area of the host, so the movie tab goes first and cannot show in the
    // second picture.
    mMovie.reset();
    mExpression = Make<ExpressionPanel>("ExpressionPanel");
    ASSERT_NE(mExpression, nullptr);
    win::RedrawWindow(mHost.GetSafeHwnd(), nullptr, win::RDW_INVALIDATE | win::RDW_ERASE | win::RDW_ALLCHILDREN | win::RDW_UPDATENOW);
    WriteHostPng("expression_panels.png");
    ExpressionPreviewPanel& preview = mExpression->GetPreviewPanel();
    // The stop button is left out because it is hidden while nothing plays.
    check({&preview.GetPlayButton(), &preview.GetSaveButton()});
}

// ---- the row's subtitle edit ----

class SubtitleEditTest : public MoviePanelsTest {
protected:
    void SetUp() override {
        MoviePanelsTest::SetUp();
        mRow = std::make_unique<ItemEditWnd>();
        ASSERT_TRUE(mRow->Create({0, 0, 761, 77}, &mHost, &mManager));
        // The cast proves that the movie windows' registration supplied the edit. The tests'
        // expected slot number comes from this slot 1.
        mEdit = dynamic_cast<SubtitleEdit*>(mRow->GetSlot(1)->GetSubtitleEdit());
        ASSERT_NE(mEdit, nullptr) << "the registered edit, not the stand-in";
        mEdit->ShowWindow(win::SW_SHOW);
        // Typed keys go to the focused window, so the host is made active and the edit focused
        // before a test types; the pump lets the focus change take effect.
        win::SetActiveWindow(mHost.GetSafeHwnd());
        mEdit->SetFocus();
        PumpFrame();
    }
    SubtitleEdit* mEdit = nullptr;
};

TEST_F(SubtitleEditTest, BlanksAreSentEmptyAndStayInTheEdit) {
    EXPECT_EQ(mEdit->GetWindowText(), "") << "the hint goes when the edit takes the focus";
    Type(U"  \u3000 ");
    // Taking the focus away is what sends the subtitle.
    mHost.SetFocus();
    PumpFrame();
    // Two spaces, an ideographic space and another space count as blank, so the subtitle goes out
    // empty. The edit keeps the four characters, and as it is not really empty the hint does not
    // come back.
    EXPECT_EQ(subtitles, (std::vector<std::pair<int32_t, std::string>>{{1, ""}}));
    EXPECT_EQ(mEdit->GetWindowText(), "  \u3000 ");
    EXPECT_FALSE(mEdit->IsShowingHint());
}

TEST_F(SubtitleEditTest, EnterSendsTheSubtitleAndLeavingItEmptyShowsTheHint) {
    Type(U"Hi 你好");
    Press(win::VK_RETURN, U'\r');
    // Enter also moves the focus to the slot, and there is still a single entry: losing the focus
    // after Enter does not send the text again.
    EXPECT_EQ(subtitles, (std::vector<std::pair<int32_t, std::string>>{{1, "Hi 你好"}}));
    EXPECT_EQ(win::GetFocus(), mRow->GetSlot(1)->GetSafeHwnd());
    EXPECT_EQ(mEdit->GetText(), "Hi 你好");
    mEdit->SetFocus();
    PumpFrame();
    // Emptying the focused edit is not enough for the hint; it appears once the focus has gone.
    mEdit->SetWindowText("");
    mHost.SetFocus();
    PumpFrame();
    EXPECT_TRUE(mEdit->IsShowingHint());
    // The hint is real window text, so GetWindowText returns it while GetText reads empty. Code
    // that wants the subtitle has to use GetText.
    EXPECT_EQ(mEdit->GetWindowText(), Helper::LoadResourceString(200));
    EXPECT_EQ(mEdit->GetText(), "");
}

// In the studio the row lies in a dialog, whose keys would take Enter for its default button.
TEST_F(SubtitleEditTest, EnterSendsTheSubtitleInsideADialogToo) {
    static const ui::DialogTemplate kStudio{931, win::WS_POPUP | win::WS_VISIBLE, 0, "studio", "", 0, 0, 0, 800, 100, {}};
    ui::Dialog studio;
    ASSERT_TRUE(studio.CreateIndirect(kStudio, nullptr));
    ItemEditWnd row;
    ASSERT_TRUE(row.Create({0, 0, 761, 77}, &studio, &mManager));
    ui::Wnd& edit = row.GetSlot(1)->GetSubtitleEdit()->Window();
    edit.ShowWindow(win::SW_SHOW);
    win::SetActiveWindow(studio.GetSafeHwnd());
    edit.SetFocus();
    PumpFrame();
    // The fixture's own edit had the focus until now and notes into the same list, so whatever
    // leaving it sent is dropped.
    subtitles.clear();
    Type(U"你好");
    // Press runs the program's loop, where a dialog sees its keys before the focused window does;
    // the edit has to claim Enter for the subtitle to go out.
    Press(win::VK_RETURN, U'\r');
    EXPECT_EQ(subtitles, (std::vector<std::pair<int32_t, std::string>>{{1, "你好"}}));
    EXPECT_EQ(win::GetFocus(), row.GetSlot(1)->GetSafeHwnd());
    EXPECT_TRUE(studio.IsWindowVisible()) << "Enter is not the dialog's";
    // The row is a child of the dialog, so it goes first. Both are local objects and their windows
    // must not outlive them.
    if (row.GetSafeHwnd()) row.DestroyWindow();
    if (studio.GetSafeHwnd()) studio.DestroyWindow();
}

TEST_F(SubtitleEditTest, TheEditTakesThirtyBytes) {
    // Sixteen characters are typed and fifteen fit: at 2 each they make exactly 30, and the
    // sixteenth would make 32. In UTF-8 the fifteen take 45 bytes, so the limit does not count the
    // bytes of the returned string.
    Type(U"一二三四五六七八九十一二三四五六");
    EXPECT_EQ(mEdit->GetWindowText(), "一二三四五六七八九十一二三四五") << "a character counts 2";
}

// ---- the expression tab ----

class ExpressionPanelTest : public MoviePanelsTest {
protected:
    void SetUp() override {
        MoviePanelsTest::SetUp();
        mExpression = Make<ExpressionPanel>("ExpressionPanel");
        ASSERT_NE(mExpression, nullptr);
    }
    // Hides the base fixture's Preview, which goes through mMovie; that pointer is null in these
    // tests.
    ExpressionPreviewPanel& Preview() { return mExpression->GetPreviewPanel(); }
    ExpressionSubtitleEdit& Edit() { return Preview().GetSubtitleEdit(); }
    std::string Asked() {
        // Starts with a word the panel would not give, so a question nobody answers differs from
        // an empty subtitle.
        std::string subtitle = "unset";
        Send(EventType::Logic, LEC::GetExpressionSubtitle, &subtitle);
        return subtitle;
    }
    // Types as a person would, focus first, then hands the focus back to the host so that the edit
    // settles its text and hint. It adds to what the edit holds, so the tests empty it in between.
    void TypeInEdit(const std::u32string& text) {
        win::SetActiveWindow(mHost.GetSafeHwnd());
        Edit().SetFocus();
        PumpFrame();
        Type(text);
        mHost.SetFocus();
        PumpFrame();
    }
};

TEST_F(ExpressionPanelTest, ThePanelsAndTheSubtitleLieWhereTheSavedPictureShowsThem) {
    // This tab has no timeline, so its three panels run the full height of 524. The subtitle edit
    // lies directly under the preview picture, with the same left and right.
    EXPECT_EQ(PlaceOf(mExpression->GetBarPanel()), (win::RECT{0, 0, 129, 524}));
    EXPECT_EQ(PlaceOf(mExpression->GetMaterialPanel()), (win::RECT{129, 0, 499, 524}));
    EXPECT_EQ(PlaceOf(Preview()), (win::RECT{499, 0, 761, 524}));
    EXPECT_EQ(PlaceOf(*Preview().GetPreviewWnd()), (win::RECT{83, 27, 181, 149}));
    EXPECT_EQ(PlaceOf(Edit()), (win::RECT{83, 149, 181, 169}));
    EXPECT_EQ(StateOf(Preview().GetPlayButton()), kOn);
    EXPECT_EQ(StateOf(Preview().GetStopButton()), kOff);
}

TEST_F(ExpressionPanelTest, TheSubtitleReadsEmptyUntouchedOrBlank) {
    EXPECT_TRUE(Edit().IsShowingHint());
    EXPECT_EQ(Asked(), "") << "untouched: the hint shows but reads empty";
    TypeInEdit(U"   ");
    EXPECT_EQ(Asked(), "");
    EXPECT_FALSE(Edit().IsShowingHint());
    Edit().SetWindowText("");
    TypeInEdit(U"a b");
    EXPECT_EQ(Asked(), "a b");
    Edit().SetWindowText("");
    TypeInEdit(U"abcdefghijk");
    // The limit is ten characters here; the k is dropped and the ten before it stay.
    EXPECT_EQ(Asked(), "abcdefghij") << "an eleventh character is refused";
}

TEST_F(ExpressionPanelTest, SavingIsOffWhilePlayingAndARefusalSendsNothing) {
    // The movie tab ignores a start with this status, but here it switches the buttons all the
    // same.
    Send(EventType::Logic, LEC::StartPlaying, 0, {}, PlayStatus::Preview);
    EXPECT_EQ(StateOf(Preview().GetSaveButton()), kShownOff) << "whatever the status";
    EXPECT_EQ(StateOf(Preview().GetPlayButton()), kOff);
    EXPECT_EQ(StateOf(Preview().GetStopButton()), kOn);
    ClickButton(Preview().GetStopButton());
    EXPECT_EQ(Count(EventType::UserInterface, UEC::StopAnimation), 1);
    Send(EventType::Logic, LEC::StopPlaying, 0, {}, PlayStatus::Normal);
    EXPECT_EQ(StateOf(Preview().GetSaveButton()), kOn);
    // canSave is still false, so the next click asks, is refused with this reason and stops there.
    refusalId = 317;
    ClickButton(Preview().GetSaveButton());
    EXPECT_EQ(prompts, std::vector<std::string>{Helper::LoadResourceString(317)});
    EXPECT_EQ(promptTimes, std::vector<uint32_t>{Helper::NoteMilliseconds(prompts[0])}) << "long enough to read";
    EXPECT_GE(promptTimes[0], 3000u);
    EXPECT_EQ(Count(EventType::UserInterface, UEC::SaveExpression), 0);
    canSave = true;
    // No wait is needed between these clicks: the expression tab does not rest after a click as
    // the movie tab does.
    ClickButton(Preview().GetSaveButton());
    EXPECT_EQ(Count(EventType::UserInterface, UEC::SaveExpression), 1);
}

}  // namespace
}  // namespace tavlin
