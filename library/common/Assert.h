#pragma once

#include <string>

namespace tavlin {

// Assertions of the program: under the option QA_ASSERT (section "DebugOption", default off) a
// false condition is shown to the tester as "Assert:mark bug:<condition><file>:<line>" and
// execution goes on. Nothing is logged; with the option off the condition is not evaluated.
class Assertion {
public:
    // Shows the text of a failed assertion (the prompt box over the main window, modal).
    using PromptHook = void (*)(const std::string& text);

    // The option, read from the system store at the first call unless set before.
    static bool IsEnabled();
    static void SetEnabled(bool enabled);
    // Without a hook the text goes to the debugger output.
    static void SetPromptHook(PromptHook hook);

    static std::string FormatText(const char* condition, const char* file, int line);
    static void Fail(const char* condition, const char* file, int line);
};

}  // namespace tavlin

#define TV_ASSERT(condition)                                           \
    do {                                                               \
        if (::tavlin::Assertion::IsEnabled() && !(condition)) {        \
            ::tavlin::Assertion::Fail(#condition, __FILE__, __LINE__); \
        }                                                              \
    } while (0)
