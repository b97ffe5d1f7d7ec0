#include "platform/sys/NamedMutex.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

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

    auto second = sys::NamedMutex::Create("single.tavlin");
    ASSERT_TRUE(second.handle);
    EXPECT_EQ(second.error, sys::kErrorAlreadyExists);
    EXPECT_FALSE(second.handle->IsOwner());

    first.handle.reset();
    EXPECT_FALSE(sys::NamedMutex::Exists("single.tavlin"));
    EXPECT_EQ(sys::NamedMutex::Create("single.tavlin").error, 0);
}

TEST(NamedMutex, DiesWithTheProcess) {
    PrivateEnv env;
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    pid_t child = ::fork();
    if (child == 0) {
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
    EXPECT_EQ(sys::NamedMutex::Create("single.tavlin").error, 0);
    ::close(ready[0]);
    ::close(ready[1]);
}

TEST(NamedMutex, RefusesNamesThatLeaveTheFolder) {
    PrivateEnv env;
    for (const char* name : {"", "../x", "a/b", ".."}) EXPECT_FALSE(sys::NamedMutex::Create(name).handle) << name;
}

}  // namespace
