// The profiler's CSV report: a header, every thread's call tree, then every thread's flat list.
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "library/common/PerformanceMonitor.h"
#include "platform/sys/AtomicFile.h"

namespace tavlin {
namespace {

// Remain nodes stand for no traced scope, so they carry this fixed place and name instead.
constexpr const char* kRemainFile = __FILE__;
constexpr int32_t kRemainLine = 292;
constexpr const char* kRemainName = "-------remain";
constexpr const char* kColumns =
    "\xE5\x90\x8D\xE7\xA7\xB0,\xE6\x80\xBB\xE7\x99\xBE\xE5\x88\x86\xE6\xAF\x94,"  // 名称,总百分比,
    "\xE4\xB8\x8A\xE5\xB1\x82\xE7\x99\xBE\xE5\x88\x86\xE6\xAF\x94,"               // 上层百分比,
    "\xE8\xB0\x83\xE7\x94\xA8\xE6\xAC\xA1\xE6\x95\xB0,"                           // 调用次数,
    "\xE6\x80\xBB\xE5\x8D\xA0\xE7\x94\xA8,\xE5\xB9\xB3\xE5\x9D\x87\xE5\x8D\xA0\xE7\x94\xA8,"  // 总占用,平均占用,
    "\xE6\x9C\x80\xE5\xB0\x8F\xE5\x8D\xA0\xE7\x94\xA8,\xE6\x9C\x80\xE5\xA4\xA7\xE5\x8D\xA0\xE7\x94\xA8";  // 最小占用,最大占用

void AppendNumber(std::string& out, double value) {
    // The point and fifteen decimals leave 47 of the 63 usable characters for sign and whole
    // digits; snprintf cuts anything longer.
    char text[64];
    std::snprintf(text, sizeof text, "%.15f", value);
    out += text;
}

// Percentages are single-precision values.
void AppendPercent(std::string& out, float value) {
    AppendNumber(out, static_cast<double>(value));
}

// A whole of 0 gives 0 instead of a division by zero, as under a parent with no recorded time; 1
// of 4 gives 0.25.
float Ratio(int64_t part, int64_t whole) {
    return whole == 0 ? 0.0f : static_cast<float>(static_cast<double>(part) / static_cast<double>(whole));
}

// Appends one thread's rows to the caller's string. WriteTree changes the tree, adding remain
// nodes and replacing commas in names, and WriteFlat relies on both, so the tree view has to be
// written first.
class ThreadReport {
public:
    ThreadReport(std::string& out, double ticksPerMicrosecond)
        : mOut(out), mTicksPerMicrosecond(ticksPerMicrosecond) {}

    void WriteTree(std::vector<std::unique_ptr<ProfileNode>>& tree) {
        // Run once per tree: a second pass would append another remain node to each parent.
        for (auto& node : tree) AddRemainNodes(*node);
        for (auto& node : tree) WriteTreeNode(*node, 0);
    }

    void WriteFlat(const std::vector<std::unique_ptr<ProfileNode>>& tree) {
        struct Entry {
            int64_t min, max, total;
            uint32_t count;
        };
        // Keyed by name, so nodes from different places in the tree share one row, and the rows
        // come out sorted. Two nodes with 3 calls in 30 ticks and 2 calls in 50 ticks give 5 calls
        // and 80 ticks.
        std::map<std::string, Entry> entries;
        Gather(tree, [&entries](const ProfileNode& node) {
            auto [it, created] =
                entries.try_emplace(node.mName, Entry{node.mMin, node.mMax, node.mTotal, node.mCount});
            if (created) return;
            Entry& e = it->second;
            if (node.mMin < e.min) e.min = node.mMin;
            if (node.mMax > e.max) e.max = node.mMax;
            e.total += node.mTotal;
            e.count += node.mCount;
        });
        // The thread's root stands first at the top level, so its total is the 100 percent for the
        // list.
        const int64_t base = tree.empty() ? 0 : tree.front()->mTotal;
        for (const auto& [name, e] : entries) {
            mOut += name;
            mOut += ',';
            AppendPercent(mOut, Ratio(e.total, base) * 100.0f);
            // The column for the share of the parent holds 0, since a merged name may have several
            // parents.
            mOut += ",0,";
            mOut += std::to_string(e.count);
            mOut += ',';
            AppendNumber(mOut, Micro(e.total));
            mOut += ',';
            AppendNumber(mOut, Average(e.total, e.count));
            mOut += ',';
            AppendNumber(mOut, Micro(e.min));
            mOut += ',';
            AppendNumber(mOut, Micro(e.max));
            mOut += ",\n";
        }
    }

private:
    // At 10 ticks per microsecond, 250 ticks give 25.
    double Micro(int64_t ticks) const { return static_cast<double>(ticks) / mTicksPerMicrosecond; }
    // A node whose scope has not closed has a count of 0 and would otherwise divide by it.
    double Average(int64_t ticks, uint32_t count) const { return count == 0 ? 0.0 : Micro(ticks) / count; }

