/*
 * Drives the desktop screenshot with a test application's clock, so the delay passes without
 * waiting. The fixture sets up a 64 by 48 headless display and starts the clock. Each test builds
 * the shot, sends the first-user event, ticks around the delay and then judges the result by the
 * first bytes of the file on disk.
 */
#include "tavlin_client/app/DesktopScreenshot.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "library/common/EventType.h"
#include "library/common/Helper.h"
#include "library/common/LEC.h"
#include "platform/win/Display.h"
#include "tests/library/common/TestApplication.h"
#include "tests/support/TempFolder.h"

namespace tavlin {
namespace {

class DesktopScreenshotTest : public ::testing::Test {
protected:
    DesktopScreenshotTest() {
        win::UseDisplayBackend(win::CreateHeadlessBackend(64, 48));
        app.clock.Start();
    }

    static void FirstUserLoaded() { Helper::SendEvent(EventType::Logic, LEC::FirstUserLoaded); }
    // The file's first bytes, empty when there is none.
    std::string Signature() const {
        // A file shorter than four bytes fails the read too, so it counts as no picture, just like
        // a missing one.
        std::string bytes(4, '\0');
        std::ifstream in(path, std::ios::binary);
        return in.read(bytes.data(), 4) ? bytes : std::string();
    }

    test::TestApplication app;
    test::TempFolder temp{"tavlin-desktop-shot"};
    // Declared after the folder because its initializer asks the folder for the name.
    const std::string path = temp.File("desktop.png");
};

TEST_F(DesktopScreenshotTest, TheHeadlessDesktopIsWrittenOnceSomeSecondsAfterTheFirstDressing) {
    DesktopScreenshot shot(path);
    // Twice the delay passes with no event, which shows that the wait counts from the event and
    // not from the construction.
    app.Tick(DesktopScreenshot::kDelayMs * 2);
    EXPECT_EQ(Signature(), "");  // nobody dressed yet
    FirstUserLoaded();
    // The repeated event must not bring a second picture: a second line of output would break the
    // exact match below.
    FirstUserLoaded();
    app.Tick(DesktopScreenshot::kDelayMs - 100);
    EXPECT_EQ(Signature(), "");
    ::testing::internal::CaptureStdout();
    // The clock stood 100 ms short of the delay; this step takes it 100 ms past.
    app.Tick(200);
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "tavlin: the headless desktop after sign-in is in " + path + "\n");
    EXPECT_EQ(Signature(), "\x89PNG");
    // With the file gone, only a new write could bring the signature back.
    std::filesystem::remove(path);
    app.Tick(DesktopScreenshot::kDelayMs * 2);
    EXPECT_EQ(Signature(), "");  // once
}

TEST_F(DesktopScreenshotTest, AskedToItEndsTheRunOnceThePictureIsWritten) {
    DesktopScreenshot shot(path, true);
    FirstUserLoaded();
    ::testing::internal::CaptureStdout();
    app.Tick(DesktopScreenshot::kDelayMs - 100);
    EXPECT_EQ(app.stops, 0);
    app.Tick(200);
    const std::string said = ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(Signature(), "\x89PNG");
    EXPECT_EQ(app.stops, 1);
    EXPECT_NE(said.find("TAVLIN_STAY=1 keeps it running"), std::string::npos) << said;
}

TEST_F(DesktopScreenshotTest, NothingWithoutAPath) {
    DesktopScreenshot shot("");
    FirstUserLoaded();
    app.Tick(DesktopScreenshot::kDelayMs * 2);
    EXPECT_EQ(Signature(), "");
}

}  // namespace
}  // namespace tavlin
