/*
 * Runs win::ChooseDisplay once for each row of a table of TAVLIN_DISPLAY and DISPLAY values, and
 * compares the name and problem text it returns. Each row yields either a name or a problem, with
 * the other left empty.
 */
#include "platform/win/DisplayChoice.h"

#include <gtest/gtest.h>

#include "tests/ScopedEnv.h"

namespace {

TEST(DisplayChoice, TheEnvironmentNamesTheDisplayOrSaysWhyNone) {
    // An empty value counts as unset. A value in TAVLIN_DISPLAY wins over DISPLAY, and an unknown
    // one is an error even when DISPLAY could serve.
    struct Case {
        const char* tavlinDisplay;  // null: unset
        const char* display;
        const char* name;
        const char* problem;
    } cases[] = {
        {"headless", nullptr, "headless", ""},
        {"headless", ":5", "headless", ""},
        {"x11", nullptr, "x11", ""},
        {nullptr, ":5", "x11", ""},
        {"", ":5", "x11", ""},
        {nullptr, nullptr, "", "no display: DISPLAY is not set (TAVLIN_DISPLAY=headless runs the client without one)"},
        {"", "", "", "no display: DISPLAY is not set (TAVLIN_DISPLAY=headless runs the client without one)"},
        {"bogus", ":5", "", "TAVLIN_DISPLAY=bogus names no display (it takes headless or x11)"},
    };
    for (const Case& c : cases) {
        // A null needs its own text here, since std::string cannot be built from one.
        SCOPED_TRACE(std::string(c.tavlinDisplay ? c.tavlinDisplay : "(unset)") + " " + (c.display ? c.display : "(unset)"));
        const ScopedEnv tavlinDisplay("TAVLIN_DISPLAY", c.tavlinDisplay);
        const ScopedEnv display("DISPLAY", c.display);
        const win::DisplayChoice choice = win::ChooseDisplay();
        EXPECT_EQ(choice.name, c.name);
        EXPECT_EQ(choice.problem, c.problem);
    }
}

}  // namespace
