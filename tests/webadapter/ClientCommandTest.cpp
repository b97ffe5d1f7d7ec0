/*
 * Checks that BuildClientCommand turns the arguments of an action into an argument vector which
 * the client's own parser reads back unchanged, and that it refuses values the client could
 * misread. The tests start from one accepted set of arguments and change single fields, so a
 * different result comes from that change. A refusal shows in two ways, an error code and an empty
 * vector. The last test finds the exact length at which the whole line becomes too long.
 */
#include "webadapter/ClientCommand.h"

#include <gtest/gtest.h>

#include "library/common/CommandLine.h"

namespace {

using tavlin::ClientActArgs;
using tavlin::CommandError;

// Filled by position: host, port, account id, session id, action, reserved and params. The blank
// in params is there on purpose, to show that it does not split the argument.
ClientActArgs GoodArgs() {
    return {"127.0.0.1:8080", 9000, 42, "s3ss10n", 3, 0, "item=5,name=a b"};
}

// What the client's own parser makes of the argument vector.
tavlin::CommandLine ParsedByClient(const std::vector<std::string>& argv) {
    // The pointers lead into the strings of argv and do not copy them. The program name stays in
    // front, as it would for main.
    std::vector<const char*> pointers;
    for (const std::string& arg : argv) pointers.push_back(arg.c_str());
    return tavlin::CommandLine(static_cast<int>(pointers.size()), pointers.data(), false);
}

TEST(ClientCommand, SeparateArgumentsWithParamsInQuotes) {
    tavlin::ClientCommand command = tavlin::BuildClientCommand("/opt/tavlin/tavlin", GoodArgs());
    ASSERT_EQ(command.error, CommandError::None);
    // Each value is an element of its own, so no shell has to split the line. Only params carries
    // quotes, and they are characters of the argument itself.
    EXPECT_EQ(command.argv,
              (std::vector<std::string>{"/opt/tavlin/tavlin", "--host", "127.0.0.1:8080", "--port", "9000",
                                        "--account_id", "42", "--session_id", "s3ss10n", "--action", "3",
                                        "--reserved", "0", "--params", "\"item=5,name=a b\""}));
}

TEST(ClientCommand, ClientReadsBackEveryValueUnchanged) {
    // Texts that could be changed on the way: quotes inside or all round, a start that looks like
    // an option, nothing at all, a single quote mark, and shell characters after UTF-8 bytes.
    const std::string paramsCases[] = {
        "a b c", "say=\"hi\"", "\"quoted\"", "-x=1", "", "\"", "name=\xE5\xBC\xA0 ; rm -rf ~"};
    for (const std::string& params : paramsCases) {
        ClientActArgs args = GoodArgs();
        args.params = params;
        // A blank is accepted in the session id, though not in the host.
        args.sessionId = "a b";
        tavlin::ClientCommand command = tavlin::BuildClientCommand("tavlin", args);
        ASSERT_EQ(command.error, CommandError::None) << params;
        tavlin::CommandLine parsed = ParsedByClient(command.argv);
        EXPECT_EQ(parsed.GetOption("params"), params);
        EXPECT_EQ(parsed.GetOption("session_id"), "a b");
        EXPECT_EQ(parsed.GetOption("host"), "127.0.0.1:8080");
        EXPECT_EQ(parsed.GetOption("port"), "9000");
        EXPECT_EQ(parsed.GetOption("account_id"), "42");
        EXPECT_EQ(parsed.GetOption("action"), "3");
        EXPECT_EQ(parsed.GetOption("reserved"), "0");
        // Seven options were sent, so an eighth would mean that part of a value was read as an
        // option.
        EXPECT_EQ(parsed.GetOptions().size(), 7u) << params;
    }
}

TEST(ClientCommand, RefusesOversizeAndHostileArguments) {
    struct Case {
        const char* name;
        void (*change)(ClientActArgs&);
        CommandError error;
    };
    // 65536 is one more than a port of 16 bits can hold. Among the byte cases, E5 BC is a sequence
    // of three bytes cut short, 80 is a continuation byte with nothing before it, and E0 80 AF
    // spells the slash 2F in three bytes where one is enough. C2 9B is the control character
    // U+009B, and E2 80 AE is U+202E, which reverses the direction of the text shown.
    const Case cases[] = {
        {"empty host", [](ClientActArgs& a) { a.host.clear(); }, CommandError::BadHost},
        {"host as option", [](ClientActArgs& a) { a.host = "--action"; }, CommandError::BadHost},
        {"host with blank", [](ClientActArgs& a) { a.host = "a b"; }, CommandError::BadHost},
        {"host with slash", [](ClientActArgs& a) { a.host = "a/b"; }, CommandError::BadHost},
        {"port zero", [](ClientActArgs& a) { a.port = 0; }, CommandError::BadNumber},
        {"port too big", [](ClientActArgs& a) { a.port = 65536; }, CommandError::BadNumber},
        {"negative account", [](ClientActArgs& a) { a.accountId = -1; }, CommandError::BadNumber},
        {"negative action", [](ClientActArgs& a) { a.action = -3; }, CommandError::BadNumber},
        {"negative reserved", [](ClientActArgs& a) { a.reserved = -1; }, CommandError::BadNumber},
        {"session as option", [](ClientActArgs& a) { a.sessionId = "--action"; }, CommandError::BadText},
        {"session in quotes", [](ClientActArgs& a) { a.sessionId = "\"s\""; }, CommandError::BadText},
        {"session with newline", [](ClientActArgs& a) { a.sessionId = "s\nx"; }, CommandError::BadText},
        {"params with control", [](ClientActArgs& a) { a.params = "a\x01"; }, CommandError::BadText},
        {"params with newline", [](ClientActArgs& a) { a.params = "a\r\n--action 9"; },
         CommandError::BadText},
        {"params bad utf-8", [](ClientActArgs& a) { a.params = "\xE5\xBC"; }, CommandError::BadText},
        {"params stray byte", [](ClientActArgs& a) { a.params = "a\x80"; }, CommandError::BadText},
        {"params overlong slash", [](ClientActArgs& a) { a.params = "a\xE0\x80\xAF"; },
         CommandError::BadText},
        {"params C1 control",
         [](ClientActArgs& a) {
             // The literal is split because a hex escape takes in every hex digit that follows; in
             // one piece, the 31 would become part of the escape.
             a.params =
                 "a\xC2\x9B"
                 "31m";
         },
         CommandError::BadText},
        {"session direction override", [](ClientActArgs& a) { a.sessionId = "\xE2\x80\xAEs"; },
         CommandError::BadText},
        {"params of 1024", [](ClientActArgs& a) { a.params.assign(1024, 'p'); }, CommandError::TextTooLong},
        {"session of 1024", [](ClientActArgs& a) { a.sessionId.assign(1024, 's'); },
         CommandError::TextTooLong},
        {"host of 1024", [](ClientActArgs& a) { a.host.assign(1024, 'h'); }, CommandError::TextTooLong},
        {"line of 1024",
         [](ClientActArgs& a) {
             // Neither text reaches 1024 alone. With the option names and the other values the
             // line has 1099 characters, so the limit on the whole line is the one that applies.
             a.params.assign(900, 'p');
             a.sessionId.assign(100, 's');
         },
         CommandError::LineTooLong},
    };
    for (const Case& c : cases) {
        ClientActArgs args = GoodArgs();
        c.change(args);
        tavlin::ClientCommand command = tavlin::BuildClientCommand("tavlin", args);
        EXPECT_EQ(command.error, c.error) << c.name;
        // With no arguments at all, a caller that overlooks the error has nothing to start.
        EXPECT_TRUE(command.argv.empty()) << c.name;
    }
}

TEST(ClientCommand, LineLimitIsBelowOneKilobyte) {
    ClientActArgs args = GoodArgs();
    const std::string lineWithoutParams =
        "--host 127.0.0.1:8080 --port 9000 --account_id 42 --session_id s3ss10n --action 3 --reserved 0 "
        "--params \"\"";
    // The fixed part has 106 characters, the quotes round params included and the program name
    // left out. That leaves 917 for params and makes a line of 1023, the longest accepted. One
    // more gives 1024, refused for the line and not for the text, since 918 is still short enough
    // for params.
    args.params.assign(1023 - lineWithoutParams.size(), 'p');
    EXPECT_EQ(tavlin::BuildClientCommand("p", args).error, CommandError::None);
    args.params += 'p';
    EXPECT_EQ(tavlin::BuildClientCommand("p", args).error, CommandError::LineTooLong);
}

}  // namespace
