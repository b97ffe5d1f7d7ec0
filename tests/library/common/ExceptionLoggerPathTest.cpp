/*
 * Checks which path CExceptionLogger chooses for its report file, with TAVLIN_HOME absent and then
 * set. In both blocks the variable is in place before Install and the path is read after it.
 * Restore then ends that installation, so the second block starts afresh and the handler doesn't
 * outlast the test.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "library/common/ExceptionLogger.h"
#include "platform/sys/Process.h"
#include "tests/ScopedEnv.h"
#include "tests/support/TempFolder.h"

namespace tavlin {
namespace {

// An installed program's folder cannot be written: the crash report's file goes to the state folder.
TEST(ExceptionLoggerPath, TheReportFileIsInTheStateFolderUnlessOneFolderHoldsEverything) {
    const test::TempFolder temp("tavlin-crash");
    const std::string root = temp.Dir();
    ScopedEnv state("XDG_STATE_HOME", root.c_str());
    {
        ScopedEnv home("TAVLIN_HOME", nullptr);
        CExceptionLogger::Install();
        EXPECT_EQ(CExceptionLogger::GetReportPath(), root + "/tavlin/tavlin.exception");
        CExceptionLogger::Restore();
    }
    {
        ScopedEnv home("TAVLIN_HOME", root.c_str());
        CExceptionLogger::Install();
        EXPECT_EQ(CExceptionLogger::GetReportPath(), sys::GetProgramPath() + ".exception");
        CExceptionLogger::Restore();
    }
}

}  // namespace
}  // namespace tavlin
