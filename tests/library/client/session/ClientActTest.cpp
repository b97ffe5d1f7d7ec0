/*
 * Builds a forwarded-action record from a command line, parses it back, and checks that the result
 * has the same field values as an act read directly from that command line, so both routes into
 * ClientAct must agree.
 */
#include "library/client/session/ClientAct.h"

#include <gtest/gtest.h>

#include "library/common/CommandLine.h"
#include "library/common/ForwardedAction.h"

namespace tavlin {
namespace {

TEST(ClientAct, ReadsTheRecordOfASecondStart) {
    const char* argv[] = {"tavlin", "--action", "3", "--params", "x=1", "--uid", "9", "--session_id", "abc"};
    const CommandLine commandLine(9, argv, false);
    ForwardedAction::Bytes record{};
    ASSERT_TRUE(ForwardedAction::Build(commandLine, record));
    ClientAct action;
    ASSERT_TRUE(ClientAct::ParseRecord(record.data(), record.size(), action));
    const ClientAct own = ClientAct::FromCommandLine(commandLine);
    for (const ClientAct& read : {action, own}) {
        EXPECT_EQ(read.action, 3);
        EXPECT_EQ(read.reserved, 0);
        EXPECT_EQ(read.params, "x=1");
        EXPECT_EQ(read.uid, 9);
        EXPECT_EQ(read.sessionId, "abc");
    }
    // One byte less than the built size is enough for parsing to fail.
    EXPECT_FALSE(ClientAct::ParseRecord(record.data(), record.size() - 1, action));
}

}  // namespace
}  // namespace tavlin
