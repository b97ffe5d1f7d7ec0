/*
 * Packs a command line into a forwarded-action record, parses it back, and expects the same fields
 * as reading that command line directly.
 */
#include "tavlin_client/app/MainWindowHost.h"

#include <gtest/gtest.h>

#include "library/common/CommandLine.h"
#include "library/common/ForwardedAction.h"

namespace tavlin {
namespace {

TEST(MainWindowHost, ReadsTheRecordOfASecondStart) {
    const char* argv[] = {"tavlin", "--action", "3", "--params", "x=1", "--uid", "9", "--session_id", "abc"};
    // The 9 counts the program name plus four option-value pairs, so it must change with the
    // array.
    const CommandLine commandLine(9, argv, false);
    ForwardedAction::Bytes record{};
    ASSERT_TRUE(ForwardedAction::Build(commandLine, record));
    ClientAction action;
    ASSERT_TRUE(MainWindowHost::ParseRecord(record.data(), record.size(), action));
    const ClientAction own = MainWindowHost::FromCommandLine(commandLine);
    for (const ClientAction& read : {action, own}) {
        EXPECT_EQ(read.action, 3);
        // No argument sets this field, so both routes must leave it zero.
        EXPECT_EQ(read.reserved, 0);
        EXPECT_EQ(read.params, "x=1");
        EXPECT_EQ(read.uid, 9);
        EXPECT_EQ(read.sessionId, "abc");
    }
    // A record one byte short must be refused.
    EXPECT_FALSE(MainWindowHost::ParseRecord(record.data(), record.size() - 1, action));
}

}  // namespace
}  // namespace tavlin
