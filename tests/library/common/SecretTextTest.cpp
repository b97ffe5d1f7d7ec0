/*
 * Session ids and passwords must come out as *** in argument lists and in the command line text of
 * a crash report, while the option names and the other arguments pass through unchanged.
 */
#include "library/common/SecretText.h"

#include <gtest/gtest.h>

#include "library/common/ExceptionLogger.h"

namespace tavlin {
namespace {

TEST(SecretText, ArgumentsLoseTheirSecretValues) {
    // One dash, two dashes or a name=value form marks an option. An option without a value,
    // whether last in the list or ending in "=", stays as it is.
    const struct {
        std::vector<std::string> in, out;
    } cases[] = {
        {{"tavlin", "--session_id", "abc", "--host", "h"}, {"tavlin", "--session_id", "***", "--host", "h"}},
        {{"-Password", "pw", "x"}, {"-Password", "***", "x"}},
        {{"session_id=abc", "passwd="}, {"session_id=***", "passwd="}},
        {{"session_id", "abc"}, {"session_id", "abc"}},  // a bare word is a value, not an option
        {{"--session_id"}, {"--session_id"}},
    };
    for (const auto& c : cases) EXPECT_EQ(RedactArguments(c.in), c.out);
}

TEST(SecretText, CommandLinesOfCrashReports) {
    EXPECT_EQ(CExceptionLogger::RedactCommandLine("/bin/tavlin --session_id s3 --port 1"),
              "/bin/tavlin --session_id *** --port 1");
}

}  // namespace
}  // namespace tavlin
