/*
 * Builds a call tree per thread out of nested scopes. A scope's constructor finds or makes its
 * node under the thread's current node and makes it current; the destructor adds the elapsed ticks
 * and steps back to the parent. The thread map is shared and looked up under a mutex, while a
 * thread-local cache spares the lock until the generation changes. SetCounter has to come before
 * Init, which derives the tick rate from it.
 */
#include "library/common/PerformanceMonitor.h"

#include <unistd.h>

#include <cstdio>

#include "library/common/Logger.h"
#include "platform/sys/Time.h"

namespace tavlin {

std::atomic<bool> PerformanceMonitor::sEnabled{false};
double PerformanceMonitor::sTicksPerMicrosecond = 1.0;
std::map<uint32_t, std::unique_ptr<ThreadProfile>> PerformanceMonitor::sThreads;
Mutex PerformanceMonitor::sMutex;
std::string PerformanceMonitor::sTag;
std::string PerformanceMonitor::sPrefix;
std::unique_ptr<MemoryMonitor> PerformanceMonitor::sMemoryMonitor;
PerformanceMonitor::Counter PerformanceMonitor::sCounter = &sys::QueryPerformanceCounter;
int64_t PerformanceMonitor::sTicksPerSecond = 0;
std::atomic<uint32_t> PerformanceMonitor::sGeneration{0};

namespace {

uint32_t CurrentThreadId() {
    return static_cast<uint32_t>(::gettid());
}

// The calling thread's profile of the current generation, found without the lock.
struct CachedProfile {
    uint32_t generation = 0;
    ThreadProfile* profile = nullptr;
};
thread_local CachedProfile tCachedProfile;

// Pre-order search of a list of nodes and their descendants.
ProfileNode* FindInTree(const std::vector<std::unique_ptr<ProfileNode>>& nodes, const char* file,
                        int32_t line) {
    for (const auto& node : nodes) {
        if (node->mFile == file && node->mLine == line) return node.get();
        if (ProfileNode* found = FindInTree(node->mChildren, file, line)) return found;
    }
    return nullptr;
}

}  // namespace

ProfileNode* ProfileNode::FindChild(const char* file, int32_t line) const {
    const size_t count = mChildren.size();
    // Searches in a ring from the last hit: with 4 children and the last hit at 2, the order is 2,
    // 3, 0, 1. Calls repeated in the same order are found in a step or two.
    for (size_t i = 0, at = mLastFound; i < count; ++i, ++at) {
        if (at >= count) at = 0;
        ProfileNode* child = mChildren[at].get();
        if (child->mFile == file && child->mLine == line) {
            mLastFound = at;
            return child;
        }
    }
    return nullptr;
}

ProfileNode* ProfileNode::AppendChild(const char* file, int32_t line, std::string_view name) {
    auto child = std::make_unique<ProfileNode>();
    child->mFile = file;
    child->mLine = line;
    child->mName = name;
    child->mParent = this;
    // The vector holds pointers, so its growth moves no node, and open scopes and parent links
    // stay valid.
    mChildren.push_back(std::move(child));
    return mChildren.back().get();
}

ThreadProfile::ThreadProfile() = default;

ThreadProfile::~ThreadProfile() {
    // The root scope writes to its node when it closes. Left to member order, it would be
    // destroyed after mTree, when that node is gone.
    mRootScope.reset();
}

void PerformanceMonitor::SetCounter(Counter counter, int64_t ticksPerSecond) {
    sCounter = counter;
    sTicksPerSecond = ticksPerSecond;
}

void PerformanceMonitor::Init() {
    const int64_t frequency = sTicksPerSecond > 0 ? sTicksPerSecond : sys::QueryPerformanceFrequency();
    // A counter of 10000000 ticks per second gives 10 ticks per microsecond.
    sTicksPerMicrosecond = static_cast<double>(frequency) / 1000000.0;
    if (!sEnabled.load()) {
        sEnabled.store(true);
        sMemoryMonitor = std::make_unique<MemoryMonitor>();
    }
}

ThreadProfile* PerformanceMonitor::GetThreadRecord() {
    const uint32_t generation = sGeneration.load(std::memory_order_acquire);
    // A fresh cache holds generation 0, which is also the first real one, so the null pointer is
    // what marks it as empty.
    if (tCachedProfile.profile && tCachedProfile.generation == generation) return tCachedProfile.profile;

    const uint32_t id = CurrentThreadId();
    ThreadProfile* profile = nullptr;
    {
        MutexLock lock(sMutex);
        auto it = sThreads.find(id);
        if (it != sThreads.end()) {
            // A thread can get the id of one that has ended; it then goes on with that thread's
            // tree.
            tCachedProfile = {generation, it->second.get()};
            return it->second.get();
        }
        profile = sThreads.emplace(id, std::make_unique<ThreadProfile>()).first->second.get();
    }
    // Set before the root scope is made, because its constructor calls this method again. That
    // inner call gets this profile from the cache, finds no current node, and so places the root
    // at the top level.
    tCachedProfile = {generation, profile};
    char name[32];
    std::snprintf(name, sizeof name, "root thread:%u", id);
    profile->mRootScope =
        std::make_unique<PerformanceScope>(PerformanceScope::kRootFile, PerformanceScope::kRootLine, name);
    return profile;
}

// The counter is read before the node is looked up, so the lookup counts in the scope's own time.
PerformanceScope::PerformanceScope(const char* file, int32_t line, std::string_view name)
    : mStart(PerformanceMonitor::IsEnabled() ? PerformanceMonitor::ReadCounter() : 0) {
    if (!PerformanceMonitor::IsEnabled()) return;
    ThreadProfile* profile = PerformanceMonitor::GetThreadRecord();
    ProfileNode* node = nullptr;
    if (!profile->mCurrent) {
        node = FindInTree(profile->mTree, file, line);
        if (!node) {
            auto created = std::make_unique<ProfileNode>();
            created->mFile = file;
            created->mLine = line;
            created->mName = name;
            node = created.get();
            // Placed in front because WriteFlat takes the first top-level node as its 100 percent.
            profile->mTree.insert(profile->mTree.begin(), std::move(created));
        }
    } else {
        node = profile->mCurrent->FindChild(file, line);
        if (!node) node = profile->mCurrent->AppendChild(file, line, name);
    }
    mNode = node;
    mProfile = profile;
    profile->mCurrent = node;
}

PerformanceScope::~PerformanceScope() {
    // A scope still open when WriteReport switches profiling off must leave its node alone, as the
    // report frees it. A scope opened while profiling was off has no node.
    if (!PerformanceMonitor::IsEnabled() || !mNode) return;
    const int64_t elapsed = PerformanceMonitor::ReadCounter() - mStart;
    mNode->mCount += 1;
    mNode->mTotal += elapsed;
    // The first call sets both bounds; compared with the initial 0, the minimum would stay 0.
    if (mNode->mCount == 1) {
        mNode->mMin = mNode->mMax = elapsed;
    } else {
        if (elapsed > mNode->mMax) mNode->mMax = elapsed;
        if (elapsed < mNode->mMin) mNode->mMin = elapsed;
    }
    // Right only if scopes of a thread close in the reverse order of opening, as block scopes do.
    mProfile->mCurrent = mNode->mParent;
}

std::string ProfileFunctionName(std::string_view prettyFunction) {
    std::string name = QualifiedFunctionName(prettyFunction);
    constexpr std::string_view kTail = "(): ";
    // Cuts the ending, so "A::Run(): " becomes "A::Run". The size check comes first because the
    // subtraction would wrap for a shorter name.
    if (name.size() >= kTail.size() && name.compare(name.size() - kTail.size(), kTail.size(), kTail) == 0)
        name.resize(name.size() - kTail.size());
    return name;
}

}  // namespace tavlin