    // Every node with children gets a last child holding the time spent outside them.
    static void AddRemainNodes(ProfileNode& node) {
        // A leaf's whole time is its own, so there is nothing to split off.
        if (node.mChildren.empty()) return;
        int64_t sum = 0;
        const size_t children = node.mChildren.size();
        for (size_t i = 0; i < children; ++i) {
            sum += node.mChildren[i]->mTotal;
            AddRemainNodes(*node.mChildren[i]);
        }
        // Appended after the loop, so the sum holds traced children only. A node of 100 ticks in 4
        // calls whose children took 70 gets a remain of 30; with the parent's count its average is
        // 7.5 ticks for each call of the parent. Its minimum and maximum stay 0.
        ProfileNode* remain = node.AppendChild(kRemainFile, kRemainLine, kRemainName);
        remain->mCount = node.mCount;
        remain->mTotal = node.mTotal - sum;
    }

    void WriteTreeNode(ProfileNode& node, int32_t depth) {
        // A comma would split the name into two columns. It is replaced in the node itself, so the
        // flat list gets the changed name too.
        for (char& c : node.mName) {
            if (c == ',') c = '_';
        }
        // The name cell is indented by depth: depth 2 gives three blanks, the number 2, a blank
        // and the name.
        mOut.append(static_cast<size_t>(depth), ' ');
        mOut += ' ';
        mOut += std::to_string(depth);
        mOut += ' ';
        mOut += node.mName;
        mOut += ", ";
        if (!node.mParent) {
            mOut += "100, 100, ";
        } else {
            const float ratio = Ratio(node.mTotal, node.mParent->mTotal);
            // The share of the whole is the product of the ratios down the tree, so a parent has
            // to be written before its children. Half of a parent with share 0.4 gives 0.2,
            // printed as 20 and 50. Top-level nodes keep the initial 1.
            node.mShare = node.mParent->mShare * ratio;
            AppendPercent(mOut, node.mShare * 100.0f);
            mOut += ", ";
            AppendPercent(mOut, ratio * 100.0f);
            mOut += ", ";
        }
        mOut += std::to_string(node.mCount);
        mOut += ", ";
        AppendNumber(mOut, Micro(node.mTotal));
        mOut += ", ";
        if (!node.mParent)
            mOut += "N/A";
        else
            AppendNumber(mOut, Average(node.mTotal, node.mCount));
        mOut += ", ";
        AppendNumber(mOut, Micro(node.mMin));
        mOut += ", ";
        AppendNumber(mOut, Micro(node.mMax));
        mOut += ", \n";
        for (auto& child : node.mChildren) WriteTreeNode(*child, depth + 1);
    }

    template <class Visit>
    static void Gather(const std::vector<std::unique_ptr<ProfileNode>>& nodes, const Visit& visit) {
        for (const auto& node : nodes) {
            visit(*node);
            Gather(node->mChildren, visit);
        }
    }

    std::string& mOut;
    double mTicksPerMicrosecond;
};

}  // namespace

// Goes over the threads twice in order of id, since the flat lists need the trees as WriteTree
// leaves them. It takes no lock and changes the nodes.
void PerformanceMonitor::WriteProfiles(std::string& out) {
    for (auto& [id, profile] : sThreads) {
        out += kColumns;
        out += '\n';
        ThreadReport(out, sTicksPerMicrosecond).WriteTree(profile->mTree);
    }
    out += "\n\n";
    for (auto& [id, profile] : sThreads) {
        out += kColumns;
        out += '\n';
        ThreadReport(out, sTicksPerMicrosecond).WriteFlat(profile->mTree);
        out += sPrefix;
    }
    out += "\n\n";
}

void PerformanceMonitor::WriteReport(const std::string& folder) {
    if (!IsEnabled()) return;
    // Must come before profiling goes off: a scope that closes afterwards records nothing, and a
    // root with a total of 0 would turn the percentages under it into 0.
    for (auto& [id, profile] : sThreads) profile->mRootScope.reset();
    sEnabled.store(false);

    // With an error code these calls report failure by their result and do not throw.
    std::error_code error;
    if (!std::filesystem::exists(folder, error)) {
        if (!std::filesystem::create_directories(folder, error)) return;
    }
    if (!std::filesystem::is_directory(folder, error)) return;

    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char name[64];
    std::snprintf(name, sizeof name, "/%4d%02d%02d_%02d%02d%02d_report.csv", local.tm_year + 1900,
                  local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
    const std::string path = folder + name;
    // A report of the same second follows the one already there, in one file.
    std::string out;
    if (std::ifstream old{path, std::ios::binary}) out.assign(std::istreambuf_iterator<char>(old), {});
    out += "ProcessId:" + std::to_string(sMemoryMonitor->GetProcessId()) + sTag +
           "PeakMemory:" + std::to_string(sMemoryMonitor->GetPeakMemory()) +
           " time:" + MemoryMonitor::FormatTime() + "\n";
    WriteProfiles(out);
    // Whole or not at all: a full disk leaves no empty or cut report, and an old one as it was.
    sys::WriteFileAtomic(path, out.data(), out.size());

    {
        // The same lock guards the lookup and insertion in GetThreadRecord.
        MutexLock lock(sMutex);
        sThreads.clear();
    }
    // Threads may still cache pointers to the freed profiles. The new number makes their next
    // lookup miss the cache and go to the map.
    sGeneration.fetch_add(1, std::memory_order_release);
    // Init makes a new one when profiling is switched on again.
    sMemoryMonitor.reset();
}

}  // namespace tavlin
