/*
 * Checks a lock with a name that lets one instance of the program see that another is running.
 * Create gives a handle and an error code: 0 for the owner, kErrorAlreadyExists for a later
 * caller. The lock is a file in a private folder, under the runtime folder if that is fit and
 * otherwise under the cache folder. The tests set up such folders in a private environment, then
 * try the lock twice and look at where its file went.
 */
#include "platform/sys/NamedMutex.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "tests/ScopedEnv.h"
#include "tests/platform/sys/PrivateEnv.h"

namespace {

TEST(NamedMutex, FirstCreatorOwnsSecondSeesItExists) {
    PrivateEnv env;
    EXPECT_FALSE(sys::NamedMutex::Exists("single.tavlin"));
    auto first = sys::NamedMutex::Create("single.tavlin");
    ASSERT_TRUE(first.handle);
    EXPECT_EQ(first.error, 0);
    EXPECT_TRUE(first.handle->IsOwner());
    EXPECT_TRUE(sys::NamedMutex::Exists("single.tavlin"));

    // The second attempt comes from the same process and is still told that the lock exists. It
    // gets a handle too, so callers have to look at the error or at IsOwner, not just at the
    // handle.
    auto second = sys::NamedMutex::Create("single.tavlin");
    ASSERT_TRUE(second.handle);
    EXPECT_EQ(second.error, sys::kErrorAlreadyExists);
    EXPECT_FALSE(second.handle->IsOwner());

    // Only the owner's handle keeps the name taken: the second handle is still alive here, yet the
    // name is free again.
    first.handle.reset();
    EXPECT_FALSE(sys::NamedMutex::Exists("single.tavlin"));
    EXPECT_EQ(sys::NamedMutex::Create("single.tavlin").error, 0);
}

TEST(NamedMutex, DiesWithTheProcess) {
    PrivateEnv env;
    // The pipe makes the parent wait until the child has tried to take the lock; without it the
    // check below could run too early.
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    pid_t child = ::fork();
    if (child == 0) {
        // The child holds the lock until SIGKILL, which runs no destructors, so the lock has to
        // vanish with the process itself.
        auto held = sys::NamedMutex::Create("single.tavlin");
        char byte = held.error == 0 ? 'y' : 'n';
        (void)!::write(ready[1], &byte, 1);
        ::pause();
        ::_exit(0);
    }
    char byte = 0;
    ASSERT_EQ(::read(ready[0], &byte, 1), 1);
    EXPECT_EQ(byte, 'y');
    EXPECT_EQ(sys::NamedMutex::Create("single.tavlin").error, sys::kErrorAlreadyExists);
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
    // The child has been reaped by now, so its lock must be gone and the name can be taken anew.
    EXPECT_EQ(sys::NamedMutex::Create("single.tavlin").error, 0);
    ::close(ready[0]);
    ::close(ready[1]);
}

// A runtime folder's "tavlin" that is no private folder of this user is not used: the lock goes to
// the cache folder, and a second attempt always sees the first.
TEST(NamedMutex, AnUnfitRuntimeFolderFallsBackToTheCacheFolder) {
    const struct {
        const char* name;
        std::function<bool(const std::string& dir)> make;  // false: the case cannot be made here
    } cases[] = {
        {"ours", [](const std::string& dir) { return ::mkdir(dir.c_str(), 0700) == 0; }},
        {"mode 0777",
         [](const std::string& dir) {
             // mkdir's mode is cut down by the umask, so chmod is needed to get the full 0777.
             return ::mkdir(dir.c_str(), 0700) == 0 && ::chmod(dir.c_str(), 0777) == 0;
         }},
        {"a symlink",
         [](const std::string& dir) {
             // The target is a private folder of this user and would be fit by itself, so the link
             // is the only reason to refuse it.
             const std::string target = dir + "-elsewhere";
             return ::mkdir(target.c_str(), 0700) == 0 && ::symlink(target.c_str(), dir.c_str()) == 0;
         }},
        {"a regular file", [](const std::string& dir) { return std::ofstream(dir).good(); }},
        {"another owner",
         [](const std::string& dir) {
             return ::getuid() == 0 && ::mkdir(dir.c_str(), 0700) == 0 &&
                    ::chown(dir.c_str(), 65534, 65534) == 0;
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PrivateEnv env;
        const std::string cache = env.Root() + "/cache";
        ScopedEnv cacheHome("XDG_CACHE_HOME", cache);
        const std::string dir = env.Root() + "/run/tavlin";
        if (!c.make(dir)) continue;  // another owner needs root
        auto first = sys::NamedMutex::Create("single.tavlin");
        ASSERT_TRUE(first.handle);
        EXPECT_EQ(first.error, 0);
        EXPECT_EQ(sys::NamedMutex::Create("single.tavlin").error, sys::kErrorAlreadyExists);
        const bool inRuntime = std::filesystem::exists(dir + "/single.tavlin.lock");
        // Only the first case is fit and keeps its lock file in the runtime folder. The other
        // cases must have it in the cache, and each check also rules out a file in the other
        // place.
        EXPECT_EQ(inRuntime, std::string(c.name) == "ours");
        EXPECT_EQ(std::filesystem::exists(cache + "/tavlin/lock/single.tavlin.lock"), !inRuntime);
        first.handle.reset();
    }
}

// The cache's "tavlin" holds the downloads and may be open to read (0755): the lock still has a
// private folder of its own inside it.
TEST(NamedMutex, TheCacheFolderOfTheDownloadsStillHoldsAPrivateLockFolder) {
    PrivateEnv env;
    const std::string cache = env.Root() + "/cache";
    ScopedEnv cacheHome("XDG_CACHE_HOME", cache);
    ASSERT_EQ(::mkdir(cache.c_str(), 0700), 0);
    ASSERT_EQ(::mkdir((cache + "/tavlin").c_str(), 0755), 0);
    // A regular file in place of the runtime folder's tavlin makes that folder unfit and sends the
    // lock to the cache.
    ASSERT_TRUE(std::ofstream(env.Root() + "/run/tavlin").good());
    auto first = sys::NamedMutex::Create("single.tavlin");
    EXPECT_TRUE(first.handle);
    EXPECT_EQ(sys::NamedMutex::Create("single.tavlin").error, sys::kErrorAlreadyExists);
    struct stat info {};
    // lstat does not follow links, so a link in place of the folder would not pass as a private
    // folder.
    ASSERT_EQ(::lstat((cache + "/tavlin/lock").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    first.handle.reset();
}

TEST(NamedMutex, NoFitFolderGivesNoLock) {
    PrivateEnv env;
    const std::string cache = env.Root() + "/cache";
    ScopedEnv cacheHome("XDG_CACHE_HOME", cache);
    ASSERT_EQ(::mkdir(cache.c_str(), 0700), 0);
    ASSERT_EQ(::mkdir((cache + "/tavlin").c_str(), 0755), 0);
    // The lock folder already exists and others can read it. Create has to refuse it, and with the
    // runtime folder blocked too no handle is given.
    ASSERT_EQ(::mkdir((cache + "/tavlin/lock").c_str(), 0755), 0);
    ASSERT_TRUE(std::ofstream(env.Root() + "/run/tavlin").good());
    EXPECT_FALSE(sys::NamedMutex::Create("single.tavlin").handle);
}

TEST(NamedMutex, RefusesNamesThatLeaveTheFolder) {
    PrivateEnv env;
    // The name becomes part of a file name, so an empty one, a slash or a step to the parent
    // folder is refused.
    for (const char* name : {"", "../x", "a/b", ".."}) EXPECT_FALSE(sys::NamedMutex::Create(name).handle) << name;
}

}  // namespace
