/*
 * Checks that a file is replaced as a whole or not at all, and that temporary files do not pile
 * up. The tests write through the one-call function or through the open, write and commit steps,
 * then look at both the target's content and the number of entries in its folder. Child processes
 * stand in for writers that died, writers that still run and a writer that hits a size limit.
 */
#include "platform/sys/AtomicFile.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <csignal>
#include <iterator>
#include <string>
#include <vector>

#include "tests/support/TempFolder.h"

namespace {

namespace fs = std::filesystem;

class AtomicFileTest : public ::testing::Test {
protected:
    std::string Read() const {
        std::ifstream in(mPath);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
    // Counts only the folder's direct entries, so a leftover temporary beside the target raises
    // the number. The empty braces make the end iterator.
    size_t Entries() const { return size_t(std::distance(fs::directory_iterator(mFolder.Path()), {})); }

    tavlin::test::TempFolder mFolder{"tavlin-atomic-test"};
    // Has to stay below mFolder, since members are initialised in order and this one uses it.
    std::string mPath = mFolder.File("file.txt");
};

// What killed writers left is removed; what a live writer may still write stays.
TEST_F(AtomicFileTest, StaleTemporariesOfGoneWritersAreRemoved) {
    // The child exits at once and is reaped, which leaves a process number that belonged to a
    // writer now gone. Without the wait it would remain as a zombie and its number would still be
    // in use.
    const pid_t gone = ::fork();
    if (gone == 0) ::_exit(0);
    ASSERT_GT(gone, 0);
    ::waitpid(gone, nullptr, 0);
    // This child sleeps until it is killed at the end, so its number belongs to a live process
    // during the cleanup.
    const pid_t alive = ::fork();
    if (alive == 0) {
        ::pause();
        ::_exit(0);
    }
    ASSERT_GT(alive, 0);
    fs::create_directories(mFolder.File("sub/deeper"));
    const std::string dead = std::to_string(gone);
    // A temporary's name ends in .tmp, the writer's process number, a dash and a counter. Two of
    // these lie in subfolders, so the cleanup has to go down the tree.
    const std::vector<std::string> stale = {"a.mpg.tmp" + dead + "-0", "sub/b.ini.tmp" + dead + "-12",
                                            "sub/deeper/c.tmp" + dead + "-3"};
    // Kept in turn: this process's own file, a live writer's, then names with no number for the
    // process, nothing before the dash, no counter, and a letter after the counter, and last an
    // ordinary file.
    const std::vector<std::string> kept = {"d.ini.tmp" + std::to_string(::getpid()) + "-1",
                                           "e.ini.tmp" + std::to_string(alive) + "-2",
                                           "f.tmpx-1",
                                           "g.tmp-1",
                                           "h.tmp" + dead + "-",
                                           "i.tmp" + dead + "-1x",
                                           "movie.mpg"};
    for (const std::string& name : stale) std::ofstream(mFolder.File(name)) << "x";
    for (const std::string& name : kept) std::ofstream(mFolder.File(name)) << "x";
    EXPECT_EQ(sys::RemoveStaleTemporaries(mFolder.Path()), stale.size());
    for (const std::string& name : stale) EXPECT_FALSE(fs::exists(mFolder.File(name))) << name;
    for (const std::string& name : kept) EXPECT_TRUE(fs::exists(mFolder.File(name))) << name;
    ::kill(alive, SIGKILL);
    ::waitpid(alive, nullptr, 0);
}

// A write past the file size limit fails (EFBIG, the signal ignored as the client does) and leaves
// the old file whole.
TEST_F(AtomicFileTest, AWritePastTheSizeLimitFailsAndKeepsTheOldFile) {
    ASSERT_TRUE(sys::WriteFileAtomic(mPath, "OLD", 3));
    // The limit and the ignored signal apply to a whole process, and a lowered hard limit cannot
    // be raised again without privilege, so a child takes them on.
    const pid_t child = ::fork();
    if (child == 0) {
        std::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{4096, 4096};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        // 8192 bytes are twice the limit of 4096, so the write has to fail; the child then exits
        // with 0, and with 1 if it succeeded.
        const std::string big(8192, 'n');
        ::_exit(sys::WriteFileAtomic(mPath, big.data(), big.size()) ? 1 : 0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    std::ifstream in(mPath);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "OLD");
    EXPECT_EQ(std::distance(fs::directory_iterator(mFolder.Path()), fs::directory_iterator()), 1);
}

TEST_F(AtomicFileTest, ALinkAtThePathIsReplacedAndItsTargetLeftAlone) {
    const std::string elsewhere = mFolder.File("elsewhere.txt");
    ASSERT_TRUE(sys::WriteFileAtomic(elsewhere, "kept", 4));
    fs::create_symlink(elsewhere, mPath);
    // The link itself is replaced by a regular file. Writing through it would have changed the
    // file it points to.
    ASSERT_TRUE(sys::WriteFileAtomic(mPath, "new", 3));
    EXPECT_FALSE(fs::is_symlink(mPath));
    EXPECT_EQ(Read(), "new");
    std::ifstream target(elsewhere);
    std::string text;
    target >> text;
    EXPECT_EQ(text, "kept");
}

TEST_F(AtomicFileTest, ReplacesWholeKeepingThePermissions) {
    ASSERT_TRUE(sys::WriteFileAtomic(mPath, "old", 3));
    // Owner read and write plus group read is 0640, a mode that the new file has to take over from
    // the old one.
    fs::permissions(mPath, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    sys::AtomicFile file(mPath);
    ASSERT_TRUE(file.IsOpen());
    ASSERT_TRUE(file.Write("new ", 4));
    ASSERT_TRUE(file.Write("text", 4));
    EXPECT_EQ(Read(), "old");  // nothing changes before the commit
    ASSERT_TRUE(file.Commit());
    EXPECT_EQ(Read(), "new text");
    EXPECT_EQ(fs::status(mPath).permissions(), fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    EXPECT_EQ(Entries(), 1u);  // no temporary file left
}

TEST_F(AtomicFileTest, WithoutACommitNothingChangesAndNothingStays) {
    ASSERT_TRUE(sys::WriteFileAtomic(mPath, "kept", 4));
    {
        // The file goes out of scope without a commit, and its destructor has to remove the
        // temporary.
        sys::AtomicFile file(mPath);
        ASSERT_TRUE(file.Write("lost", 4));
    }
    EXPECT_EQ(Read(), "kept");
    EXPECT_EQ(Entries(), 1u);
    // The parent folder does not exist and is not created. Writing and committing then fail by
    // their return values.
    sys::AtomicFile elsewhere(mFolder.File("missing/file.txt"));
    EXPECT_FALSE(elsewhere.IsOpen());
    EXPECT_FALSE(elsewhere.Write("x", 1));
    EXPECT_FALSE(elsewhere.Commit());
    EXPECT_FALSE(fs::exists(mFolder.File("missing")));
}

}  // namespace
