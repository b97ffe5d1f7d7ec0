/*
 * Renders the compose scene with a dressed sample figure and judges the resulting pixels, on
 * screen and in the off-screen pictures made for export, snapshots and portraits. The fixture
 * writes a sample set to a temporary folder, starts the engine on it, builds the scene, announces
 * a preview window and ticks until everything is loaded. SetOutputStatus then chooses the target
 * that Update and Render draw into. Count sorts pixels into background, the top's blue and the
 * rest, so most checks are loose limits on areas rather than exact images. Some pictures are also
 * saved for viewing.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "library/client/movie/ComposeSceneLogic.h"
#include "library/client/net/NetworkEvent.h"
#include "library/client/render/BitmapWrapper.h"
#include "library/client/render/OutputMovieWrapper.h"
#include "library/client/render/WindowWrapper.h"
#include "library/client/scene/Role.h"
#include "library/client/scene/RoleSprite.h"
#include "library/client/scene/SceneSprite.h"
#include "library/client/scene/Sprite2d.h"
#include "library/client/scene/TextSprite.h"
#include "library/client/studio/itemuse/SelfFigure.h"
#include "library/client/studio/itemuse/StartSnapshot.h"
#include "library/client/studio/itemuse/UseItemLogic.h"
#include "library/common/EventType.h"
#include "library/common/Helper.h"
#include "library/common/IniConfig.h"
#include "library/common/LEC.h"
#include "library/common/UEC.h"
#include "platform/d3d/Script.h"
#include "platform/gdi/ScreenShot.h"
#include "platform/win/Display.h"
#include "platform/win/Window.h"
#include "tests/library/client/desktop/XScreen.h"
#include "tests/library/client/movie/PreviewAnnouncement.h"
#include "tests/library/client/scene/SampleSceneApp.h"
#include "tests/library/common/LogCapture.h"
#include "tests/platform/win/Xvfb.h"
#include "tools/samplegen/SampleItems.h"
#include "tools/samplegen/SampleSet.h"
#include "tests/support/Pictures.h"

namespace tavlin::test {
namespace {

constexpr uint32_t kBgColour = 0xFF6080A0;  // the sample background
constexpr uint32_t kTopColour = 0xFF2F6FD0;  // the blue of the sample top's stripes
constexpr win::POINT kWindowAt{40, 30};
constexpr uint32_t kSnapshotColour = 0xFF304050;  // the preview's skin colour below

// Compares red, green and blue one by one and ignores alpha, so transparent pixels have to be
// sorted out before it is asked.
bool Near(uint32_t a, uint32_t b, int tolerance) {
    for (int shift : {0, 8, 16}) {
        if (std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF)) > tolerance) return false;
    }
    return true;
}

// What part of a picture shows: the figure's top, other non-background pixels, and their box.
struct Census {
    int top = 0, other = 0, transparent = 0;
    // The box starts inside out so that the first pixel counted sets all four edges. Right and
    // bottom are exclusive; if nothing is counted, left stays greater than right.
    win::RECT box{1 << 20, 1 << 20, -1, -1};
};

// The width is that of the whole picture, as it gives the row length, and the area must lie inside
// the picture because nothing is clipped here.
Census Count(const std::vector<uint32_t>& pixels, int width, win::RECT area, uint32_t background = kBgColour) {
    Census census;
    for (int32_t y = area.top; y < area.bottom; ++y) {
        for (int32_t x = area.left; x < area.right; ++x) {
            const uint32_t pixel = pixels[static_cast<size_t>(y) * width + x];
            // Transparency is tested before colour: a clear pixel may still carry any colour value
            // and must count neither as background nor as figure.
            if ((pixel >> 24) == 0) {
                ++census.transparent;
                continue;
            }
            // Background pixels must match within 3 per channel, while the top gets 40, as
            // lighting and smoothing shift its blue.
            if (Near(pixel, background, 3)) continue;
            (Near(pixel, kTopColour, 40) ? census.top : census.other) += 1;
            census.box = {std::min(census.box.left, x), std::min(census.box.top, y), std::max(census.box.right, x + 1),
                          std::max(census.box.bottom, y + 1)};
        }
    }
    return census;
}

std::vector<uint32_t> ImagePixels(gdi::Image& image) {
    std::vector<uint32_t> pixels(static_cast<size_t>(image.GetWidth()) * image.GetHeight());
    for (int y = 0; y < image.GetHeight(); ++y) {
        // Rows are fetched by address one at a time, so the result runs from the top row down
        // without gaps however the image stores them. The image must have 32 bits per pixel.
        std::memcpy(&pixels[static_cast<size_t>(y) * image.GetWidth()], image.GetPixelAddress(0, y),
                    static_cast<size_t>(image.GetWidth()) * 4);
    }
    return pixels;
}

// Answers the studio's tab question.
class TabAnswer : public IEventHandler {
public:
    void Handle(Event* event) override {
        if (event->GetCode() != LEC::GetUsingType) return;
        // The answer is written through the pointer that the asker put into the event; an event
        // without one is ignored.
        if (auto* type = PointerParam<UsingType::Enum>(event->GetUserData())) *type = tab;
    }
    UsingType::Enum tab = UsingType::Movie;
};

// Leaves the headless screen behind, once every window is gone.
struct HeadlessAtEnd {
    ~HeadlessAtEnd() { win::UseDisplayBackend(win::CreateHeadlessBackend()); }
};

// The compose scene with the dressed female sample figure on the sample background, shown in a
// preview window at (40, 30) on a 400 x 300 screen: headless, or an X11 window on an Xvfb of its own.
class ComposeOutputTest : public ::testing::Test {
protected:
    // Members are initialised in the order of their declaration: the sample files are written
    // before the app opens the folder, and the X server is up before OnX is asked for its name.
    explicit ComposeOutputTest(bool onXvfb = false)
        : xvfb(onXvfb ? std::make_unique<Xvfb>("400x300x24") : nullptr),
          written(samplegen::WriteSampleSet(program.Path(), false)),
          app(program.Path(), {400, 300}, OnX() ? win::CreateX11Backend(xvfb->Name()) : nullptr) {
        EXPECT_TRUE(written);
        EXPECT_TRUE(app.engine->CreateDevice());
        Helper::Hooks().skinBackgroundColor = [](int32_t element) -> uint32_t {
            // The hook returns red in the low byte while the targets use ARGB, so 0x00504030
            // becomes the clear colour 0xFF304050 and 0x00F0E8E0 becomes E0E8F0.
            return element == 143 ? 0x00F0E8E0u : 0x00504030u;  // red in the low byte
        };
        app.dispatcher.Register(EventType::Logic, &tabs);
    }
    ~ComposeOutputTest() override {
        // The logic goes first because it draws into the windows, and the handlers, the hook and
        // the script are reset so that the next test starts without them.
        logic.reset();
        for (win::HWND window : windows) win::DestroyWindow(window);
        app.dispatcher.UnregisterAll(&tabs);
        Helper::Hooks().skinBackgroundColor = nullptr;
        d3d::ResetScript();
    }
    // The name is empty when no X server could be started, and the fixture then falls back to the
    // headless screen.
    bool OnX() const { return xvfb && !xvfb->Name().empty(); }

    win::HWND MakeWindow(int width, int height) {
        // A popup window has no frame, so its rectangle on the screen is exactly the area that the
        // preview draws.
        win::HWND window = win::CreateWindowEx(0, "render_test_window", "preview", win::WS_POPUP, kWindowAt.x,
                                               kWindowAt.y, width, height, nullptr, 0, nullptr);
        win::ShowWindow(window, win::SW_SHOWNOACTIVATE);
        windows.push_back(window);
        return window;
    }
    // The logic with the figure dressed and loaded, on the background, shown in a new window.
    void Build(int width = 240, int height = 180, bool background = true) {
        logic = std::make_unique<ComposeSceneLogic>();
        const IniConfig ini(program.Path() + "sample/items.ini");
        Role role(1);
        role.mName = "ann";
        role.mBodyType = 1;
        for (const ItemInfo& item : samplegen::ReadSampleOutfit(ini, "outfit1")) role.Wear(item);
        logic->BuildScene(role, 1);
        ItemInfo bg;
        bg.templateId = 2001;
        bg.resName = "bg01";
        // The checksum is taken from the same sample data that was written to the folder, so the
        // file found there matches it.
        bg.checksum = Helper::GetMD5String(samplegen::MakeSampleSet().at("res/cfg/bg01"));
        bg.string3 = "2020-01-01 00:00:00";
        if (background) logic->UseBg(bg, 2);
        window = MakeWindow(width, height);
        AnnouncePreview(window);
        Load();
    }
    void Load() {
        // The limit of 200 ticks keeps a load that never ends from hanging the test. The five
        // ticks after it let the scene settle before it is judged.
        for (int tick = 0; tick < 200 && (Figure()->IsLoading() || logic->IsLoading()); ++tick) app.services.Tick();
        for (int tick = 0; tick < 5; ++tick) app.services.Tick();
        // This ends Load only; Build and the test that called it carry on after the failure.
        ASSERT_FALSE(Figure()->IsLoading());
    }
    RoleSprite* Figure() { return logic->GetSprite()->GetFirstRoleSprite(); }
    RenderWrapper* Current() { return logic->GetSprite()->GetRenderWrapper(); }
    // The window's rectangle on the screen as composed now.
    Census ScreenCensus(std::vector<uint32_t>& screen) {
        // Pixels are taken from the composed screen, so the census shows what reached the window
        // and not what the target holds. The rectangle is in screen coordinates, hence the row
        // length of 400.
        screen = win::ComposeScreen(win::SIZE{400, 300});
        win::RECT rect{};
        win::GetWindowRect(window, &rect);
        return Count(screen, 400, rect);
    }
    // One GIF frame of the expression editor with the subtitle (and the watermark when asked).
    gdi::Image* ExpressionFrame(const std::string& subtitle, bool logo) {
        // The tab is set before the logic is built again, so the new scene takes its layout from
        // the expression editor from the start.
        tabs.tab = UsingType::Expression;
        logic.reset();
        Build(98, 122, false);
        logic->GetSubtitleSprite()->SetStrategy(true);
        logic->GetSubtitleSprite()->SetText(subtitle);
        if (logo) logic->ShowLogo(true, true);
        for (int tick = 0; tick < 5; ++tick) app.services.Tick();
        // Status 4 selects the GIF target. The update that follows draws the frame, which is 122
        // rows of scene and 20 rows of subtitle, 142 in all.
        logic->SetOutputStatus(4);
        logic->Update(33, true);
        return logic->GetGifTarget()->GetImage();
    }
    // The pixels of a 98 x 142 GIF frame saying "Hi!" with the text logo, written as the picture;
    // none when the frame failed.
    std::vector<uint32_t> LogoFramePixels(const std::string& picture) {
        // This replaces the fixture's logic, so pointers taken from the earlier one must not be
        // used afterwards.
        gdi::Image* frame = ExpressionFrame("Hi!", true);
        if (!frame || frame->GetWidth() != 98 || frame->GetHeight() != 142) return {};
        EXPECT_TRUE(frame->Save(PicturePath(picture)));
        return ImagePixels(*frame);
    }

    std::unique_ptr<Xvfb> xvfb;  // outlives every window
    // Declared after xvfb and before the app, so its destructor runs once the app is gone but
    // while the X server is still there.
    HeadlessAtEnd headlessAtEnd;
    TempFolder program;
    bool written;
    SceneIntegrationApp app;
    LogCapture log{LogLevel::Debug};
    TabAnswer tabs;
    std::vector<win::HWND> windows;
    win::HWND window = nullptr;
    std::unique_ptr<ComposeSceneLogic> logic;
};

TEST_F(ComposeOutputTest, TheExportTargetIsKeptUntilTheWindowChangesSize) {
    Build();
    logic->SetOutputStatus(3);
    OutputMovieWrapper* first = logic->GetMovieTarget();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(Current(), first);
    // Choosing the same status again must return the same target, as a new one would drop what has
    // been drawn for the export.
    logic->SetOutputStatus(3);
    EXPECT_EQ(logic->GetMovieTarget(), first);
    // SWP_NOMOVE makes the two zeros meaningless; only the size changes, and the target is made
    // anew at 200 wide when the status is next set.
    win::SetWindowPos(window, nullptr, 0, 0, 200, 150, win::SWP_NOMOVE | win::SWP_NOZORDER);
    logic->SetOutputStatus(3);
    ASSERT_NE(logic->GetMovieTarget(), nullptr);
    EXPECT_EQ(logic->GetMovieTarget()->GetSize()->cx, 200);
    EXPECT_EQ(Current(), logic->GetMovieTarget());
    logic->ReleaseOutputWrappers();
    EXPECT_EQ(logic->GetMovieTarget(), nullptr);
    // After the release no target is current, so the scene has no pointer left to a wrapper that
    // is gone.
    EXPECT_EQ(Current(), nullptr);
}

TEST_F(ComposeOutputTest, OneOffRendersReturnToTheStatusTheyFound) {
    Build();
    logic->Update(0, false);  // posed as every frame of the studio is
    logic->SetOutputStatus(3);
    // This one-off draw fills the movie target's picture but must not show in the window, which
    // the census below confirms.
    logic->Render(6);
    EXPECT_EQ(logic->GetOutputStatus(), 3);
    ASSERT_NE(logic->GetMovieTarget()->GetImage(), nullptr);
    std::vector<uint32_t> screen;
    EXPECT_EQ(ScreenCensus(screen).top, 0);  // nothing in the window yet
    // Now the reverse: one frame goes to the window while the export stays selected, so status 3
    // and its target have to be restored.
    logic->Render(1);
    EXPECT_GT(ScreenCensus(screen).top, 300);
    EXPECT_EQ(logic->GetOutputStatus(), 3);
    EXPECT_EQ(Current(), logic->GetMovieTarget());

    logic->SetOutputStatus(1);
    // The snapshot has to show a hidden scene for its own picture and hide it again afterwards;
    // the count of blue pixels and the flag check the two halves.
    logic->GetSprite()->mHidden = true;
    gdi::Image* shot = logic->GetUploadSnapShot();
    ASSERT_NE(shot, nullptr);
    EXPECT_EQ(shot->GetWidth(), 240);
    EXPECT_GT(Count(ImagePixels(*shot), 240, {0, 0, 240, 180}).top, 300);
    EXPECT_EQ(logic->GetOutputStatus(), 1);
    EXPECT_TRUE(logic->GetSprite()->mHidden);
    EXPECT_EQ(Current(), logic->GetPreviewTarget());
}

TEST_F(ComposeOutputTest, ClearColoursComeFromTheSkinAndOnlyTheGifTargetIsTransparent) {
    Build();
    // Each target is made when its status is first chosen, so all four are visited before they are
    // asked for their colours.
    for (int32_t status : {3, 4, 2, 1}) logic->SetOutputStatus(status);
    EXPECT_EQ(logic->GetPreviewTarget()->GetClearColor(), 0xFF304050u);
    EXPECT_EQ(logic->GetBitmapTarget()->GetClearColor(), 0xFF304050u);
    EXPECT_EQ(logic->GetMovieTarget()->GetClearColor(), 0xFF304050u);
    // Alpha 0 leaves the GIF's surroundings clear, whereas the other three are opaque.
    EXPECT_EQ(logic->GetGifTarget()->GetClearColor(), 0x00E0E8F0u);
}

TEST_F(ComposeOutputTest, OnTheExpressionTabThePreviewHoldsTheSubtitleStripBelowTheWindow) {
    tabs.tab = UsingType::Expression;
    Build(98, 122);
    WindowWrapper* preview = logic->GetPreviewTarget();
    ASSERT_NE(preview, nullptr);
    EXPECT_EQ(preview->GetSize()->cx, 98);
    // The target is 20 rows taller than the window: 122 for the scene and 142 with the strip. The
    // view and the destination end at 122, so the strip is drawn but does not appear in the
    // window.
    EXPECT_EQ(preview->GetSize()->cy, 142);
    const RECT view = preview->GetRenderRect();
    EXPECT_EQ(view.right, 98);
    EXPECT_EQ(view.bottom, 122);
    EXPECT_EQ(preview->mDestRect.bottom, 122);
    EXPECT_EQ(preview->GetClearColor(), 0xFFE0E8F0u);
    EXPECT_EQ(logic->GetGifOutputSize().cy, 142);
}

TEST_F(ComposeOutputTest, OneLogoAtATime) {
    Build();
    // The first flag shows or hides the logo and the second picks the small text one. Switching
    // kinds has to remove the other logo from the scene tree as well as from the logic.
    logic->ShowLogo(true, true);
    ASSERT_NE(logic->GetMiniLogo(), nullptr);
    EXPECT_EQ(logic->GetMiniLogo()->GetName(), "ComposeSence_miniLogo");
    EXPECT_EQ(logic->GetMiniLogo()->mText, "127.0.0.1");
    logic->ShowLogo(true, false);
    EXPECT_EQ(logic->GetMiniLogo(), nullptr);
    ASSERT_NE(logic->GetWatermark(), nullptr);
    EXPECT_EQ(logic->GetWatermark()->GetName(), "ComposeSence_watermark");
    EXPECT_EQ(logic->GetSprite()->FindChild("ComposeSence_miniLogo"), nullptr);
    logic->ShowLogo(false, false);
    EXPECT_EQ(logic->GetWatermark(), nullptr);
    EXPECT_EQ(logic->GetSprite()->FindChild("ComposeSence_watermark"), nullptr);
    logic->ShowLogo(true, false);
    logic->ClearScene();  // the tree takes the logo with it
    // The logo is already gone with the scene, so hiding it must not try to remove it a second
    // time.
    logic->ShowLogo(false, false);
    EXPECT_EQ(logic->GetWatermark(), nullptr);
}

TEST_F(ComposeOutputTest, WithoutAPreviewWindowNothingIsDrawnAnywhere) {
    logic = std::make_unique<ComposeSceneLogic>();
    const IniConfig ini(program.Path() + "sample/items.ini");
    Role role(1);
    role.mBodyType = 1;
    for (const ItemInfo& item : samplegen::ReadSampleOutfit(ini, "outfit1")) role.Wear(item);
    logic->BuildScene(role, 1);
    // Every status must fall back to 0 without a window, and Render and Update have to do nothing
    // rather than fail.
    for (int32_t status : {1, 2, 3, 4, 5, 0}) {
        logic->SetOutputStatus(status);
        EXPECT_EQ(Current(), nullptr);
        EXPECT_EQ(logic->GetOutputStatus(), 0);
        logic->Render(status);
        logic->Update(33, true);
    }
    EXPECT_EQ(logic->GetUploadSnapShot(), nullptr);
    EXPECT_EQ(logic->GetMoiveRandomSnapShot(), nullptr);
    int lines = 0;
    for (const auto& line : log.Lines()) lines += line.text == "mShowWnd is null, dead";
    // Six statuses and two snapshots run into the missing window, yet it is logged once, so a
    // frame loop would not flood the log.
    EXPECT_EQ(lines, 1);
}

TEST_F(ComposeOutputTest, AfterADeviceResetThePreviewShowsTheFigureAgain) {
    Build();
    app.clock.Start();
    // In Direct3D 9 this result means that the device was lost and can now be reset, which is when
    // the engine should begin its recovery.
    d3d::Script().cooperativeLevels = {d3d::D3DERR_DEVICENOTRESET};
    logic->Update(33, true);  // finds the device lost
    for (int tick = 0; tick < 3; ++tick) app.Tick(33);
    ASSERT_FALSE(app.engine->IsResetPending());
    // The figure may have to load again after the reset, so drawing waits for that; a census taken
    // earlier could find an empty window.
    Load();
    logic->Update(33, true);
    std::vector<uint32_t> screen;
    EXPECT_GT(ScreenCensus(screen).top, 300);
    EXPECT_TRUE(Figure()->GetRole() != nullptr);
}

TEST_F(ComposeOutputTest, ARandomMomentOfTheFirstAnimationIsTakenOffScreen) {
    Build();
    const IniConfig ini(program.Path() + "sample/items.ini");
    const ItemInfo wave = samplegen::FindSampleItem(samplegen::ReadSampleItems(ini), "wave");
    // "ann" is the name Build gives the figure, and the sequence is meant for the figure of that
    // name.
    logic->AddSequence(-1, wave, "ann", 3);
    Load();
    ASSERT_TRUE(logic->HasAnimation());
    gdi::BitmapPtr still = logic->GetMoiveRandomSnapShot();
    ASSERT_NE(still, nullptr);
    EXPECT_EQ(still->Width(), 240);
    // Taking the still must leave no trace: the preview is selected again and the figure does not
    // go on playing the animation.
    EXPECT_EQ(logic->GetOutputStatus(), 1);
    EXPECT_FALSE(Figure()->IsAnimationPlaying());
}

// A card's portrait (60 x 60) shows the whole head in its middle: air above the hat and beside the
// head (the neck and shoulders may reach the lower edges), the head filling the upper half.
void ExpectWholeHead(gdi::Image& portrait, const std::string& picture, uint32_t background = kBgColour) {
    ASSERT_EQ(portrait.GetWidth(), 60);
    ASSERT_EQ(portrait.GetHeight(), 60);
    EXPECT_TRUE(portrait.Save(PicturePath(picture)));
    const std::vector<uint32_t> pixels = ImagePixels(portrait);
    // The top two rows must be empty; a cut hat would leave pixels there.
    const Census edge = Count(pixels, 60, {0, 0, 60, 2}, background);
    EXPECT_EQ(edge.other + edge.top, 0);
    // Rows below 42 are left out, since the shoulders there are wider than the head and would
    // spoil its box.
    const Census head = Count(pixels, 60, {0, 0, 60, 42}, background);
    EXPECT_GE(head.box.left, 2);
    EXPECT_LE(head.box.right, 58);
    EXPECT_LE(head.box.top, 20);
    // A box from 12 to 48 has its middle at 30; a shift of up to 3 pixels is accepted.
    EXPECT_NEAR((head.box.left + head.box.right) * 0.5, 30.0, 3.0);
    // The upper half has 1800 pixels, so this asks for the head to cover about a fifth of it and
    // rules out a figure drawn too small.
    EXPECT_GT(Count(pixels, 60, {0, 0, 60, 30}, background).other, 350);
}

TEST_F(ComposeOutputTest, TheSmallSnapshotShowsTheWholeHeadInItsMiddle) {
    Build();
    gdi::Image* source = logic->GetSmallSnapShot();
    ASSERT_NE(source, nullptr);
    gdi::Image small;
    ASSERT_TRUE(UseItemLogic::MakeSmallSnapShot(*source, small));
    ExpectWholeHead(small, "small_snapshot.png");
}

// The member's desktop figure in the sample outfit.
class WornFigure : public SelfFigure {
public:
    explicit WornFigure(const std::string& program) {
        role.mName = "ann";
        role.mBodyType = 1;
        const IniConfig ini(program + "sample/items.ini");
        for (const ItemInfo& item : samplegen::ReadSampleOutfit(ini, "outfit1")) role.Wear(item);
        // The figure is installed for the whole process, so only one may exist at a time, and the
        // destructor takes it out before the role is destroyed.
        Install(this);
    }
    ~WornFigure() override { Install(nullptr); }
    Role* GetRole() override { return &role; }
    void Replace(const ItemInfos&) override {}

    Role role{1};
};

// Keeps what would go to the uploader: the large picture's size and the portrait cut as the upload's.
class KeptStartSnapshot : public StartSnapshot {
public:
    int sent = 0;
    win::SIZE big{0, 0};
    gdi::Image portrait;

protected:
    void Send(gdi::Image* large, const std::function<gdi::Image*()>& small) override {
        ++sent;
        // The large picture's size is noted before small() is called, so the result holds even if
        // the second picture reuses the first one's image.
        if (large) big = {large->GetWidth(), large->GetHeight()};
        gdi::Image* source = small();
        if (source) UseItemLogic::MakeSmallSnapShot(*source, portrait);
    }
};

// At start, once the desktop figure has loaded, the portrait is made anew from the worn outfit.
TEST_F(ComposeOutputTest, AtStartThePortraitIsMadeFromTheWornOutfit) {
    // Build is not called: the start snapshot has to make its pictures from the installed figure
    // alone, without a scene of the fixture.
    WornFigure figure(program.Path());
    KeptStartSnapshot start;
    Helper::SendEvent(EventType::Logic, LEC::FirstUserLoaded);
    for (int tick = 0; tick < 200 && start.sent == 0; ++tick) app.services.Tick();
    for (int tick = 0; tick < 3; ++tick) app.Tick(33);  // the copy goes
    // Exactly one, so the extra ticks must not send the portrait again.
    ASSERT_EQ(start.sent, 1);
    EXPECT_EQ(start.big.cx, 240);
    EXPECT_EQ(start.big.cy, 180);
    ExpectWholeHead(start.portrait, "start_portrait.png", kSnapshotColour);
}

// The pictures a member would see: the movie preview with its export watermark, and a GIF frame
// of the expression editor.
TEST_F(ComposeOutputTest, ThePreviewAndAGifFrameShowTheDressedFigureWithItsSubtitle) {
    Build();
    // The movie preview uses the other subtitle strategy than the expression editor, where
    // ExpressionFrame passes true.
    logic->GetSubtitleSprite()->SetStrategy(false);
    logic->GetSubtitleSprite()->SetText("Hello there, figure");
    logic->ShowLogo(true, false);
    for (int tick = 0; tick < 5; ++tick) app.services.Tick();
    logic->Update(33, true);
    std::vector<uint32_t> screen;
    const Census preview = ScreenCensus(screen);
    EXPECT_TRUE(gdi::WritePixelsPng(PicturePath("compose_preview.png"), screen, win::SIZE{400, 300}));
    EXPECT_GT(preview.top, 300);
    EXPECT_GT(preview.other, 300);
    // The watermark's badge in its corner, the subtitle strip near the bottom.
    const win::RECT mark{kWindowAt.x + 150, kWindowAt.y + 9, kWindowAt.x + 228, kWindowAt.y + 25};
    EXPECT_GT(Count(screen, 400, mark).other, 400);
    const Census strip = Count(screen, 400, {kWindowAt.x + 10, kWindowAt.y + 150, kWindowAt.x + 230, kWindowAt.y + 176});
    EXPECT_GT(strip.other, 500);

    // The preview has to be checked before this call, which drops its logic and builds a new scene
    // for the expression editor.
    const std::vector<uint32_t> pixels = LogoFramePixels("compose_gif_frame.png");
    ASSERT_EQ(pixels.size(), 98u * 142u);
    const Census figure = Count(pixels, 98, {0, 0, 98, 122});
    EXPECT_GT(figure.top, 40);
    EXPECT_EQ(pixels[0] >> 24, 0u);  // transparent around the figure
    EXPECT_GT(Count(pixels, 98, {0, 122, 98, 142}).other, 300);  // the subtitle strip
}

// An expression's GIF frame shows the whole figure: the hat whole below the text logo, the shoes
// above the subtitle strip, clear of every edge.
TEST_F(ComposeOutputTest, AGifFrameShowsTheWholeFigureBetweenTheLogoAndTheStrip) {
    constexpr uint32_t kHatRed = 0xFFD03A3A;
    constexpr uint32_t kShoeBrown = 0xFF6B3A1E;
    // The text logo covers 48 x 12 pixels at the top right. It is left out of the search below, or
    // its letters would count as part of the figure.
    const win::RECT logo{98 - 48, 2, 98, 14};
    const std::vector<uint32_t> pixels = LogoFramePixels("compose_gif_whole_figure.png");
    ASSERT_EQ(pixels.size(), 98u * 142u);
    win::RECT figure{98, 142, -1, -1};
    int hat = 0, shoes = 0;
    for (int32_t y = 0; y < 122; ++y) {
        for (int32_t x = 0; x < 98; ++x) {
            const uint32_t pixel = pixels[static_cast<size_t>(y) * 98 + x];
            const bool onLogo = x >= logo.left && x < logo.right && y >= logo.top && y < logo.bottom;
            if ((pixel >> 24) == 0 || onLogo) continue;
            figure = {std::min(figure.left, x), std::min(figure.top, y), std::max(figure.right, x + 1),
                      std::max(figure.bottom, y + 1)};
            // No pixel can count as both: the reds of hat and shoes lie 101 apart, more than the
            // two tolerances of 50 and 30 together.
            hat += Near(pixel, kHatRed, 50) ? 1 : 0;
            shoes += Near(pixel, kShoeBrown, 30) ? 1 : 0;
        }
    }
    EXPECT_GT(hat, 40);
    EXPECT_GT(shoes, 4);
    EXPECT_GE(figure.top, logo.bottom);
    EXPECT_LT(figure.bottom, 122);
    EXPECT_GT(figure.left, 0);
    // The right edge is exclusive, so staying below 98 keeps at least the last column free, just
    // as the left edge above 0 keeps the first one free.
    EXPECT_LT(figure.right, 98);
}

// Relative luminance of an ARGB pixel, as contrast ratios are taken.
double Luminance(uint32_t pixel) {
    auto channel = [](uint32_t value) {
        const double c = value / 255.0;
        return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel((pixel >> 16) & 0xFF) + 0.7152 * channel((pixel >> 8) & 0xFF) + 0.0722 * channel(pixel & 0xFF);
}

// The subtitle of an expression's GIF frame stands out from its strip as text must: the strip's
// colour and the subtitle's strongest pixel at a contrast of at least 4.5 to 1.
TEST_F(ComposeOutputTest, AGifFramesSubtitleReadsOnItsStrip) {
    gdi::Image* frame = ExpressionFrame("Hi!", false);
    ASSERT_NE(frame, nullptr);
    ASSERT_EQ(frame->GetHeight(), 142);
    const std::vector<uint32_t> pixels = ImagePixels(*frame);
    std::map<uint32_t, int> colours;
    for (int32_t y = 122; y < 142; ++y) {
        // Alpha is masked off so that pixels of one colour are counted together. The strip has 98
        // * 20 = 1960 pixels.
        for (int32_t x = 0; x < 98; ++x) ++colours[pixels[static_cast<size_t>(y) * 98 + x] & 0xFFFFFF];
    }
    // The commonest colour is taken as the strip's own, which holds as long as the letters cover
    // less of it than the plain ground.
    const uint32_t strip = std::max_element(colours.begin(), colours.end(), [](const auto& a, const auto& b) {
                               return a.second < b.second;
                           })->first;
    double strongest = 1;
    for (const auto& [colour, count] : colours) {
        const double a = Luminance(colour), b = Luminance(strip);
        // The lighter of the two goes on top, so the ratio is never below 1; black on white gives
        // 1.05 / 0.05 = 21.
        strongest = std::max(strongest, (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05));
    }
    EXPECT_GE(strongest, 4.5) << "strip " << std::hex << strip;
}

class ComposeOnXvfbTest : public ComposeOutputTest {
protected:
    ComposeOnXvfbTest() : ComposeOutputTest(true) {}
};

TEST_F(ComposeOnXvfbTest, ThePreviewPresentsIntoAnX11Window) {
    // The skip comes before Build because without an X server the fixture runs headless, and the
    // grab below would have nothing to read.
    if (!OnX()) GTEST_SKIP() << "Xvfb is not available";
    Build();
    for (int frame = 0; frame < 3; ++frame) logic->Update(33, true);
    // The picture is read from the X server itself and not from the composed screen, so it proves
    // that the frames were really presented there.
    const std::vector<uint32_t> screen = GrabXScreen(xvfb->Name(), win::SIZE{400, 300});
    ASSERT_EQ(screen.size(), 400u * 300u);
    EXPECT_TRUE(gdi::WritePixelsPng(PicturePath("compose_preview_x11.png"), screen, win::SIZE{400, 300}));
    const Census inside = Count(screen, 400, {kWindowAt.x, kWindowAt.y, kWindowAt.x + 240, kWindowAt.y + 180});
    EXPECT_GT(inside.top, 300);
    // The window ends at x = 280; the search starts at 290 and covers the full height, where no
    // part of the figure may appear.
    const Census outside = Count(screen, 400, {kWindowAt.x + 250, 0, 400, 300});
    EXPECT_EQ(outside.top, 0);
}

}  // namespace
}  // namespace tavlin::test
