#include "platform/sys/DataDir.h"

#include <gtest/gtest.h>
#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <optional>
#include <string>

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

TEST(DataDirTest, FollowsTheDataHomeThenHomeThenThePasswdEntry) {
    const passwd* entry = ::getpwuid(::getuid());
    ASSERT_NE(entry, nullptr);
    const struct {
        const char* dataHome;
        const char* home;
        std::string expected;
    } cases[] = {
        {"/data", "/home/x", "/data/tavlin"},
        {"relative", "/home/x", "/home/x/.local/share/tavlin"},
        {nullptr, "/home/x", "/home/x/.local/share/tavlin"},
        {nullptr, nullptr, std::string(entry->pw_dir) + "/.local/share/tavlin"},
        {nullptr, "", std::string(entry->pw_dir) + "/.local/share/tavlin"},
        {nullptr, "relative", std::string(entry->pw_dir) + "/.local/share/tavlin"},
    };
    for (const auto& c : cases) {
        ScopedEnv data("XDG_DATA_HOME", c.dataHome);
        ScopedEnv home("HOME", c.home);
        EXPECT_EQ(sys::UserDataDir(), c.expected) << (c.dataHome ? c.dataHome : "-") << ' ' << (c.home ? c.home : "-");
    }
}

}  // namespace
