/*
 * Hands SandboxBlocker displays and helper programs that cannot work and compares the reason it
 * returns word for word. The checks that need a running X server are skipped where Xvfb is not
 * available.
 */
#include "platform/web/webkit/SandboxCheck.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/platform/web/webkit/WebKitTestSupport.h"

namespace web::webkit {
namespace {

TEST(SandboxCheck, DisplaysOutOfTheSandboxReachAreRefused) {
    for (const std::string display : {"remote:0", "localhost:10.0", "", ":x", ":1234567890"})
        EXPECT_EQ(SandboxBlocker(display), "the display \"" + display + "\" is not a local one");
    Xvfb abstractOnly("320x240x24", {"-nolisten", "unix"});
    if (abstractOnly.Name().empty()) GTEST_SKIP() << "Xvfb is not available";
    // Drops the leading colon: the display ":99" gives "99", and the expected path ends in X99.
    const std::string number = abstractOnly.Name().substr(1);
    EXPECT_EQ(SandboxBlocker(abstractOnly.Name()),
              "the display " + abstractOnly.Name() + " has no socket file (/tmp/.X11-unix/X" + number + ")");
}

TEST(SandboxCheck, MissingHelpersAreNamed) {
    if (SharedDisplay().empty()) GTEST_SKIP() << "Xvfb is not available";
    EXPECT_EQ(SandboxBlocker(SharedDisplay(), {"/nonexistent/bwrap", "/usr/bin/xdg-dbus-proxy"}),
              "/nonexistent/bwrap is not installed");
    EXPECT_EQ(SandboxBlocker(SharedDisplay(), {"/usr/bin/bwrap", "/nonexistent/proxy"}),
              "/nonexistent/proxy is not installed");
    // Both programs exist, so this gets past the check for missing helpers; /usr/bin/false then
    // exits with 1, the status the reason quotes.
    EXPECT_EQ(SandboxBlocker(SharedDisplay(), {"/usr/bin/false", "/usr/bin/true"}),
              "/usr/bin/false cannot make its namespaces or reach the display here (status 1)");
}

}  // namespace
}  // namespace web::webkit
