// The stand-in service for the demo: the web host serving a folder, and a presence and a chat server
// scripted with one demo member, all on loopback. Prints one line per service with its address and
// runs until SIGINT or SIGTERM.

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <atomic>
#include <map>
#include <optional>
#include <set>
#include <string>

#include <signal.h>
#include <unistd.h>

#include "library/common/CommandLine.h"
#include "library/common/IniConfig.h"
#include "tools/testservice/ChatServer.h"
#include "tools/testservice/DemoChat.h"
#include "tools/testservice/DemoPresence.h"
#include "tools/testservice/PresenceServer.h"
#include "tools/testservice/web/WebHost.h"
#include "tools/samplegen/SampleItems.h"

namespace {

using namespace tavlin;
using namespace tavlin::testservice;

constexpr int kPetMessageSeconds = 20;

struct Options {
    std::string root;
    uint16_t webPort = 0;
    uint16_t presencePort = 0;
    uint16_t chatPort = 0;
    bool alone = false;  // the member alone: no pets, no invitation to the room and its members
};

int Usage(const char* problem) {
    std::fprintf(stderr,
                 "testservice: %s\n"
                 "usage: testservice --root DIR [--web-port N] [--presence-port N] [--chat-port N] [--alone]\n"
                 "  (a port of 0 or left out: any free port; --alone: no pets, no invitation)\n",
                 problem);
    return 2;
}

bool ReadPort(const CommandLine& line, const std::string& key, uint16_t& port) {
    if (!line.HasOption(key)) return true;
    const std::string& text = line.GetOption(key);
    char* end = nullptr;
    const long value = std::strtol(text.c_str(), &end, 10);
    if (text.empty() || *end != '\0' || value < 0 || value > 65535) return false;
    port = static_cast<uint16_t>(value);
    return true;
}

// Empty when the arguments are fine, else what is wrong with them.
std::string ReadOptions(int argc, char** argv, Options& options) {
    const CommandLine line(argc, argv, false);
    static const std::set<std::string> known = {"root", "web-port", "presence-port", "chat-port", "alone"};
    for (const auto& [key, value] : line.GetOptions()) {
        if (known.count(key) == 0) return "unknown argument " + key;
    }
    options.root = line.GetOption("root");
    if (options.root.empty()) return "--root needs a folder";
    if (!ReadPort(line, "web-port", options.webPort)) return "bad --web-port";
    if (!ReadPort(line, "presence-port", options.presencePort)) return "bad --presence-port";
    if (!ReadPort(line, "chat-port", options.chatPort)) return "bad --chat-port";
    options.alone = line.HasOption("alone");
    if (options.alone && !line.GetOption("alone").empty()) return "--alone takes no value";
    return {};
}

// The demo's chat room: ten seconds after the member signed in, ana invites the member and an accepted
// invitation names the chat server and room; while the member is in the room, ana speaks every 8 s (every third line with a
// wave) and bo sends ana a private line every 15 s. Twenty seconds after the sign-in a pet message arrives.
class DemoChatter {
public:
    DemoChatter(PresenceServer& presence, ChatServer& chat, int32_t waveId, PetMessageItemInf petMessage)
        : mPresence(presence), mChat(chat), mWaveId(waveId), mPetMessage(std::move(petMessage)),
          mThread([this](const ScriptThread::Sleep& sleep) { Run(sleep); }) {}

private:
    void Run(const ScriptThread::Sleep& sleep) {
        // ana invites the member; "好啊" brings the room's chat host.
        if (!InviteToDemoRoomAfterSignIn(mPresence, mChat, "demo-chat-key", 10000, sleep)) return;
        int seconds = 0;
        int line = 0;
        int sinceSignIn = 10;
        while (sleep(1000)) {
            if (++sinceSignIn == kPetMessageSeconds) mPresence.PushPetMessage(mPetMessage);
            if (!mChat.IsLoggedIn()) continue;
            ++seconds;
            if (seconds % 8 == 0) SayDemoLine(mChat, line++, mWaveId);
            if (seconds % 15 == 0) mChat.Say(kDemoThirdMember, kDemoOtherMember, "嘘,这是我们俩的秘密");
        }
    }

    PresenceServer& mPresence;
    ChatServer& mChat;
    int32_t mWaveId;
    PetMessageItemInf mPetMessage;
    ScriptThread mThread;  // last: the script starts once the rest is made
};

bool Listening(bool started, const char* service, uint16_t port) {
    if (!started) std::fprintf(stderr, "testservice: %s cannot listen on 127.0.0.1:%u\n", service, port);
    return started;
}

// Blocks the stop signals in every thread (the servers' threads inherit the mask) so that main
// alone takes them with sigwait. A background start may have inherited "ignore", which would drop them.
sigset_t BlockStopSignals() {
    std::signal(SIGINT, SIG_DFL);
    std::signal(SIGTERM, SIG_DFL);
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);
    return signals;
}

}  // namespace

int main(int argc, char** argv) {
    Options options;
    if (const std::string problem = ReadOptions(argc, argv, options); !problem.empty()) {
        return Usage(problem.c_str());
    }
    if (access(options.root.c_str(), R_OK | X_OK) != 0) {
        std::fprintf(stderr, "testservice: cannot read the folder %s\n", options.root.c_str());
        return 1;
    }
    const sigset_t stopSignals = BlockStopSignals();

    WebHost web(options.root);
    SetUpDemoWeb(web);
    if (!Listening(web.Start(options.webPort), "the web host", options.webPort)) return 1;
    PresenceScript script = DemoPresence(options.root);
    if (options.alone) script.pets.clear();
    PresenceServer presence(script);
    if (!Listening(presence.Start(options.presencePort), "the presence server", options.presencePort)) return 1;
    web.SetFaceSale(DemoFaceSale(options.root, presence.SharedShop()));
    // The sign-in page takes the name "demo" with the password "demo".
    web.SetSignInMember("demo", "demo", kDemoAccount, kDemoSession, "127.0.0.1", presence.Port());
    ChatServer chat(DemoChat());
    chat.SetMemberName("demo");
    if (!Listening(chat.Start(options.chatPort), "the chat server", options.chatPort)) return 1;
    const IniConfig sample(options.root + "/sample/items.ini");
    const auto sampleItems = samplegen::ReadSampleItems(sample);
    std::optional<DemoChatter> chatter;
    if (!options.alone)
        chatter.emplace(presence, chat, samplegen::FindSampleItem(sampleItems, "wave").templateId,
                        DemoPetMessage(sampleItems));
    std::printf("testservice: web %s (files of %s)\n", web.GetHostOption().c_str(), options.root.c_str());
    // scripts/demo reads the member's sign-in from this line, word by word.
    std::printf("testservice: presence 127.0.0.1:%u account %d session %s domain %d\n", presence.Port(),
                kDemoAccount, kDemoSession, kDemoDomain);
    std::printf("testservice: chat 127.0.0.1:%u (room %d)\n", chat.Port(), kDemoRoom);
    std::fflush(stdout);

    int signal = 0;
    sigwait(&stopSignals, &signal);
    std::printf("testservice: stopping on signal %d\n", signal);
    std::fflush(stdout);
    chat.Stop();
    presence.Stop();
    web.Stop();
    return 0;
}
