/*
 * Checks where the program keeps its per-user files and how those folders are made and trimmed.
 * The environment is changed for each case, the path function is called, and the result is
 * compared with the expected order: the XDG variable, then the home folder, then the password
 * entry. The later tests work on real folders under a temporary root.
 */
#include "platform/sys/DataDir.h"

#include <gtest/gtest.h>
#include <pwd.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "tests/ScopedEnv.h"
#include "tests/support/TempFolder.h"

namespace {

TEST(DataDirTest, FollowsTheDataHomeThenHomeThenThePasswdEntry) {
    // The expected paths take the home folder from the password entry of the user running the
    // test. They are copied into the table before the code under test runs, because a later lookup
    // may overwrite this record.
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
    // The XDG rules say that a relative path is to be ignored, so "relative" acts like an unset
    // variable. For HOME, an empty or relative value likewise leads on to the password entry.
    for (const auto& c : cases) {
        ScopedEnv data("XDG_DATA_HOME", c.dataHome);
        ScopedEnv home("HOME", c.home);
        EXPECT_EQ(sys::UserDataDir(), c.expected) << (c.dataHome ? c.dataHome : "-") << ' ' << (c.home ? c.home : "-");
    }
}

TEST(DataDirTest, EachKindFollowsItsVariableThenItsPlaceUnderHome) {
    const struct {
        sys::UserFolder kind;
        const char* variable;
        const char* underHome;
    } kinds[] = {
        {sys::UserFolder::Config, "XDG_CONFIG_HOME", "/home/x/.config/tavlin"},
        {sys::UserFolder::Cache, "XDG_CACHE_HOME", "/home/x/.cache/tavlin"},
        {sys::UserFolder::Data, "XDG_DATA_HOME", "/home/x/.local/share/tavlin"},
        {sys::UserFolder::State, "XDG_STATE_HOME", "/home/x/.local/state/tavlin"},
    };
    ScopedEnv home("HOME", "/home/x");
    for (const auto& k : kinds) {
        {
            // The inner block ends this setting before the relative one is made for the same
            // variable.
            ScopedEnv set(k.variable, "/base");
            EXPECT_EQ(sys::UserDir(k.kind), "/base/tavlin") << k.variable;
        }
        ScopedEnv relative(k.variable, "base");
        EXPECT_EQ(sys::UserDir(k.kind), k.underHome) << k.variable;
    }
}

TEST(DataDirTest, MakeUserDirMakesAPrivateFolder) {
    const tavlin::test::TempFolder temp("tavlin-datadir");
    const std::string root = temp.Dir();
    // Neither deep nor state exists yet, so the parents have to be made as well. The returned path
    // ends in a slash, unlike the one from UserDir.
    ScopedEnv state("XDG_STATE_HOME", (root + "/deep/state").c_str());
    EXPECT_EQ(sys::MakeUserDir(sys::UserFolder::State), root + "/deep/state/tavlin/");
    // The mask drops the bits that are not permissions; what remains has to be exactly 0700.
    EXPECT_EQ(
        std::filesystem::status(root + "/deep/state/tavlin").permissions() & std::filesystem::perms::all,
        std::filesystem::perms::owner_all);
    EXPECT_EQ(sys::MakeUserDir(sys::UserFolder::State), root + "/deep/state/tavlin/");  // again: as it is
    // With a regular file where the base folder should be, no folder can be made inside it, and
    // the failure is reported as an empty string.
    std::ofstream(root + "/file") << "x";
    ScopedEnv blocked("XDG_STATE_HOME", (root + "/file").c_str());
    EXPECT_EQ(sys::MakeUserDir(sys::UserFolder::State), "");
}

TEST(DataDirTest, KeepNewestFilesRemovesTheOldestOfTheSuffix) {
    const tavlin::test::TempFolder temp("tavlin-datadir");
    const std::string root = temp.Dir();
    for (const char* name : {"20260101_000000_report.csv", "20260103_000000_report.csv",
                             "20260102_000000_report.csv", "20250101_000000_other.txt"})
        std::ofstream(root + "/" + name) << "x";
    // Three names end in the suffix and two may stay, so 20260101 goes. The .txt file has the
    // oldest date but another suffix, so it is neither counted nor removed.
    sys::KeepNewestFiles(root, "_report.csv", 2);
    std::vector<std::string> left;
    for (const auto& entry : std::filesystem::directory_iterator(root))
        left.push_back(entry.path().filename());
    // A directory is listed in no particular order, so the names are sorted before comparing.
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::string>{"20250101_000000_other.txt", "20260102_000000_report.csv",
                                              "20260103_000000_report.csv"}));
}

}  // namespace
