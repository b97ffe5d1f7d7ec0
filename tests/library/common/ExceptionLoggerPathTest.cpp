#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "library/common/ExceptionLogger.h"
#include "platform/sys/Process.h"

namespace tavlin {
namespace {

// Sets or clears an environment variable for the life of a test.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const char* value) : mName(name) {
        if (const char* old = std::getenv(name)) mOld = old;
        if (value)
            ::setenv(name, value, 1);
        else
            ::unsetenv(name);
    }
    ~ScopedEnv() {
        if (mOld)
            ::setenv(mName, mOld->c_str(), 1);
        else
            ::unsetenv(mName);
    }

private:
    const char* mName;
    std::optional<std::string> mOld;
};

// An installed program's folder cannot be written: the crash report's file goes to the state folder.
TEST(ExceptionLoggerPath, TheReportFileIsInTheStateFolderUnlessOneFolderHoldsEverything) {
    char pattern[] = "/tmp/tavlin-crash-XXXXXX";
    const std::string root = ::mkdtemp(pattern);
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
    std::filesystem::remove_all(root);
}

}  // namespace
}  // namespace tavlin
