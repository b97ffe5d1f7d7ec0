/*
 * Gives chat tests that need no window a signed-in user, UTC, Chinese strings and a fresh program
 * folder, and restores the user and the string source afterwards.
 */
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>
#include <time.h>

#include <filesystem>
#include <memory>
#include <string>

#include "library/common/ConfigInstance.h"
#include "library/common/Helper.h"
#include "library/common/RedirectUrl.h"
#include "library/common/UserInfo.h"
#include "platform/ui/StringTable.h"
#include "tavlin_client/resources/ProgramResources.h"
#include "tests/library/common/TestApplication.h"
#include "tests/support/TempFolder.h"

namespace tavlin::test {

// 2026-12-13 12:34:56 UTC.
inline constexpr int64_t kNoon = 1797165296;

// The Chinese strings, time zone UTC, member 7 ("ana") signed in and a private program folder.
class ChatFixture : public ::testing::Test {
protected:
    void SetUp() override {
        resources::RegisterProgramResources();
        ui::SetStringLanguage(ui::kLanguageChinese);
        Helper::SetStringResourceSource([](int32_t id) { return ui::LoadString(id); });
        ::setenv("TZ", "UTC", 1);
        ::tzset();
        mHomeFolder = std::make_unique<TempFolder>("tavlin_chat");
        mHome = mHomeFolder->Path();
        ::setenv("TAVLIN_HOME", mHome.c_str(), 1);
        // Dropped after TAVLIN_HOME changes, so no configuration from the earlier folder is
        // carried into the test; TearDown does the same after unsetting it.
        ConfigInstance::DestroyInstance();
        // A copy by value, so SignIn can change the shared user freely and TearDown can write it
        // back.
        mSavedUser = UserInfo::GetInstance();
        SignIn(7);
    }
    void TearDown() override {
        UserInfo::GetInstance() = mSavedUser;
        Helper::SetStringResourceSource(nullptr);
        ::unsetenv("TAVLIN_HOME");
        ConfigInstance::DestroyInstance();
        mHomeFolder.reset();
    }
    static void SignIn(int32_t accountId) {
        UserInfo& user = UserInfo::GetInstance();
        user.mAccountId = accountId;
        // Cleared first so that the former account's folder does not remain. Account 0 stops here
        // and gets no folder.
        user.mUserFolder.clear();
        if (accountId != 0) user.MakeUserDirectory();
    }

    std::unique_ptr<TempFolder> mHomeFolder;  // a fresh one at each SetUp
    std::string mHome;                        // ends with '/'
    TestApplication mApp;
    UserInfo mSavedUser;
};

}  // namespace tavlin::test
