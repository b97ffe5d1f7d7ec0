/*
 * Gives the test process its private home and runtime folders and prepares what a started client
 * program needs in them. The folders belong to a namespace-scope object, so they and the two
 * environment variables are set up during static initialisation. A test usually takes a folder
 * from MakeProgramFolder and hands it on; the helpers append names straight to it, so it must keep
 * its trailing slash. SampleMember reads from the "sample" folder that CopySampleAssets fills, so
 * the copy comes first.
 */
#include "tests/tavlin_client/TestHome.h"
#include "tests/support/Wait.h"

#include <signal.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "library/common/IniConfig.h"
#include "platform/sys/Process.h"
#include "tests/support/TempFolder.h"
#include "tools/samplegen/SampleItems.h"
#include "tools/testservice/DemoPresence.h"

namespace tavlin::test {

namespace {

// Made at start, removed at exit.
struct Folders {
    Folders() {
        setenv("TAVLIN_HOME", home.c_str(), 1);
        setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    }
    TempFolder homeFolder{"tavlin-app-home"};
    TempFolder runtimeFolder{"tavlin-app-run"};
    // Copied from the folders above, and members are built in declaration order: placed ahead of
    // them, these would call Path() on objects not yet built. The constructor body runs after all
    // four.
    std::string home = homeFolder.Path();
    std::string runtime = runtimeFolder.Path();
};

const Folders gFolders;
const std::string& gHome = gFolders.home;

}  // namespace

const std::string& TestHome() {
    return gHome;
}

std::string MakeProgramFolder(const std::string& name, const std::string& systemIni) {
    std::string pattern = gHome + name + "-XXXXXX";
    // mkdtemp replaces the six X's inside the string itself, so the pattern then holds the real
    // folder name. On failure the caller gets an empty string.
    if (!mkdtemp(pattern.data())) return {};
    const std::string folder = pattern + "/";
    std::filesystem::create_directories(folder + "common");
    std::ofstream(folder + "common/system.ini") << systemIni;
    return folder;
}

std::string ReadFile(const std::string& path) {
    // A file that cannot be opened reads as an empty string, which lets WaitForText start polling
    // before the program has created its file.
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

std::string ChooserStandInPath(const std::string& folder, const std::string& printed) {
    const std::string tools = folder + "chooser-bin";
    std::filesystem::create_directories(tools);
    // The text lands between single quotes in the script, so it must hold none itself: /tmp/a
    // becomes printf '%s\n' '/tmp/a'.
    std::ofstream(tools + "/zenity") << "#!/bin/sh\nprintf '%s\\n' '" << printed << "'\n";
    // A file written through a stream has no execute bit, and the PATH search would pass over it.
    std::filesystem::permissions(tools + "/zenity", std::filesystem::perms::owner_all);
    const char* path = std::getenv("PATH");
    return tools + ":" + (path ? path : "/usr/bin:/bin");
}

void CopySampleAssets(const std::string& folder) {
    // TAVLIN_SOURCE_DIR must be set, as its value goes straight into a std::string.
    const std::string assets = std::string(std::getenv("TAVLIN_SOURCE_DIR")) + "/assets/";
    for (const char* part : {"res", "sample", "common"}) {
        std::filesystem::copy(assets + part, folder + part,
                              std::filesystem::copy_options::recursive | std::filesystem::copy_options::overwrite_existing);
    }
}

void EndProgram(pid_t pid) {
    ::kill(pid, SIGTERM);
    if (sys::WaitProcess(pid, 60000) == -1) ::kill(pid, SIGKILL);
}

bool WaitForText(const std::string& path, const std::string& text, int timeoutMilliseconds) {
    return WaitUntil([&] { return ReadFile(path).find(text) != std::string::npos; },
                     std::chrono::milliseconds(timeoutMilliseconds), std::chrono::milliseconds(20));
}

testservice::PresenceScript SampleMember(const std::string& folder) {
    const IniConfig sample(folder + "sample/items.ini");
    const auto items = samplegen::ReadSampleItems(sample);
    testservice::PresenceScript script;
    script.accountId = 1000;
    script.sessionId = "demo-session";
    script.domain = DomainRsp{1, "skin/default", ""};
    script.usingItems = samplegen::ReadSampleOutfit(sample, "outfit1");
    script.idleAnimations.basic = samplegen::FindSampleItem(items, "idle");
    script.role.userId = 1000;
    script.role.bodyType = 1;
    script.role.value3 = 7;
    script.role.name = "demo";
    script.role.nickName = "demo";
    return script;
}

std::unique_ptr<testservice::WebHost> StartDemoWebHost(const std::string& folder) {
    auto web = std::make_unique<testservice::WebHost>(folder);
    testservice::SetUpDemoWeb(*web);
    // The option is asked for and stored only once the host has started. If either step fails, the
    // host is destroyed on return.
    if (!web->Start() || !testservice::SetWebHostOption(folder, web->GetHostOption())) return nullptr;
    return web;
}

}  // namespace tavlin::test
