#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "library/common/FileKey.h"
#include "platform/gdi/ImageCodec.h"
#include "platform/sys/Process.h"
#include "tests/platform/win/Xvfb.h"
#include "tests/support/BuildPaths.h"
#include "tests/support/TempFolder.h"
#include "tests/tavlin_client/TestHome.h"
#include "tools/testservice/PresenceServer.h"
#include "tools/testservice/web/WebHost.h"

namespace tavlin {
namespace {

namespace fs = std::filesystem;

// Runs a program to its end with its output into a file of the folder; its exit status.
int RunQuietly(std::vector<std::string> argv, const std::string& folder) {
    argv.insert(argv.begin(), {"/bin/sh", "-c", "exec \"$0\" \"$@\" >\"$TEST_OUT\" 2>&1"});
    return sys::WaitProcess(sys::StartProcess(argv, {"TEST_OUT=" + folder + "output.txt"}));
}

// Installs the build under the prefix; false, with the installer's output, when that fails.
bool Install(const std::string& prefix) {
    const int status = RunQuietly(
        {tavlin::build::kCmake, "--install", tavlin::build::kBuildDir, "--prefix", prefix}, test::TestHome());
    EXPECT_EQ(status, 0) << test::ReadFile(test::TestHome() + "output.txt");
    return status == 0;
}

// Installs the build into a new folder of the test's program folder; empty when that fails.
std::string InstallInto(const std::string& name) {
    const std::string prefix = test::TestHome() + name + "/";
    fs::remove_all(prefix);
    fs::create_directories(prefix);
    return Install(prefix) ? prefix : std::string();
}

// Every file and link under the folder, relative to it.
std::set<std::string> ListTree(const std::string& folder) {
    std::set<std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        if (!entry.is_directory() || entry.is_symlink())
            files.insert(entry.path().lexically_relative(folder).string());
    }
    return files;
}

TEST(Install, TheTreeHoldsTheProgramsTheLibraryTheDataTheDesktopFileAndTheIcons) {
    const std::string prefix = InstallInto("install-prefix");
    ASSERT_FALSE(prefix.empty());
    const std::string library = prefix + TAVLIN_INSTALL_LIBRARY_DIR + "/";
    for (const std::string& file :
         {prefix + "bin/tavlin", prefix + "bin/tavlin-link", library + "libTavlinLib.so", library + "tavlin-webkit.so",
          prefix + "share/tavlin/common/system.ini", prefix + "share/tavlin/res/skin/tavlinEN.urf",
          prefix + "share/applications/tavlin.desktop", prefix + "share/icons/hicolor/48x48/apps/tavlin.png",
          prefix + "share/icons/hicolor/256x256/apps/tavlin.png"}) {
        EXPECT_TRUE(fs::is_regular_file(file)) << file;
    }
    // The launcher starts the client from its own folder.
    EXPECT_TRUE(fs::is_symlink(library + "tavlin"));
    EXPECT_TRUE(fs::equivalent(library + "tavlin", prefix + "bin/tavlin"));
    EXPECT_EQ(RunQuietly({prefix + "bin/tavlin", "--version"}, prefix), 0);
    EXPECT_EQ(test::ReadFile(prefix + "output.txt"), "tavlin " TAVLIN_CLIENT_VERSION "\n");
    // The link handler refuses a link it cannot read without starting anything.
    EXPECT_EQ(RunQuietly({prefix + "bin/tavlin-link", "tavlin:/etc/passwd?host=h&port=1"}, prefix), 2);
    EXPECT_EQ(test::ReadFile(prefix + "output.txt"),
              "tavlin-link: the link is refused: the link has another form\n");

    const std::string desktop = test::ReadFile(prefix + "share/applications/tavlin.desktop");
    EXPECT_NE(desktop.find("\nMimeType=x-scheme-handler/tavlin;\n"), std::string::npos);
    EXPECT_NE(desktop.find("\nExec=tavlin-link %u\n"), std::string::npos);
    // Docks match the client's windows to the launcher by their class.
    EXPECT_NE(desktop.find("\nStartupWMClass=Tavlin\n"), std::string::npos);
    if (RunQuietly({"sh", "-c", "command -v desktop-file-validate"}, prefix) != 0)
        GTEST_SKIP() << "desktop-file-validate is not installed (scripts/install-deps installs it)";
    EXPECT_EQ(RunQuietly({"desktop-file-validate", prefix + "share/applications/tavlin.desktop"}, prefix), 0)
        << test::ReadFile(prefix + "output.txt");
    fs::remove_all(prefix);
}

// The member's settings in the home's XDG config folder: the installed ones with the log at the level
// that notes the sign-in (and the service's web host, when given); false when the installed settings
// have no log level or web host.
bool WriteMemberOptions(const std::string& prefix, const std::string& home, const std::string& webHost = "") {
    std::string options = test::ReadFile(prefix + "share/tavlin/common/system.ini");
    for (const auto& [key, value] : {std::pair<std::string, std::string>{"LOG_PRIORITY=", "10"}, {"WebHost=", webHost}}) {
        const size_t at = options.find(key);
        if (at == std::string::npos) return false;
        if (!value.empty()) options.replace(at, options.find('\n', at) - at, key + value);
    }
    fs::create_directories(home + ".config/tavlin");
    std::ofstream(home + ".config/tavlin/system.ini") << options;
    return true;
}

// A member's environment: the home's XDG folders (by their defaults), headless, no sound device.
std::vector<std::string> MemberEnvironment(const std::string& home) {
    return {"TAVLIN_HOME=", "HOME=" + home, "XDG_CONFIG_HOME=", "XDG_CACHE_HOME=", "XDG_DATA_HOME=",
            "XDG_STATE_HOME=", "XDG_RUNTIME_DIR=" + home + "run", "TAVLIN_DISPLAY=headless",
            "TAVLIN_RUN_SECONDS=120", "SDL_AUDIODRIVER=dummy", "ASAN_OPTIONS=detect_leaks=0"};
}

// The environment with the entry in place of the one of its name.
std::vector<std::string> With(std::vector<std::string> env, const std::string& entry) {
    const std::string name = entry.substr(0, entry.find('=') + 1);
    std::erase_if(env, [&](const std::string& old) { return old.rfind(name, 0) == 0; });
    env.push_back(entry);
    return env;
}

// The installed client's command line signing in to the stand-in server as the sample member.
std::vector<std::string> SignInCommand(const std::string& prefix, const testservice::PresenceServer& server) {
    return {prefix + "bin/tavlin", "--host", "127.0.0.1", "--port", std::to_string(server.Port()),
            "--account_id", "1000", "--session_id", "demo-session", "--params", "domain_id=1"};
}

TEST(Install, TheInstalledClientSignsInTakesALinkAndWritesOnlyIntoTheMembersFolders) {
    const std::string prefix = InstallInto("installed-run");
    ASSERT_FALSE(prefix.empty());
    const std::string home = test::TestHome() + "installed-home/";
    fs::remove_all(home);
    fs::create_directories(home + "run");
    const std::set<std::string> installed = ListTree(prefix);
    ASSERT_TRUE(WriteMemberOptions(prefix, home));

    testservice::PresenceServer server(test::SampleMember(prefix + "share/tavlin/"));
    ASSERT_TRUE(server.Start());
    const std::vector<std::string> env = MemberEnvironment(home);
    const pid_t client = sys::StartProcess(SignInCommand(prefix, server), env);
    ASSERT_GT(client, 0);
    const std::string log = home + ".local/state/tavlin/client.log";
    EXPECT_TRUE(test::WaitForText(log, "LEC::FirstUserLoadedBegin", 60000));
    // Headless, the page engine's libraries never load.
    EXPECT_EQ(test::ReadFile("/proc/" + std::to_string(client) + "/maps").find("webkit"), std::string::npos);

    // A page's link, through the installed handler, reaches the running client.
    const pid_t link = sys::StartProcess(
        {prefix + "bin/tavlin-link",
         "tavlin://start?host=127.0.0.1&port=" + std::to_string(server.Port()) +
             "&account_id=1000&session_id=demo-session&action=3&params=x%3D1"},
        env);
    EXPECT_EQ(sys::WaitProcess(link, 60000), 0);
    EXPECT_TRUE(test::WaitForText(log, "action=3 reserved=0 uid=0 params=x=1 session_id=*** "));
    kill(client, SIGTERM);
    EXPECT_EQ(sys::WaitProcess(client, 60000), 0);
    EXPECT_NE(test::ReadFile(log).find("Application::OnExit"), std::string::npos);

    EXPECT_EQ(ListTree(prefix), installed);
    const std::string places[] = {".config/tavlin/", ".cache/tavlin/", ".local/share/tavlin/",
                                  ".local/state/tavlin/", "run/"};
    for (const std::string& file : ListTree(home)) {
        EXPECT_TRUE(std::any_of(std::begin(places), std::end(places), [&](const std::string& place) {
            return file.rfind(place, 0) == 0;
        })) << file;
    }
    fs::remove_all(prefix);
    fs::remove_all(home);
}

// On X the page engine starts after the member's figure stands: its module is loaded from the installed
// library folder, found from the program's own.
TEST(Install, OnXTheInstalledClientLoadsThePageEnginesModuleFromItsLibraryFolder) {
    Xvfb display("1024x768x24");
    if (display.Name().empty()) GTEST_SKIP() << "Xvfb is not available";
    const std::string prefix = InstallInto("installed-x");
    ASSERT_FALSE(prefix.empty());
    const std::string home = test::TestHome() + "installed-x-home/";
    fs::remove_all(home);
    fs::create_directories(home + "run");
    ASSERT_TRUE(WriteMemberOptions(prefix, home));
    testservice::PresenceServer server(test::SampleMember(prefix + "share/tavlin/"));
    ASSERT_TRUE(server.Start());
    std::vector<std::string> env = With(MemberEnvironment(home), "TAVLIN_DISPLAY=x11");
    env.push_back("DISPLAY=" + display.Name());
    const pid_t client = sys::StartProcess(SignInCommand(prefix, server), env);
    ASSERT_GT(client, 0);
    const std::string module = fs::canonical(prefix + TAVLIN_INSTALL_LIBRARY_DIR + "/tavlin-webkit.so").string();
    EXPECT_TRUE(test::WaitForText("/proc/" + std::to_string(client) + "/maps", module, 120000));
    kill(client, SIGTERM);
    EXPECT_EQ(sys::WaitProcess(client, 60000), 0);
    const std::string log = test::ReadFile(home + ".local/state/tavlin/client.log");
    EXPECT_NE(log.find("LEC::FirstUserLoadedBegin"), std::string::npos);
    EXPECT_EQ(log.find("page engine's module"), std::string::npos) << log;
    fs::remove_all(prefix);
    fs::remove_all(home);
}

// The pixels of the headless desktop's picture that are the red of the hat's texture, lit or shaded.
int RedPixels(const std::string& png) {
    const std::string bytes = test::ReadFile(png);
    const gdi::DecodedImage image = gdi::DecodeImage(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    if (!image.bitmap) return -1;
    int red = 0;
    for (int y = 0; y < image.bitmap->Height(); ++y) {
        for (int x = 0; x < image.bitmap->Width(); ++x) {
            const uint32_t pixel = image.bitmap->Pixel(x, y);
            const int r = static_cast<int>((pixel >> 16) & 0xFF), g = static_cast<int>((pixel >> 8) & 0xFF),
                      b = static_cast<int>(pixel & 0xFF);
            red += r > 100 && r > 3 * g && r > 3 * b;
        }
    }
    return red;
}

// What only the service has, a texture of the member's hat and a skin file, reaches an installed run
// (no TAVLIN_HOME): downloaded into the member's cache folder through the member's resource folder,
// and used: the hat shows on the figure, the skin is unpacked and put in force.
TEST(Install, TheInstalledClientDownloadsATextureAndASkinOnlyTheServiceHas) {
    const std::string prefix = InstallInto("installed-downloads");
    ASSERT_FALSE(prefix.empty());
    const std::string home = test::TestHome() + "downloads-home/";
    const std::string web = test::TestHome() + "downloads-web/";
    for (const std::string& folder : {home, web}) fs::remove_all(folder);
    fs::create_directories(home + "run");
    const std::string texture = "res/texture/ha34.tga";
    fs::create_directories(web + "res/texture");
    fs::copy_file(prefix + "share/tavlin/" + texture, web + texture);
    fs::remove(prefix + "share/tavlin/" + texture);
    fs::create_directories(web + "skin");
    fs::copy_file(prefix + "share/tavlin/res/skin/tavlinEN.urf", web + "skin/served.urf");
    MD5FileKey skinKey;
    skinKey.Compute(web + "skin/served.urf");

    testservice::WebHost host(web);
    ASSERT_TRUE(host.Start());
    ASSERT_TRUE(WriteMemberOptions(prefix, home, host.GetHostOption()));
    testservice::PresenceScript script = test::SampleMember(prefix + "share/tavlin/");
    // Another domain than the first brings its own skin.
    script.domain = DomainRsp{2, "skin/served.urf", skinKey.ToString()};
    testservice::PresenceServer server(script);
    ASSERT_TRUE(server.Start());
    std::vector<std::string> env = MemberEnvironment(home);
    env = With(env, "TAVLIN_SCREENSHOT=" + home + "desktop.png");
    env = With(env, "TAVLIN_END_AFTER_SCREENSHOT=1");
    const pid_t client = sys::StartProcess(SignInCommand(prefix, server), env);
    ASSERT_GT(client, 0);
    EXPECT_EQ(sys::WaitProcess(client, 300000), 0);

    const std::string log = test::ReadFile(home + ".local/state/tavlin/client.log");
    const std::string cache = home + ".cache/tavlin/res/";
    EXPECT_TRUE(test::ReadFile(cache + "texture/ha34.tga") == test::ReadFile(web + texture));
    EXPECT_TRUE(test::ReadFile(cache + "skin/served.urf") == test::ReadFile(web + "skin/served.urf"));
    EXPECT_TRUE(fs::is_directory(cache + "skin/served"));
    for (const char* failure : {"the folder is refused", "load failed", "skin not loaded", "down skin fail"})
        EXPECT_EQ(log.find(failure), std::string::npos) << failure;
    EXPECT_GT(RedPixels(home + "desktop.png"), 200);
    fs::remove_all(prefix);
    fs::remove_all(home);
    fs::remove_all(web);
}

// Lets every user enter the folder.
void OpenToAll(const std::string& folder) {
    fs::permissions(folder, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                fs::perms::others_read | fs::perms::others_exec);
}

// Starts that cannot work say why in one line on the error output, end with a non-zero status and
// write nothing beside the installed program. A folder that is not writable is one of another user
// (root writes anyway: it runs the client as nobody).
TEST(Install, AStartThatCannotWorkSaysWhyInOneLineAndWritesNothingBesideTheProgram) {
    const test::TempFolder prefixFolder("tavlin-refused-prefix");
    const std::string& prefix = prefixFolder.Path();
    ASSERT_FALSE(prefix.empty());
    OpenToAll(prefix);
    ASSERT_TRUE(Install(prefix));
    const std::set<std::string> installed = ListTree(prefix);
    const test::TempFolder homeFolder("tavlin-refused-home");
    ASSERT_FALSE(homeFolder.Path().empty());
    OpenToAll(homeFolder.Path());
    const std::string home = homeFolder.Path() + "member/";
    const bool root = ::geteuid() == 0;
    const struct passwd* nobody = ::getpwnam("nobody");
    struct Case {
        const char* name;
        std::vector<std::string> arguments;
        std::vector<std::string> env;
        std::function<void()> prepare;
        int status;
        std::string line;
        bool locked = false;  // the state folder's parent is not the member's to write
    };
    const std::vector<Case> cases = {
        {"unknown option", {"--foo"}, {}, {}, 2, "tavlin: unknown option --foo (tavlin --help lists the options)\n"},
        {"stray word", {"--host", "127.0.0.1", "word"}, {}, {}, 2,
         "tavlin: unexpected word \"word\": options are written --key value (tavlin --help)\n"},
        {"bogus display", {}, {"TAVLIN_DISPLAY=bogus"}, {}, 1,
         "tavlin: TAVLIN_DISPLAY=bogus names no display (it takes headless or x11)\n"},
        {"no display", {}, {"TAVLIN_DISPLAY=", "DISPLAY="}, {}, 1,
         "tavlin: no display: DISPLAY is not set (TAVLIN_DISPLAY=headless runs the client without one)\n"},
        {"config folder a file", {}, {},
         [&] {
             fs::create_directories(home + ".config");
             std::ofstream(home + ".config/tavlin") << "a file";
         },
         1, "tavlin: the config folder " + home + ".config/tavlin cannot be made or written\n"},
        {"state folder beneath a file", {}, {"XDG_STATE_HOME=" + home + "file/state"},
         [&] { std::ofstream(home + "file") << "a file"; }, 1,
         "tavlin: the state folder " + home + "file/state/tavlin cannot be made or written\n"},
        {"member's folder not laid out", {}, {},
         [&] {
             fs::create_directories(home + ".local/share/tavlin");
             std::ofstream(home + ".local/share/tavlin/common") << "a file";
         },
         1, "tavlin: the member's folder " + home + ".local/share/tavlin cannot be laid out\n"},
        {"state folder not writable", {}, {"XDG_STATE_HOME=" + home + "locked"}, [&] { fs::create_directories(home + "locked"); },
         1, "tavlin: the state folder " + home + "locked/tavlin cannot be made or written\n", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.locked && root && (!nobody || RunQuietly({"sh", "-c", "command -v setpriv"}, test::TestHome()) != 0)) {
            ADD_FAILURE() << "root needs setpriv and the user nobody to run the client as another user";
            continue;
        }
        fs::remove_all(home);
        fs::create_directories(home + "run");
        if (c.prepare) c.prepare();
        std::vector<std::string> argv = {"/bin/sh", "-c", "exec \"$0\" \"$@\" 2>\"$TEST_ERR\"", prefix + "bin/tavlin"};
        if (c.locked && root) {
            // Everything the member's but the locked folder, which stays root's.
            for (const auto& entry : fs::recursive_directory_iterator(home))
                ASSERT_EQ(::lchown(entry.path().c_str(), nobody->pw_uid, nobody->pw_gid), 0);
            ASSERT_EQ(::chown(home.c_str(), nobody->pw_uid, nobody->pw_gid), 0);
            ASSERT_EQ(::chown((home + "locked").c_str(), 0, 0), 0);
            fs::permissions(home + "locked", fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                                 fs::perms::others_read | fs::perms::others_exec);
            argv.insert(argv.begin(), {"setpriv", "--reuid=" + std::to_string(nobody->pw_uid),
                                       "--regid=" + std::to_string(nobody->pw_gid), "--clear-groups", "--"});
        } else if (c.locked) {
            fs::permissions(home + "locked", fs::perms::owner_read | fs::perms::owner_exec);
        }
        std::vector<std::string> env = MemberEnvironment(home);
        for (const std::string& entry : c.env) env = With(env, entry);
        env = With(env, "TEST_ERR=" + home + "err.txt");
        argv.insert(argv.end(), c.arguments.begin(), c.arguments.end());
        EXPECT_EQ(sys::WaitProcess(sys::StartProcess(argv, env), 60000), c.status);
        EXPECT_EQ(test::ReadFile(home + "err.txt"), c.line);
        EXPECT_EQ(ListTree(prefix), installed);
        if (fs::exists(home + "locked")) fs::permissions(home + "locked", fs::perms::owner_all);
    }
}

// An installed tree that only root may change, run by another member: the log and settings live in
// the member's XDG folders and the tree stays as installed.
TEST(Install, AnotherMemberRunsTheClientFromARootOwnedPrefixAndKeepsItsLog) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root, to own the prefix and to run the client as another user";
    if (RunQuietly({"sh", "-c", "command -v setpriv"}, test::TestHome()) != 0)
        GTEST_SKIP() << "setpriv is not installed (util-linux)";
    const struct passwd* nobody = ::getpwnam("nobody");
    if (!nobody) GTEST_SKIP() << "there is no user nobody";
    const uid_t uid = nobody->pw_uid;
    const gid_t gid = nobody->pw_gid;

    const test::TempFolder prefixFolder("tavlin-root-prefix");
    const std::string& prefix = prefixFolder.Path();
    ASSERT_FALSE(prefix.empty());
    OpenToAll(prefix);
    ASSERT_TRUE(Install(prefix));
    const std::set<std::string> installed = ListTree(prefix);
    struct stat tree {};
    ASSERT_EQ(::stat(prefix.c_str(), &tree), 0);
    ASSERT_EQ(tree.st_uid, 0u);
    ASSERT_EQ(tree.st_mode & (S_IWGRP | S_IWOTH), 0u);

    // The member's home, theirs alone.
    const test::TempFolder homeFolder("tavlin-member-home");
    const std::string& home = homeFolder.Path();
    ASSERT_FALSE(home.empty());
    fs::create_directories(home + "run");
    ASSERT_TRUE(WriteMemberOptions(prefix, home));
    for (const auto& entry : fs::recursive_directory_iterator(home))
        ASSERT_EQ(::chown(entry.path().c_str(), uid, gid), 0);
    ASSERT_EQ(::chown(home.c_str(), uid, gid), 0);
    fs::permissions(home + "run", fs::perms::owner_all);

    testservice::PresenceServer server(test::SampleMember(prefix + "share/tavlin/"));
    ASSERT_TRUE(server.Start());
    std::vector<std::string> command = {"setpriv", "--reuid=" + std::to_string(uid), "--regid=" + std::to_string(gid),
                                        "--clear-groups", "--"};
    for (const std::string& word : SignInCommand(prefix, server)) command.push_back(word);
    const pid_t client = sys::StartProcess(command, MemberEnvironment(home));
    ASSERT_GT(client, 0);
    const std::string log = home + ".local/state/tavlin/client.log";
    EXPECT_TRUE(test::WaitForText(log, "LEC::FirstUserLoadedBegin", 60000)) << test::ReadFile(log);
    kill(client, SIGTERM);
    EXPECT_EQ(sys::WaitProcess(client, 60000), 0);
    EXPECT_NE(test::ReadFile(log).find("Application::OnExit"), std::string::npos);
    struct stat logStatus {};
    ASSERT_EQ(::stat(log.c_str(), &logStatus), 0);
    EXPECT_EQ(logStatus.st_uid, uid);
    EXPECT_EQ(ListTree(prefix), installed);
}

}  // namespace
}  // namespace tavlin
