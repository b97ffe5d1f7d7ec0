/*
 * Checks that several figures can share one texture within a frame, each drawing in a place of its
 * own and having it pushed to its own target. A frame runs from Begin, through AddWrapper,
 * WrapperMultiSampleBegin, WrapperMultiSampleEnd and WrapperPresent for each figure in turn, to
 * End, which pushes the queued places. A recording target stands in for a window where rectangles
 * and pixels are enough; the last test uses layered windows and reads the composed desktop.
 */
#include "library/client/render/PiercedRenderManager.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "library/client/render/PiercedPresenter.h"
#include "library/client/render/PiercedWrapper.h"
#include "platform/gdi/Bitmap.h"
#include "tests/library/client/render/RenderTestSupport.h"

namespace tavlin::test {
namespace {

// Records each push: the rectangle and the pixel at its top-left.
class RecordingPresenter : public PiercedPresenter {
public:
    bool PresenceToWnd(gdi::Dc*, gdi::BitmapPtr bitmap, const RECT& rect) override {
        rects.push_back(rect);
        corners.push_back(bitmap->Pixel(rect.left, rect.top));
        return true;
    }
    std::vector<RECT> rects;
    std::vector<uint32_t> corners;
};

class PiercedManagerTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(mEngine.CreateDevice()); }

    // One frame of figures of the given sizes, each presenting to its own recorder.
    void Frame(PiercedRenderManager& manager, const std::vector<SIZE>& sizes, std::vector<RecordingPresenter>& targets) {
        // targets needs an entry for each size, as both are indexed by i. A failed assertion
        // leaves only this helper, and the calling test goes on.
        ASSERT_TRUE(manager.Begin());
        for (size_t i = 0; i < sizes.size(); ++i) {
            ASSERT_TRUE(manager.AddWrapper(static_cast<float>(sizes[i].cx), static_cast<float>(sizes[i].cy)));
            manager.WrapperMultiSampleBegin(&targets[i]);
            manager.WrapperMultiSampleEnd(&targets[i]);
            manager.WrapperPresent(&targets[i]);
        }
        EXPECT_TRUE(manager.End());
    }

    ScriptGuard mScript;
    SystemIni mIni{"[DebugOption]\nPiercedWrapperColor=255,0,0\n"};
    LogCapture mLog{LogLevel::Error};
    RenderApplication mApp;
    RenderEngine& mEngine = *mApp.engine;
};

TEST_F(PiercedManagerTest, TheSharedTextureIsSizedByTheNumberOfFigures) {
    PiercedRenderManager manager;
    // With figures of 128 x 128, 256 x 256 holds four, so a fifth takes the step to 256 x 512,
    // which holds eight, and a ninth the step to 512 x 512. That is the largest size here: 30
    // figures get no more than 9 do.
    const std::vector<std::pair<int32_t, SIZE>> cases = {
        {1, {128, 256}}, {2, {256, 256}}, {4, {256, 256}}, {5, {256, 512}},
        {8, {256, 512}}, {9, {512, 512}}, {30, {512, 512}},
    };
    for (const auto& [count, size] : cases) {
        manager.SetWrapperCount(count);
        EXPECT_EQ(manager.GetSharedTextureSize(), size) << count;
    }
    manager.SetWrapperCount(0);  // refused
    EXPECT_EQ(manager.GetWrapperCount(), 30);
}

TEST_F(PiercedManagerTest, RegisteredFiguresResizeTheSharedTexture) {
    PiercedRenderManager manager;
    for (int i = 0; i < 5; ++i) manager.AddWrapperCount();
    EXPECT_EQ(manager.GetSharedTextureSize(), (SIZE{256, 512}));
    for (int i = 0; i < 5; ++i) manager.RemoveWrapperCount();
    EXPECT_EQ(manager.GetWrapperCount(), 1);  // 0 is not taken
}

TEST_F(PiercedManagerTest, PlacesFillAColumnDownwardThenTheNextColumn) {
    PiercedRenderManager manager;
    manager.SetWrapperCount(8);
    ASSERT_TRUE(manager.Begin());
    // The fraction of 128.9 is dropped, so the places are 128 wide and meet without gaps. The
    // texture for 8 figures is 256 x 512, so four places fill the first column and the fifth
    // starts at the top of the next, at x = 128.
    for (int i = 0; i < 6; ++i) ASSERT_TRUE(manager.AddWrapper(128.9f, 128.0f));
    std::vector<RECT> places;
    for (const auto& place : manager.GetQueue()) places.push_back(place.rect);
    EXPECT_EQ(places, (std::vector<RECT>{{0, 0, 128, 128},
                                         {0, 128, 128, 256},
                                         {0, 256, 128, 384},
                                         {0, 384, 128, 512},
                                         {128, 0, 256, 128},
                                         {128, 128, 256, 256}}));
    EXPECT_FALSE(manager.IsDrawingIntoTemporary());
    manager.End();
}

