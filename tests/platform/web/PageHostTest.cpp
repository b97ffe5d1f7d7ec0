/*
 * Checks by a table of addresses that a page counts as the configured host's only if it is http or
 * https and its host and port both match.
 */
#include "platform/web/PageHost.h"

#include <gtest/gtest.h>

namespace {

TEST(PageHost, OnlyPagesOfTheConfiguredHost) {
    struct Case {
        const char* url;
        const char* host;
        bool allowed;
    };
    const Case cases[] = {
        {"http://127.0.0.1/client/home", "127.0.0.1", true},
        {"HTTPS://WWW.Example.test/x", "www.example.test", true},
        {"http://127.0.0.1:80/", "127.0.0.1", true},
        {"http://127.0.0.1?x=1", "127.0.0.1", true},
        {"http://127.0.0.1:8080/", "127.0.0.1:8080", true},
        {"http://[::1]:8080/", "[::1]:8080", true},
        {"http://127.0.0.1:8080/", "127.0.0.1", false},
        {"http://127.0.0.1/", "127.0.0.1:8080", false},
        {"http://evil.test/", "127.0.0.1", false},
        {"http://127.0.0.1.evil.test/", "127.0.0.1", false},
        {"http://127.0.0.1@evil.test/", "127.0.0.1", false},
        {"http://evil.test\\@127.0.0.1/", "127.0.0.1", false},
        {"http://evil.test#@127.0.0.1/", "127.0.0.1", false},
        {"file:///127.0.0.1/page.html", "127.0.0.1", false},
        {"javascript://127.0.0.1/", "127.0.0.1", false},
        {"127.0.0.1/", "127.0.0.1", false},
        {"http://127.0.0.1:x/", "127.0.0.1", false},
        {"http://127.0.0.1:99999/", "127.0.0.1", false},
        {"http:///", "127.0.0.1", false},
        {"", "127.0.0.1", false},
        {"http://127.0.0.1/", "", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(web::IsPageOfHost(c.url, c.host), c.allowed) << c.url << " " << c.host;
}

}  // namespace
