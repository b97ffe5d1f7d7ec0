/*
 * Fetches text over HTTP from the TransferTestHost server and checks what WebConnector::ConnectUrl
 * returns and leaves in its output string. SetUp writes two real files and registers scripted
 * replies for three other paths, and the tests address both kinds through Url. One test covers
 * bodies that arrive complete, the other covers replies and addresses that must give false.
 */
#include "library/client/net/WebConnector.h"

#include <gtest/gtest.h>

#include "tests/library/client/net/TransferTestHost.h"

namespace tavlin::test {
namespace {

using testservice::Failure;

class WebConnectorTest : public TransferTestHost {
protected:
    void SetUp() override {
        TransferTestHost::SetUp();
        WriteFile(Www() + "/page.txt", "hello page");
        WriteFile(Www() + "/empty.txt", "");
        mHost->SetFailure("/missing.txt", Failure{Failure::NotFound, "", 0});
        mHost->SetFailure("/chunked.txt", Failure{Failure::NoLength, "chunked page", 0});
        mHost->SetFailure("/cut.txt", Failure{Failure::Truncated, "half", 0});
    }

    std::string Url(const std::string& path) const { return "http://" + mHost->GetHostOption() + "/" + path; }
};

TEST_F(WebConnectorTest, PageArrivesWholeWithOrWithoutLength) {
    std::string out;
    EXPECT_TRUE(WebConnector::ConnectUrl(Url("page.txt"), out));
    EXPECT_EQ(out, "hello page");
    EXPECT_TRUE(WebConnector::ConnectUrl(Url("chunked.txt"), out));
    EXPECT_EQ(out, "chunked page");
}

TEST_F(WebConnectorTest, FailuresReturnFalseAndLeaveTheTextAlone) {
    // An empty body counts as a failure too. The limit of 4 is below both the 10 bytes of page.txt
    // and the 12 of chunked.txt, so it has to hold with and without an announced length.
    const struct Case {
        std::string url;
        size_t maxBytes;
    } cases[] = {
        {Url("empty.txt"), WebConnector::kMaxBytes},
        {Url("missing.txt"), WebConnector::kMaxBytes},
        {Url("cut.txt"), WebConnector::kMaxBytes},
        {Url("page.txt"), 4},
        {Url("chunked.txt"), 4},
        {"http://127.0.0.1:1/page.txt", WebConnector::kMaxBytes},
        {"file:///etc/hostname", WebConnector::kMaxBytes},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        std::string out = "before";
        EXPECT_FALSE(WebConnector::ConnectUrl(c.url, out, {}, c.maxBytes));
        EXPECT_EQ(out, "before");
    }
}

}  // namespace
}  // namespace tavlin::test
