/*
 * Pins down the observable behaviour of the small shared helpers: the exact output of the random
 * generator, the splitting of version texts, the results that waits on a mutex and a semaphore
 * return, and deletion by reference count. The locking tests use a second thread, because
 * ownership and wake-ups only show between threads. The tests share no state, so each one builds
 * its own objects.
 */
#include <gtest/gtest.h>

#include <future>
#include <thread>

#include "library/common/Mutex.h"
#include "library/common/Random.h"
#include "library/common/RefCounter.h"
#include "library/common/Semaphore.h"
#include "library/common/Version.h"

namespace tavlin {
namespace {

TEST(RandomTest, SequenceOfTheGenerator) {
    Random fromOne(1);
    // The expected numbers are fixed, so any change to the generator's arithmetic or seeding
    // breaks this test, even if the new sequence is just as random.
    for (int32_t expected : {16807, 31896, 8399, 14256, 17783}) EXPECT_EQ(fromOne.NextInt(), expected);
    Random fromTop(32767);
    for (int32_t expected : {15961, 1718, 22625}) EXPECT_EQ(fromTop.NextInt(), expected);
}

TEST(RandomTest, RealsStayBelowOneAndNextStaysBelowN) {
    Random random(5);
    for (int i = 0; i < 40000; ++i) {
        const double real = random.NextReal();
        ASSERT_GE(real, 0.0);
        ASSERT_LT(real, 1.0);
        // With n = 1 the only value below n is 0, which exposes an off-by-one in the scaling.
        ASSERT_EQ(random.Next(1), 0);
        const int32_t n = random.Next(7);
        ASSERT_GE(n, 0);
        ASSERT_LT(n, 7);
    }
    Random clockSeeded;
    const int32_t first = clockSeeded.NextInt();
    EXPECT_GE(first, 0);
    EXPECT_LT(first, 32768);
}

TEST(VersionTest, ParseAndToString) {
    struct Case {
        const char* text;
        const char* first;
        const char* second;
        const char* third;
    } cases[] = {
        {"1.2.3", "1", "2", "3"}, {"1.2.3.4", "1", "2", "3.4"}, {"1.2", "1", "", ""},   {".1.2", "", "", ""},
        {"1..2", "1", "", ""},    {"12", "", "", ""},           {"1.2.", "1", "2", ""}, {"", "", "", ""},
    };
    for (const auto& c : cases) {
        const Version version(c.text);
        EXPECT_EQ(version.GetFirst(), c.first) << c.text;
        EXPECT_EQ(version.GetSecond(), c.second) << c.text;
        EXPECT_EQ(version.GetThird(), c.third) << c.text;
    }
    EXPECT_EQ(Version().ToString(), "..");
    EXPECT_EQ(Version("1.2.3.4").ToString(), "1.2.3.4");

    Version kept("1.2.3");
    // "7.8" closes only its first part, so Parse replaces that one and leaves the 2 and 3 of the
    // earlier text.
    kept.Parse("7.8");
    EXPECT_EQ(kept.ToString(), "7.2.3");
    EXPECT_EQ(Version("1.2.3"), Version("1.2.3"));
    EXPECT_FALSE(Version("1.2.3") == Version("1.2.4"));
}

TEST(MutexTest, WaitResults) {
    Mutex mutex;
    EXPECT_EQ(mutex.Wait(0), Mutex::kAcquired);
    EXPECT_EQ(mutex.Wait(0), Mutex::kAcquired);  // recursive for its owner
    mutex.Unlock();
    mutex.Unlock();

    // The two promises fix the order: the main thread tests the mutex only once the owner holds
    // it, and the owner lets go only when told to.
    std::promise<void> held;
    std::promise<void> release;
    std::thread owner([&] {
        mutex.Wait();
        held.set_value();
        release.get_future().wait();
        mutex.Unlock();
    });
    held.get_future().wait();
    EXPECT_EQ(mutex.Wait(0), Mutex::kTimeout);
    EXPECT_EQ(mutex.Wait(1), Mutex::kTimeout);
    release.set_value();
    owner.join();
    EXPECT_EQ(mutex.Wait(0), Mutex::kAcquired);
    mutex.Unlock();

    // This thread ends while holding the mutex. The next waiter gets kAbandoned but does own the
    // mutex, so it must unlock, after which waits report kAcquired again.
    std::thread([&] { mutex.Wait(); }).join();
    EXPECT_EQ(mutex.Wait(0), Mutex::kAbandoned);
    mutex.Unlock();
    EXPECT_EQ(mutex.Wait(0), Mutex::kAcquired);
    mutex.Unlock();

    mutex.Close();
    EXPECT_EQ(mutex.Wait(0), Mutex::kFailed);
}

TEST(SemaphoreTest, WaitResults) {
    Semaphore semaphore(2);
    EXPECT_EQ(semaphore.Wait(0), Semaphore::kAcquired);
    EXPECT_EQ(semaphore.Wait(), Semaphore::kAcquired);
    EXPECT_EQ(semaphore.Wait(0), Semaphore::kTimeout);
    EXPECT_EQ(semaphore.Wait(1), Semaphore::kTimeout);

    std::thread poster([&] { EXPECT_TRUE(semaphore.Post()); });
    // A wait without a limit ends whether the post comes before or after it starts.
    EXPECT_EQ(semaphore.Wait(), Semaphore::kAcquired);
    poster.join();

    semaphore.Close();
    EXPECT_EQ(semaphore.Wait(0), Semaphore::kFailed);
    EXPECT_FALSE(semaphore.Post());
}

class Counted : public RefCounter {
public:
    // Keeps a reference to the caller's flag, which must outlive the object.
    explicit Counted(bool& deleted) : mDeleted(deleted) {}
    ~Counted() override { mDeleted = true; }

private:
    bool& mDeleted;
};

TEST(RefCounterTest, ReleaseReturnsTheCountAndDeletesAtZero) {
    bool deleted = false;
    auto* shared = new Counted(deleted);
    // The count starts at 1, so AddRef makes it 2 and the two releases return 1 and 0. The pointer
    // is dead after the second.
    shared->AddRef();
    EXPECT_EQ(shared->Release(), 1);
    EXPECT_FALSE(deleted);
    EXPECT_EQ(shared->Release(), 0);
    EXPECT_TRUE(deleted);

    bool alone = false;
    EXPECT_EQ((new Counted(alone))->Release(), 0);
    EXPECT_TRUE(alone);
}

}  // namespace
}  // namespace tavlin
