/*
 * Checks how web addresses are put together from a pattern, the host option, the signed-in user
 * and a target path. The fixture supplies the pattern through a replaceable string source and
 * fills the global UserInfo, so each address can be compared as a whole. Both are process-wide and
 * are put back after each test. Host parsing and percent encoding are also tested alone, without
 * the fixture.
 */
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
        // The lambda reads mPattern at each call, so a test can change the pattern after SetUp. It
        // captures the fixture, which is why TearDown has to unset it.
        Helper::SetStringResourceSource([this](int32_t id) {
            if (id == Helper::kRedirectUrlStringId) return mPattern;
            return id == 300 ? std::string("/client/pets?a=1&b=2") : std::string();
        });
        // The copy is taken before the fields are overwritten; the value mSaved was built with
        // serves just to construct it.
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

TEST_F(RedirectUrlTest, FormatsHostAccountSessionAndTheEncodedTarget) {
    const std::string prefix = "http://" + gClientConst.WebHost + "/client/user/redirect/456/s3ss/?url=";
    EXPECT_EQ(Helper::MakeRedirectUrl("/client/shop"), prefix + "%2Fclient%2Fshop");
    // The target's own "?", "=" and "&" are encoded too, so its whole query stays inside the one
    // url parameter.
    EXPECT_EQ(Helper::MakeRedirectUrlById(300), prefix + "%2Fclient%2Fpets%3Fa%3D1%26b%3D2");
}

TEST_F(RedirectUrlTest, CarriesTheSessionOfTheMomentItIsMade) {
    const std::string first = Helper::MakeRedirectUrl("/help");
    UserInfo::GetInstance().mSessionId = "fresh";
    EXPECT_NE(first.find("/s3ss/"), std::string::npos);
    EXPECT_NE(Helper::MakeRedirectUrl("/help").find("/fresh/"), std::string::npos);
}

// A session from outside cannot change the path or add a query.
TEST_F(RedirectUrlTest, TheSessionIsEncoded) {
    UserInfo::GetInstance().mSessionId = "a/../b?url=//x";
    EXPECT_NE(Helper::MakeRedirectUrl("/help").find("/a%2F..%2Fb%3Furl%3D%2F%2Fx/?url="), std::string::npos);
}

// A target must begin with exactly one slash. Browsers read "//elsewhere/x" as an address on
// another host, so it is refused like a full URL.
TEST_F(RedirectUrlTest, OnlyPathsOfTheSiteAreTargets) {
    test::LogCapture log;
    for (const char* target : {"http://elsewhere/", "//elsewhere/x", "help", ""}) {
        EXPECT_EQ(Helper::MakeRedirectUrl(target), "") << target;
    }
}

TEST_F(RedirectUrlTest, AnHttpsHostKeepsItsScheme) {
    EXPECT_EQ(Helper::FormatWebAddress("https://web.example:8443", Helper::kRedirectUrlStringId, {"1", "s", "t"}),
              "https://web.example:8443/client/user/redirect/1/s/?url=t");
    EXPECT_EQ(Helper::FormatWebAddress("http://web.example", Helper::kRedirectUrlStringId, {"1", "s", "t"}),
              "http://web.example/client/user/redirect/1/s/?url=t");
}

// A port is cut off only if digits alone follow the colon, so "host:" and "host:80a" stay whole.
// Colons inside the brackets of an IPv6 address do not count.
TEST(WebDomain, IsTheHostWithoutSchemeAndPort) {
    const struct {
        const char* option;
        const char* domain;
    } cases[] = {
        {"127.0.0.1:58747", "127.0.0.1"},
        {"http://www.tavlin.example:8080", "www.tavlin.example"},
        {"https://www.tavlin.example", "www.tavlin.example"},
        {"[::1]:8080", "[::1]"},
        {"[::1]", "[::1]"},
        {"host:", "host:"},
        {"host:80a", "host:80a"},
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(Helper::WebDomain(c.option), c.domain) << c.option;
}

// Encoding works byte by byte with upper-case digits, and a space becomes %20, not a plus sign.
TEST(PercentEncode, KeepsOnlyUnreservedBytes) {
    EXPECT_EQ(Helper::PercentEncode("aZ09-_.~"), "aZ09-_.~");
    EXPECT_EQ(Helper::PercentEncode("/?&=#+ "), "%2F%3F%26%3D%23%2B%20");
    EXPECT_EQ(Helper::PercentEncode("\xe5\xa1"), "%E5%A1");
}

// Two fields cannot take four values: the result is empty and one line is logged.
TEST_F(RedirectUrlTest, APatternThatDoesNotFitGivesNothing) {
    test::LogCapture log;
    mPattern = "http://%s/%d";
    EXPECT_EQ(Helper::MakeRedirectUrl("/x"), "");
    EXPECT_EQ(log.Lines().size(), 1u);
}

}  // namespace
}  // namespace tavlin
