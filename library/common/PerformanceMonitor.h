#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "library/common/MemoryMonitor.h"
#include "library/common/Mutex.h"

namespace tavlin {

// One place in a thread's call tree: calls and elapsed counter ticks of the scopes opened there.
// A node is identified under its parent by the file text object and the line, not by the name.
struct ProfileNode {
    const char* mFile = nullptr;
    int32_t mLine = 0;
    std::string mName;
    float mShare = 1.0f;
    int64_t mMin = 0;
    int64_t mMax = 0;
    int64_t mTotal = 0;
    uint32_t mCount = 0;

    ProfileNode* mParent = nullptr;
    std::vector<std::unique_ptr<ProfileNode>> mChildren;  // in insertion order
    mutable size_t mLastFound = 0;  // where a search starts: a place opens again, or one near it

    ProfileNode* FindChild(const char* file, int32_t line) const;
    ProfileNode* AppendChild(const char* file, int32_t line, std::string_view name);
};

class PerformanceScope;

// A thread's call tree and its innermost open node. Only its own thread changes it.
struct ThreadProfile {
    ThreadProfile();
    ~ThreadProfile();

    std::unique_ptr<PerformanceScope> mRootScope;
    std::vector<std::unique_ptr<ProfileNode>> mTree;  // the top level
    ProfileNode* mCurrent = nullptr;
};

// Process-wide profiler: per-thread call trees of traced scopes, reported as CSV at exit.
class PerformanceMonitor {
public:
    using Counter = int64_t (*)();

    // Switches profiling on; called once before anything is traced.
    static void Init();
    // Closes every thread's root scope, switches profiling off, appends the report to
    // "<folder>/YYYYMMDD_HHMMSS_report.csv" and frees the profiles.
    static void WriteReport(const std::string& folder = "report");
    // The calling thread's profile, created on first use.
    static ThreadProfile* GetThreadRecord();

    static bool IsEnabled() { return sEnabled.load(std::memory_order_relaxed); }
    static void SetTag(const std::string& tag) { sTag = tag; }
    static void SetPrefix(const std::string& prefix) { sPrefix = prefix; }
    // The high-resolution counter and its ticks per second; set before Init (tests).
    static void SetCounter(Counter counter, int64_t ticksPerSecond);
    static int64_t ReadCounter() { return sCounter(); }

    // Writes the thread sections of the report (both views); profiling must be off.
    static void WriteProfiles(std::string& out);

private:
    friend class PerformanceScope;

    static std::atomic<bool> sEnabled;
    static double sTicksPerMicrosecond;
    static std::map<uint32_t, std::unique_ptr<ThreadProfile>> sThreads;
    static Mutex sMutex;
    static std::string sTag;
    static std::string sPrefix;
    static std::unique_ptr<MemoryMonitor> sMemoryMonitor;
    static Counter sCounter;
    static int64_t sTicksPerSecond;
    static std::atomic<uint32_t> sGeneration;  // changes whenever the profiles are freed
};

// Times the enclosing block and records it in the calling thread's call tree.
class PerformanceScope {
public:
    PerformanceScope(const char* file, int32_t line, std::string_view name);
    ~PerformanceScope();
    PerformanceScope(const PerformanceScope&) = delete;
    PerformanceScope& operator=(const PerformanceScope&) = delete;

    static constexpr const char* kRootFile = __FILE__;
    static constexpr int32_t kRootLine = 174;

private:
    int64_t mStart;
    ProfileNode* mNode = nullptr;
    ThreadProfile* mProfile = nullptr;
};

// "ns::Class::Method" from a compiler's __PRETTY_FUNCTION__ text.
std::string ProfileFunctionName(std::string_view prettyFunction);

}  // namespace tavlin

#if defined(TAVLIN_NO_PROFILE_SCOPES)
// Scopes left out of the build (TAVLIN_PROFILE off): nothing is traced and no name is made.
#define TV_PROFILE() static_cast<void>(0)
#define TV_PROFILE_NAMED(name) static_cast<void>(sizeof(name))
#else
// Opens a profiling scope named after the enclosing function for the rest of the block.
#define TV_PROFILE()                                                                              \
    static const std::string tvProfileName_ = ::tavlin::ProfileFunctionName(__PRETTY_FUNCTION__); \
    ::tavlin::PerformanceScope tvProfileScope_(__FILE__, __LINE__, tvProfileName_)
// The same with a name of the caller's choice.
#define TV_PROFILE_NAMED(name) ::tavlin::PerformanceScope tvProfileScope_(__FILE__, __LINE__, (name))
#endif
