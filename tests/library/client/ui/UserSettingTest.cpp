/*
 * Checks how the settings of an account find their file, fall back to defaults, save themselves
 * and report a failed save, and how the autostart entry is switched. Each test works in its own
 * ProgramHome. Setters write at once, so tests reread the file from disk instead of relying on the
 * object that was just changed. Failed saves are forced with a file size limit or with a plain
 * file in the folder's place.
 */
#include "library/client/ui/UserSetting.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "library/client/ui/AutoStart.h"
#include "library/common/Helper.h"
#include "library/common/SaveFailureNotice.h"
#include "tests/library/client/ui/ProgramHome.h"
#include "tests/library/common/LogCapture.h"
#include "tests/platform/sys/FileSizeLimit.h"

namespace {

namespace fs = std::filesystem;
using tavlin::UserSetting;

// A missing file gives an empty string, so the searches that follow fail in the test instead of
// ending it with an exception.
std::string ReadFile(const std::string& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST(UserSettingTest, ANewAccountReadsTheDefaultsFromItsMemberFolder) {
    tavlin::test::ProgramHome home;
    UserSetting* setting = UserSetting::GetInstance(42);
    // The id is padded to five digits, 42 to 00042. Each digit is a folder level, and a last
    // folder carries the whole padded id.
    EXPECT_EQ(setting->GetPath(), home.Path() + "user_files/0/0/0/4/2/00042/user.ini");
    EXPECT_TRUE(fs::is_directory(home.Path() + "user_files/0/0/0/4/2/00042"));
    EXPECT_FALSE(setting->GetAutoLogin());
    EXPECT_FALSE(setting->GetSavePwd());
    EXPECT_TRUE(setting->GetShowSelf());
    EXPECT_FALSE(setting->GetAutoStart());
    EXPECT_TRUE(setting->GetUseSound());
    // Asking for an account's settings also makes them the current ones.
    EXPECT_EQ(UserSetting::GetCurrent(), setting);
    EXPECT_NE(UserSetting::GetInstance(43), setting);
}

// The member's folder, and every folder made for it, is the user's alone from the moment it is made
// (under the loosest umask).
TEST(UserSettingTest, TheMemberFolderIsMadeTheUsersAlone) {
    tavlin::test::ProgramHome home;
    // With a umask of 0 the system removes no permission bits, so the folders get exactly the mode
    // the code asks for. The umask belongs to the whole process and is put back right after the
    // call.
    const mode_t umask = ::umask(0);
    UserSetting::GetInstance(42);
    ::umask(umask);
    std::string folder = home.Path() + "user_files";
    // Each piece is added to the path before it is checked, so the empty first piece checks
    // user_files itself.
    for (const char* level : {"", "/0", "/0", "/0", "/4", "/2", "/00042"}) {
        folder += level;
        struct stat info {};
        ASSERT_EQ(::stat(folder.c_str(), &info), 0) << folder;
        EXPECT_EQ(info.st_mode & 07777, 0700u) << folder;
    }
}

TEST(UserSettingTest, SettersSaveAtOnce) {
    tavlin::test::ProgramHome home;
    UserSetting* setting = UserSetting::GetInstance(42);
    EXPECT_TRUE(setting->SetSavePwd(true));
    EXPECT_TRUE(setting->SetUseSound(false));
    const std::string text = ReadFile(setting->GetPath());
    EXPECT_NE(text.find("SavePwd = 1"), std::string::npos) << text;
    EXPECT_NE(text.find("UseSound = 0"), std::string::npos) << text;
}

// A full disk: the member is told once, the file stays as it was, and the change reaches the disk
// when the settings go at exit.
TEST(UserSettingTest, AFailedSaveIsToldOnceAndWrittenAtExit) {
    tavlin::test::ProgramHome home;
    // A failed save is told only once until this reset, so an earlier test could otherwise use up
    // the notice. The reset at the end does the same for later tests.
    tavlin::ResetSaveFailureNotices();
    std::vector<std::string> prompts;
    auto oldHook = tavlin::Helper::Hooks().promptBox;
    tavlin::Helper::Hooks().promptBox = [&prompts](const std::string& text, win::HWND, bool, uint32_t) {
        prompts.push_back(text);
    };
    UserSetting* setting = UserSetting::GetInstance(42);
    // This save succeeds and creates the file, so there is content to compare after the failed
    // ones.
    ASSERT_TRUE(setting->SetUseSound(true));
    const std::string path = setting->GetPath();
    const std::string before = ReadFile(path);
    {
        // The limit holds only within this block, so the write at release can succeed. Two setters
        // fail here, yet one prompt is expected.
        FileSizeLimit full(1);
        EXPECT_FALSE(setting->SetUseSound(false));
        EXPECT_FALSE(setting->SetSavePwd(true));
    }
    EXPECT_EQ(ReadFile(path), before);
    EXPECT_EQ(prompts, std::vector<std::string>{tavlin::Helper::LoadResourceString(787)});
    // Writes the changes that could not be saved before. The path was copied earlier because the
    // setting object must not be used after this call.
    UserSetting::ReleaseAll();
    const std::string text = ReadFile(path);
    EXPECT_NE(text.find("UseSound = 0"), std::string::npos) << text;
    EXPECT_NE(text.find("SavePwd = 1"), std::string::npos) << text;
    tavlin::Helper::Hooks().promptBox = oldHook;
    tavlin::ResetSaveFailureNotices();
}

TEST(UserSettingTest, ShowIdsAreJoinedOnceEachAndAnEmptyListMeansNoPet) {
    tavlin::test::ProgramHome home;
    UserSetting* setting = UserSetting::GetInstance(42);
    std::vector<int32_t> ids;
    setting->GetShowIds(ids);
    EXPECT_TRUE(ids.empty());

    // The repeated 5 is stored once and the order of first appearance is kept.
    setting->SetShowIds({5, 7, 5});
    EXPECT_NE(ReadFile(setting->GetPath()).find("ShowIds = 5,7"), std::string::npos);
    setting->GetShowIds(ids);
    EXPECT_EQ(ids, (std::vector<int32_t>{5, 7}));

    ids.clear();
    setting->SetShowIds({});
    setting->GetShowIds(ids);
    // An empty list that was stored reads back as the single entry -1, while a list that was not
    // set at all, as at the start of this test, reads back empty.
    EXPECT_EQ(ids, std::vector<int32_t>{-1});
}

TEST(UserSettingTest, AStoredListWithAnEmptyPieceReadsItAsZero) {
    tavlin::test::ProgramHome home;
    fs::create_directories(home.Path() + "user_files/0/0/0/4/2/00042");
    // Written before GetInstance so that the settings find it. The key has no spaces around the
    // equals sign, unlike in a saved file, and is read all the same.
    std::ofstream(home.Path() + "user_files/0/0/0/4/2/00042/user.ini") << "[PetPlayer]\nShowIds=3,,9\n";
    std::vector<int32_t> ids;
    UserSetting::GetInstance(42)->GetShowIds(ids);
    // The empty piece between the commas keeps its place as 0, so 9 stays third.
    EXPECT_EQ(ids, (std::vector<int32_t>{3, 0, 9}));
}

TEST(UserSettingTest, AnUnwritableMemberFolderIsLoggedAndReportedAsNotSaved) {
    tavlin::test::ProgramHome home;
    std::ofstream(home.Path() + "user_files") << "a file where the folder belongs";
    tavlin::test::LogCapture log;
    // GetInstance still returns a usable object when the folder cannot be made; the failure shows
    // in the setter's result and in the log.
    EXPECT_FALSE(UserSetting::GetInstance(42)->SetAutoLogin(true));
    EXPECT_TRUE(log.Has(tavlin::LogLevel::Error, "settings not saved"));
}

TEST(AutoStartTest, OnWritesTheAutostartEntryAndOffDeletesIt) {
    tavlin::test::ProgramHome home;
    const std::string entry = home.ConfigHome() + "/autostart/tavlin-tavlin.desktop";
    EXPECT_FALSE(tavlin::AutoStart::IsOn());
    ASSERT_TRUE(tavlin::AutoStart::Set(true));
    EXPECT_TRUE(tavlin::AutoStart::IsOn());
    // The entry has to name the program by its full path in the home folder.
    EXPECT_NE(ReadFile(entry).find(home.Path() + "tavlin"), std::string::npos) << ReadFile(entry);
    EXPECT_TRUE(tavlin::AutoStart::Set(false));
    EXPECT_FALSE(fs::exists(entry));
    EXPECT_FALSE(tavlin::AutoStart::IsOn());
    // Switching off when no entry exists counts as success, so callers need not check first.
    EXPECT_TRUE(tavlin::AutoStart::Set(false));
}

}  // namespace
