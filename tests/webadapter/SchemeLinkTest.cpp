#include "webadapter/SchemeLink.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "library/common/CommandLine.h"

namespace {

using tavlin::ClientActArgs;
using tavlin::SchemeLink;

constexpr const char* kGoodLink =
    "tavlin://"
    "start?host=presence.tavlin.example&port=9000&account_id=42&session_id=s3ss10n&action=3&reserved=0"
    "&params=item%3D5%2Cname%3Da%20b";

// The web host's name and two presence hosts, the second at one port only.
const std::vector<web::Authority> kServiceHosts = {
    {"www.tavlin.example", std::nullopt}, {"presence.tavlin.example", std::nullopt}, {"127.0.0.1", 9000}};

TEST(SchemeLink, ALinkGivesTheLaunchersCommandLine) {
    std::string reason;
    const tavlin::ClientCommand fromLink =
        SchemeLink::BuildCommand("/usr/bin/tavlin", kGoodLink, kServiceHosts, reason);
    const tavlin::ClientCommand fromControl = tavlin::BuildClientCommand(
        "/usr/bin/tavlin",
        ClientActArgs{"presence.tavlin.example", 9000, 42, "s3ss10n", 3, 0, "item=5,name=a b"});
    ASSERT_FALSE(fromLink.argv.empty()) << reason;
    EXPECT_EQ(fromLink.argv, fromControl.argv);
    std::vector<const char*> pointers;
    for (const std::string& argument : fromLink.argv) pointers.push_back(argument.c_str());
    const tavlin::CommandLine parsed(static_cast<int>(pointers.size()), pointers.data(), false);
    EXPECT_EQ(parsed.GetOption("params"), "item=5,name=a b");
    EXPECT_EQ(parsed.GetOption("session_id"), "s3ss10n");
}

TEST(SchemeLink, OtherWaysOfWritingTheSameLink) {
    for (const char* link : {"tavlin:?host=h&port=1", "TAVLIN:?host=h&port=1",
                             "tavlin://start/?host=h&port=1", "tavlin://?host=h&port=1&&",
                             "tavlin:?host=h&port=1#top", "tavlin:?utm_source=page&host=h&port=1"}) {
        ClientActArgs args;
        std::string reason;
        EXPECT_TRUE(SchemeLink::Parse(link, args, reason)) << link << ": " << reason;
        EXPECT_EQ(args.host, "h") << link;
        EXPECT_EQ(args.port, 1) << link;
    }
}

TEST(SchemeLink, HostileLinksAreRefused) {
    const std::string base = "tavlin:?host=h&port=1";
    const struct Case {
        std::string link;
        const char* reason;
    } cases[] = {
        {"", "not a tavlin: link"},
        {"http://h/?host=h&port=1", "not a tavlin: link"},
        {"tavlin", "not a tavlin: link"},
        {base + "&params=" + std::string(5000, 'a'), "too long"},
        {"tavlin:?" + std::string(4090, '&'), "too long"},
        {"tavlin:" + std::string(40, '&') + "?host=h", "another form"},
        {"tavlin:/etc/passwd?host=h&port=1", "another form"},
        {"tavlin://../../bin/sh?host=h&port=1", "another form"},
        {"tavlin:../x?host=h&port=1", "another form"},
        {"tavlin://start", "another form"},
        {"tavlin:?a=1&b=2&c=3&d=4&e=5&f=6&g=7&h=8&i=9&j=10&k=11&l=12&m=13&n=14&o=15&p=16&q=17&r=18&s=19&t=20"
         "&u=21&v=22&w=23&x=24&y=25&z=26&aa=27&ab=28&ac=29&ad=30&ae=31&af=32&ag=33",
         "too many fields"},
        {base + "&port=2", "port twice"},
        {base + "&host=evil", "host twice"},
        {"tavlin:?host=h&port=-1", "port is not a number"},
        {"tavlin:?host=h&port=+1", "port is not a number"},
        {"tavlin:?host=h&port=99999999999", "port is not a number"},
        {"tavlin:?host=h&port=1&action=0x3", "action is not a number"},
        {"tavlin:?host=h&port=1&action=", "action is not a number"},
        {base + "&params=%", "malformed"},
        {base + "&params=%4", "malformed"},
        {base + "&params=%zz", "malformed"},
        {base + "&params=a%00b", "malformed"},
        {base + "&session_id", "malformed"},
        // Read, then refused by the launcher's rules.
        {base + "&params=%FF%FE", "bad text"},
        {"tavlin:?host=h&port=1&params=\xC3\x28", "bad text"},
        {base + "&params=a%0Ab", "bad text"},
        {base + "&session_id=--evil", "bad text"},
        {base + "&session_id=%22quoted", "bad text"},
        {"tavlin:?host=-rf&port=1", "bad host"},
        {"tavlin:?host=a/b&port=1", "bad host"},
        {"tavlin:?host=%2Fetc&port=1", "bad host"},
        {"tavlin:?port=1", "bad host"},
        {"tavlin:?host=h", "bad number"},
        {"tavlin:?host=h&port=70000", "bad number"},
        {base + "&params=" + std::string(1100, 'a'), "text too long"},
        {base + "&params=" + std::string(1000, 'a') + "&session_id=" + std::string(100, 'b'),
         "command line too long"},
        // Malformed UTF-8, C1 controls and marks that turn the text's direction.
        {base + "&params=%C0%AF", "bad text"},
        {base + "&params=a%E0%80%AFb", "bad text"},
        {base + "&params=%ED%A0%80", "bad text"},
        {base + "&params=%F4%90%80%80", "bad text"},
        {base + "&params=%F5%80%80%80", "bad text"},
        {base + "&params=a%C2%9Bb", "bad text"},
        {base + "&params=a%C2%85b", "bad text"},
        {base + "&params=a%E2%80%AEb", "bad text"},
        {base + "&params=a%E2%81%A6b", "bad text"},
        {base + "&session_id=%E2%80%AEs", "bad text"},
        {base + "&session_id=s%C2%9B", "bad text"},
        // Hosts that are not the service's.
        {"tavlin:?host=attacker.example&port=9000&account_id=42&session_id=s", "not one of the service's"},
        {"tavlin:?host=169.254.169.254&port=80&account_id=42&session_id=s", "not one of the service's"},
        {"tavlin:?host=127.0.0.1&port=22&account_id=42&session_id=s", "not one of the service's"},
        {"tavlin:?host=127.0.0.1:22&port=9000&account_id=42&session_id=s", "not one of the service's"},
        {"tavlin:?host=www.tavlin.example.attacker.example&port=80", "not one of the service's"},
        {"tavlin:?host=attacker.example%2Ewww.tavlin.example&port=80", "not one of the service's"},
        {"tavlin:?host=tavlin.example&port=80", "not one of the service's"},
        {"tavlin:?host=127.0.0.2&port=9000", "not one of the service's"},
    };
    for (const Case& c : cases) {
        std::string reason;
        const tavlin::ClientCommand command =
            SchemeLink::BuildCommand("tavlin", c.link, kServiceHosts, reason);
        EXPECT_TRUE(command.argv.empty()) << c.link.substr(0, 80);
        EXPECT_NE(reason.find(c.reason), std::string::npos) << c.link.substr(0, 80) << ": " << reason;
    }
}

TEST(SchemeLink, ALinkToEachOfTheServicesHostsIsTaken) {
    for (const char* link :
         {"tavlin:?host=presence.tavlin.example&port=9000", "tavlin:?host=Presence.Tavlin.Example&port=443",
          "tavlin:?host=www.tavlin.example&port=1", "tavlin:?host=127.0.0.1&port=9000",
          "tavlin:?host=127.0.0.1&port=9000&params=name%3D%E5%BC%A0%E4%B8%89%F0%9F%98%80&session_id=%E2%80%"
          "8Ds"}) {
        std::string reason;
        EXPECT_FALSE(SchemeLink::BuildCommand("tavlin", link, kServiceHosts, reason).argv.empty())
            << link << ": " << reason;
    }
    std::string reason;
    EXPECT_TRUE(
        SchemeLink::BuildCommand("tavlin", "tavlin:?host=127.0.0.1&port=9000", {}, reason).argv.empty());
}

}  // namespace
