#include <gtest/gtest.h>

#include "library/common/ClientOptions.h"
#include "library/common/RedirectUrl.h"
#include "library/common/UserInfo.h"
#include "tests/library/common/LogCapture.h"

namespace tavlin {
namespace {

class RedirectUrlTest : public ::testing::Test {
protected:
    void SetUp() override {
        Helper::SetStringResourceSource([this](int32_t id) {
            if (id == Helper::kRedirectUrlStringId) return mPattern;
            return id == 300 ? std::string("/client/pets?a=1&b=2") : std::string();
        });
        mSaved = UserInfo::GetInstance();
        UserInfo::GetInstance().mAccountId = 456;
        UserInfo::GetInstance().mSessionId = "s3ss";
    }
    void TearDown() override {
        Helper::SetStringResourceSource(nullptr);
        UserInfo::GetInstance() = mSaved;
    }

    std::string mPattern = "http://%s/client/user/redirect/%d/%s/?url=%s";
    UserInfo mSaved{"/nonexistent/"};
};

TEST_F(RedirectUrlTest, FormatsHostAccountSessionAndTarget) {
    const std::string prefix = "http://" + gClientConst.WebHost + "/client/user/redirect/456/s3ss/?url=";
    EXPECT_EQ(Helper::MakeRedirectUrl("/client/shop"), prefix + "/client/shop");
    EXPECT_EQ(Helper::MakeRedirectUrlById(300), prefix + "/client/pets?a=1&b=2");
}

TEST_F(RedirectUrlTest, APatternThatDoesNotFitGivesNothing) {
    test::LogCapture log;
    mPattern = "http://%s/%d";
    EXPECT_EQ(Helper::MakeRedirectUrl("/x"), "");
    EXPECT_EQ(log.Lines().size(), 1u);
}

}  // namespace
}  // namespace tavlin