TEST_F(PiercedManagerTest, EveryFigureGetsItsRectangleOfTheClearedTexture) {
    PiercedRenderManager manager;
    manager.SetWrapperCount(4);
    std::vector<RecordingPresenter> targets(5);
    Frame(manager, {{128, 128}, {128, 128}, {128, 128}, {128, 128}, {128, 128}}, targets);
    for (size_t i = 0; i < 4; ++i) {
        ASSERT_EQ(targets[i].rects.size(), 1u) << i;
        // GDI keeps red in the low byte, so 255,0,0 is 0x000000FF, and the texture is cleared with
        // that number as it stands.
        EXPECT_EQ(targets[i].corners[0], 0x000000FFu) << i;  // the GDI colour "255,0,0", alpha 0
    }
    EXPECT_EQ(targets[1].rects[0], (RECT{0, 128, 128, 256}));
    EXPECT_EQ(targets[2].rects[0], (RECT{128, 0, 256, 128}));
    // The fifth does not fit: drawn into a temporary texture and presented at once.
    EXPECT_EQ(targets[4].rects, (std::vector<RECT>{{0, 0, 128, 128}}));
    EXPECT_TRUE(manager.GetQueue().empty());
    EXPECT_FALSE(manager.IsDrawingIntoTemporary());
}

TEST_F(PiercedManagerTest, EndWithNothingQueuedReadsNothingBack) {
    PiercedRenderManager manager;
    gdi::Bitmap* bitmap = manager.GetSharedTexture()->GetBackBmp().get();
    ASSERT_NE(bitmap, nullptr);
    // A marker: reading the texture back would overwrite it with rendered pixels.
    bitmap->SetPixel(0, 0, 0x12345678u);
    ASSERT_TRUE(manager.Begin());
    EXPECT_TRUE(manager.End());
    EXPECT_EQ(bitmap->Pixel(0, 0), 0x12345678u);
}

TEST_F(PiercedManagerTest, ARemovedPlaceIsNotPresented) {
    PiercedRenderManager manager;
    manager.SetWrapperCount(2);
    std::vector<RecordingPresenter> targets(2);
    ASSERT_TRUE(manager.Begin());
    for (RecordingPresenter& target : targets) {
        manager.AddWrapper(128, 128);
        manager.WrapperMultiSampleBegin(&target);
        manager.WrapperMultiSampleEnd(&target);
        manager.WrapperPresent(&target);
    }
    // WrapperPresent has only queued the place, and the push waits for End, so it can still be
    // withdrawn. The second call finds no place of this target and returns false.
    EXPECT_TRUE(manager.RemoveWrapper(&targets[0]));
    EXPECT_FALSE(manager.RemoveWrapper(&targets[0]));
    manager.End();
    EXPECT_TRUE(targets[0].rects.empty());
    EXPECT_EQ(targets[1].rects.size(), 1u);
}

TEST_F(PiercedManagerTest, APlaceOutsideTheBitmapIsNotPushed) {
    PiercedRenderManager manager;
    std::vector<RecordingPresenter> targets(1);
    // 600 is beyond the largest shared size, 512, yet AddWrapper and End still return true, as
    // Frame checks: the failure shows only in the log and in the missing push.
    Frame(manager, {{600, 600}}, targets);
    EXPECT_TRUE(mLog.Has(LogLevel::Error, "can' find suit texture size.cx=600 size.cy=600"));
    EXPECT_TRUE(mLog.Has(LogLevel::Error, "place outside the bitmap"));
    EXPECT_TRUE(targets[0].rects.empty());
}

TEST_F(PiercedManagerTest, LayeredTargetsShowTheirOwnPlaceOnTheDesktop) {
    SetPiercedWndCreator([this](SIZE size) { return std::make_unique<LayeredWindow>(size, mApp.mainWindow); });
    PiercedWrapper first(128, 128);
    PiercedWrapper second(128, 128);
    first.mUpdateTopLeft = {10, 10};
    second.mUpdateTopLeft = {200, 100};
    PiercedRenderManager manager;
    manager.SetWrapperCount(2);
    ASSERT_TRUE(manager.Begin());
    for (auto [target, colour] : {std::pair{&first, 0xFF20C040u}, std::pair{&second, 0xFFC02040u}}) {
        manager.AddWrapper(128, 128);
        manager.WrapperMultiSampleBegin(target);
        mEngine.ClearColor(colour);  // fills the place's viewport
        manager.WrapperMultiSampleEnd(target);
        manager.WrapperPresent(target);
    }
    EXPECT_TRUE(manager.End());
    // The screen is an array of rows of 400 pixels, so (x, y) is at y * 400 + x. (20, 20) lies in
    // the first window, which starts at (10, 10), and (210, 110) in the second, which starts at
    // (200, 100).
    const std::vector<uint32_t> screen = win::ComposeScreen({400, 300});
    EXPECT_EQ(screen[20 * 400 + 20] & 0xFFFFFF, 0x20C040u);
    EXPECT_EQ(screen[110 * 400 + 210] & 0xFFFFFF, 0xC02040u);
    EXPECT_EQ(screen[250 * 400 + 150] & 0xFFFFFF, 0u);  // the desktop between them
    // The creator holds a pointer to this fixture, so it is cleared before the fixture goes.
    SetPiercedWndCreator(nullptr);
}

}  // namespace
}  // namespace tavlin::test
