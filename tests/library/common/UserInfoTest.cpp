/*
 * Covers what the client derives for an account: its folder, its snapshot path, its domain and
 * whether a body card is one of the defaults. The fixture gives each test a temporary home folder
 * with an empty "common" folder in it.
 */
#include <gtest/gtest.h>


#include <filesystem>
#include <fstream>

#include "library/common/ClientOptions.h"
#include "library/common/UserInfo.h"
#include "tests/support/TempFolder.h"

namespace tavlin {
namespace {

TEST(MakeUserFolderTest, FoldersOfTheFirstFiveDigits) {
    struct Case {
        int32_t account;
        const char* folder;
    } cases[] = {
        {456, "/user_files/0/0/4/5/6/00456"},
        {0, "/user_files/0/0/0/0/0/00000"},
        {12345, "/user_files/1/2/3/4/5/12345"},
        {1234567, "/user_files/1/2/3/4/5/1234567"},
    };
    // The number is padded to five digits, the first five each name a level, and the whole number
    // names the last folder: 456 becomes 00456 under 0/0/4/5/6, and 1234567 keeps all its digits
    // under 1/2/3/4/5.
    for (const Case& c : cases) {
        // The old text shows that the result replaces what was in out.
        std::string out = "stale";
        MakeUserFolder(c.account, out);
        EXPECT_EQ(out, c.folder) << c.account;
    }
}

class UserInfoTest : public ::testing::Test {
protected:
    void SetUp() override { std::filesystem::create_directories(mHome / "common"); }
    std::string Home() const { return mTemp.Path(); }

    test::TempFolder mTemp{"tavlin_user"};
    // Has to stay below mTemp, because members are initialised in the order of declaration.
    std::filesystem::path mHome = mTemp.Path();
};

TEST_F(UserInfoTest, DomainComesFromTheDomainFile) {
    // Without the file the domain is 1.
    EXPECT_EQ(UserInfo(Home()).mDomainId, 1);
    std::ofstream(mHome / "common/domain.ini") << "[DOMAIN]\nDEFAULT_DOMAIN_ID=7\n";
    EXPECT_EQ(UserInfo(Home()).mDomainId, 7);
}

TEST_F(UserInfoTest, FolderAndSnapshotPath) {
    UserInfo user(Home());
    user.mAccountId = 456;
    user.MakeUserDirectory();
    EXPECT_EQ(user.mUserFolder, "/user_files/0/0/4/5/6/00456");
    EXPECT_EQ(user.GetSnapshotPath(), "/user_files/0/0/4/5/6/00456/snapshot/snapshot_small.bmp");
    user.mUserFolder = "/other";
    // The path follows the account id, so changing mUserFolder does not move it.
    EXPECT_EQ(user.GetSnapshotPath(), "/user_files/0/0/4/5/6/00456/snapshot/snapshot_small.bmp");
}

TEST_F(UserInfoTest, DefaultBodyCards) {
    UserInfo user(Home());
    EXPECT_TRUE(user.IsDefaultBodyCard(gClientConst.FEMALE_BODY_CARD));
    EXPECT_TRUE(user.IsDefaultBodyCard(gClientConst.MALE_BODY_CARD));
    EXPECT_FALSE(user.IsDefaultBodyCard(gClientConst.MALE_BODY_CARD + 1));
}

}  // namespace
}  // namespace tavlin
