/*
 * Gives the engine setup two lists of module paths that cannot work, one naming only files that do
 * not exist and one ending in a plain text file, and collects what is logged as an error. For each
 * list the warm-up must return false and the engines created after it must be headless. The log
 * sink, the script engine hooks and the display backend are set outside the test's own objects, so
 * they are put back at the end.
 */
#include "platform/web/EngineModule.h"

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/Log.h"
#include "platform/web/EngineSettings.h"
#include "platform/web/HeadlessEngine.h"
#include "platform/win/Display.h"
#include "tests/platform/win/Xvfb.h"
#include "tests/support/TempFolder.h"

namespace web {
namespace {

// A program whose page engine's module is missing or broken shows its pages without script and logs
// why once, as an error; it does not end.
TEST(EngineModuleTest, AMissingOrBrokenModuleIsLoggedOnceAndPagesShowWithoutScript) {
    Xvfb server;
    if (server.Name().empty()) GTEST_SKIP() << "Xvfb is not available";
    ASSERT_TRUE(win::UseDisplayBackend(win::CreateX11Backend(server.Name())));
    tavlin::test::TempFolder temp("tavlin-module");
    const std::string broken = temp.Dir() + "tavlin-webkit.so";
    std::ofstream(broken) << "not a module";
    std::vector<std::string> errors;
    ui::SetLogSink([&](ui::LogLevel level, const std::string& text) {
        if (level == ui::LogLevel::Error) errors.push_back(text);
    });
    struct Case {
        std::vector<std::string> paths;
        std::string error;
    };
    const Case cases[] = {
        {{temp.Dir() + "none.so", "/nowhere/tavlin-webkit.so"},
         "the page engine's module is missing (looked for " + temp.Dir() + "none.so, /nowhere/tavlin-webkit.so)"},
        {{temp.Dir() + "none.so", broken}, "the page engine's module cannot be loaded: " + broken},
    };
    for (const Case& c : cases) {
        // Cleared per list, so the count of one below covers the warm-up and both engine creations
        // together.
        errors.clear();
        UseEngineModule(c.paths);
        const EngineSettings settings;
        EXPECT_FALSE(WarmUpEngine(settings));
        for (int view = 0; view < 2; ++view) {
            const std::unique_ptr<Engine> engine = CreateEngine(settings);
            EXPECT_NE(dynamic_cast<HeadlessEngine*>(engine.get()), nullptr);
        }
        ASSERT_EQ(errors.size(), 1u) << c.error;
        // rfind from position 0 can only match at the start, so this is a prefix test and the
        // message may go on after the expected text.
        EXPECT_EQ(errors[0].rfind(c.error, 0), 0u) << errors[0];
    }
    // The sink writes to the local errors vector, so it has to go before that vector does.
    ui::SetLogSink({});
    SetScriptEngineMaker(nullptr);
    SetScriptEngineWarmUp(nullptr);
    win::UseDisplayBackend(win::CreateHeadlessBackend(640, 480));
}

}  // namespace
}  // namespace web
