// The soak run: the client signed in on the headless screen for a long while (30 minutes by default)
// against the stand-in service, its figure animating, a scripted member's chat line every second and a
// movie export every few minutes made with the mouse as a member makes it. Prints the client's
// resident memory and share of one core each minute, and at the end whether the memory grew after the
// first export and whether the minutes without an export stayed under 5 % of a core.
//
// usage: soak [--minutes N] [--export-every N] [--rss-slack KiB] [--no-chat] [--trim]

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/sys/Process.h"
#include "tools/samplegen/SampleItems.h"
#include "tools/soak/SoakClient.h"
#include "tools/soak/SoakPlan.h"
#include "tools/testservice/ChatServer.h"
#include "tools/testservice/DemoChat.h"
#include "tools/testservice/DemoPresence.h"
#include "tools/testservice/PresenceServer.h"
#include "tools/testservice/web/WebHost.h"
#include "tools/usage/ProcessUsage.h"

// POSIX leaves this declaration to the program; Client::Start copies the list to build the child's
// environment.
extern char** environ;

// Paths of this build, defined by the build (tavlin_build_paths).
namespace tavlin::build {
extern const char kSource[];
}  // namespace tavlin::build

namespace {

using namespace tavlin;
using namespace tavlin::testservice;
using Clock = std::chrono::steady_clock;

constexpr auto kReadyBound = std::chrono::minutes(5);
constexpr int kEndBoundMs = 120000;

// Bad arguments end with 2, which keeps them apart from the 1 of a run that failed.
int Usage(const std::string& problem) {
    std::fprintf(stderr,
                 "soak: %s\n"
                 "usage: soak [--minutes N] [--export-every N] [--rss-slack KiB] [--no-chat] [--trim]\n"
                 "  the client runs N minutes (30) with a movie export every N minutes (5, the first after\n"
                 "  one); resident memory that grows by at most the slack (1024 KiB) counts as not grown;\n"
                 "  --no-chat: the scripted member invites the member to the room but says no lines;\n"
                 "  --trim: the client calls malloc_trim at each export's end, before its memory is read\n",
                 problem.c_str());
    return 2;
}

// Minutes are not carried over into hours, so 3725 seconds read as 62:05.
std::string Clocked(Clock::duration elapsed) {
    const long seconds = static_cast<long>(std::chrono::duration_cast<std::chrono::seconds>(elapsed).count());
    char text[32];
    std::snprintf(text, sizeof text, "%02ld:%02ld", seconds / 60, seconds % 60);
    return text;
}

// The scripted member ana: invites the member to the room once it is signed in, then (unless told to
// keep quiet) says a line to the room every second while the member is in it, every third with a wave.
class Chatter {
public:
    Chatter(PresenceServer& presence, ChatServer& chat, int32_t waveId, bool saysLines)
        : mPresence(presence), mChat(chat), mWaveId(waveId), mSaysLines(saysLines),
          mThread([this](const ScriptThread::Sleep& sleep) { Run(sleep); }) {}
    // The count is atomic because the main thread reads it each minute while the script thread
    // raises it.
    int Lines() const { return mLines; }

private:
    void Run(const ScriptThread::Sleep& sleep) {
        if (!InviteToDemoRoomAfterSignIn(mPresence, mChat, "soak-chat-key", 3000, sleep)) return;
        int line = 0;
        while (sleep(1000)) {
            // A quiet or signed-out round only skips the line; the loop goes on until sleep
            // returns false.
            if (!mSaysLines || !mChat.IsLoggedIn()) continue;
            // Only lines that were said are counted, while the script's line number moves on
            // either way.
            if (SayDemoLine(mChat, line, mWaveId)) ++mLines;
            ++line;
        }
    }

    PresenceServer& mPresence;
    ChatServer& mChat;
    int32_t mWaveId;
    bool mSaysLines;
    std::atomic<int> mLines{0};
    ScriptThread mThread;  // last: the script starts once the rest is made
};

// Filled by the client's reader thread as the events of one export come in. An empty done means
// that the export has not reported its end, and such a record is left out of the memory verdict.
struct ExportRecord {
    std::optional<Clock::time_point> begin, done;
    std::string saved;  // the file's size and the result box's words
    long rssAtDone = 0;
};

// The client process and what it tells on its stdout.
class Client {
public:
    // Spawns the program with its stdout on a pipe and starts the thread that reads it. False
    // means that no child and no reader exist.
    bool Start(const std::vector<std::string>& argv, const std::vector<std::string>& extraEnv) {
        int ends[2];
        if (pipe(ends) != 0) return false;
        std::vector<std::string> env;
        for (char** entry = environ; *entry; ++entry) {
            const std::string text = *entry;
            bool replaced = false;
            // Names are compared up to and including the '=', so an extra "LANG=..." replaces LANG
            // but leaves LANGUAGE alone. Dropping the inherited entry keeps a name from appearing
            // twice.
            for (const std::string& extra : extraEnv)
                replaced = replaced || text.compare(0, extra.find('=') + 1, extra, 0, extra.find('=') + 1) == 0;
            if (!replaced) env.push_back(text);
        }
        env.insert(env.end(), extraEnv.begin(), extraEnv.end());
        std::vector<char*> args, envp;
        // The pointers refer to the strings in argv and env, which therefore have to stay
        // unchanged until posix_spawn has returned. Both arrays must end with a null pointer.
        for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
        args.push_back(nullptr);
        for (const std::string& entry : env) envp.push_back(const_cast<char*>(entry.c_str()));
        envp.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        // The actions run in the child in this order: the write end has to be copied onto stdout
        // before the original descriptors are closed.
        posix_spawn_file_actions_adddup2(&actions, ends[1], STDOUT_FILENO);
        posix_spawn_file_actions_addclose(&actions, ends[0]);
        posix_spawn_file_actions_addclose(&actions, ends[1]);
        // posix_spawn returns an error number instead of setting errno, and it does not search
        // PATH, so the first argument has to be a path.
        if (posix_spawn(&mPid, args[0], &actions, nullptr, args.data(), envp.data()) != 0) mPid = -1;
        posix_spawn_file_actions_destroy(&actions);
        // The parent has to give up its own write end. While it is open the pipe never reports its
        // end, and the reader thread could not finish.
        close(ends[1]);
        if (mPid <= 0) {
            close(ends[0]);
            return false;
        }
        // Set before the reader starts, because Wait later clears mPid from the main thread while
        // the reader may still need the process number.
        mWatched = mPid;
        mOut = fdopen(ends[0], "r");
        mReader = std::thread([this] { Read(); });
        return true;
    }
    // Ends a client that nobody has waited for, then joins the reader, which stops when the pipe's
    // write end is closed. The stream is closed last since the reader uses it until then.
    ~Client() {
        if (mPid > 0) {
            kill(mPid, SIGTERM);
            sys::WaitProcess(mPid, 10000);
        }
        if (mReader.joinable()) mReader.join();
        if (mOut) std::fclose(mOut);
    }
    pid_t Pid() const { return mPid; }
    // Waits for it to end; its exit status, or -1.
    int Wait(int timeoutMs) {
        // The process number is given up before waiting, so the destructor does not signal a
        // number the system may have handed to another process. Pid() returns -1 from here on.
        return sys::WaitProcess(std::exchange(mPid, -1), timeoutMs);
    }

    // Waits until the member is in the room, the client's output ends or the time runs out.
    std::optional<Clock::time_point> WaitReady(Clock::duration bound) {
        std::unique_lock<std::mutex> lock(mMutex);
        // The condition is checked before sleeping too, so a "ready" that came early is not
        // missed. mEnded cuts the wait short when the client quits; the result is then empty
        // unless the member got in first.
        mChanged.wait_for(lock, bound, [this] { return mReady || mEnded; });
        return mReady;
    }
    // Returns a copy, so the caller can go through it without the lock while the reader adds
    // events.
    std::map<int, ExportRecord> Exports() {
        std::lock_guard<std::mutex> lock(mMutex);
        return mExports;
    }
    std::string Ending() {
        std::lock_guard<std::mutex> lock(mMutex);
        return mEnding;
    }

private:
    void Read() {
        char buffer[4096];
        while (std::fgets(buffer, sizeof buffer, mOut)) {
            std::string line = buffer;
            if (!line.empty() && line.back() == '\n') line.pop_back();
            const std::string prefix = "soak-event: ";
            // Output without the prefix is the client's ordinary text and is passed on, marked as
            // the client's.
            if (line.rfind(prefix, 0) != 0) {
                std::printf("client: %s\n", line.c_str());
                std::fflush(stdout);
                continue;
            }
            Take(line.substr(prefix.size()));
        }
        // The end of the output also has to wake WaitReady, or a client that quits early would be
        // noticed only after the full bound.
        std::lock_guard<std::mutex> lock(mMutex);
        mEnded = true;
        mChanged.notify_all();
    }
    // Handles one event, a word mostly followed by the export's number and further values.
    // "export-saved 2 4096 all done" stores for export 2 the text: 4096 bytes saved ("all done").
    void Take(const std::string& event) {
        // The time is taken before the lock, so waiting for the lock does not shift it.
        const Clock::time_point now = Clock::now();
        std::istringstream words(event);
        std::string what;
        int round = 0;
        words >> what >> round;
        std::lock_guard<std::mutex> lock(mMutex);
        if (what == "ready") {
            mReady = now;
        } else if (what == "export-begin") {
            mExports[round].begin = now;
        } else if (what == "export-saved") {
            long bytes = 0;
            std::string message;
            words >> bytes;
            // Reads the rest of the line, since the message may hold spaces.
            std::getline(words >> std::ws, message);
            mExports[round].saved = std::to_string(bytes) + " bytes saved (\"" + message + "\")";
        } else if (what == "heap" || what == "heap-trimmed") {
            long rss = 0, heap = 0, used = 0, free = 0, mapped = 0, arenas = 0;
            words >> rss >> heap >> used >> free >> mapped >> arenas;
            std::printf("soak: export %d %s: RSS %ld KiB, malloc heap %ld KiB (%ld in use, %ld free) in %ld arenas, "
                        "%ld KiB mapped\n",
                        round, what == "heap" ? "heap" : "heap after malloc_trim", rss, heap, used, free, arenas,
                        mapped);
        } else if (what == "export-done") {
            mExports[round].done = now;
            // Memory is read as soon as the event arrives, so that the figure belongs to the
            // export's end and not to the next full minute.
            mExports[round].rssAtDone = tools::RssKiB(mWatched);
            if (mReady)
                std::printf("soak: export %d done at %s after %.1f s, RSS %ld KiB, %s\n", round,
                            Clocked(now - *mReady).c_str(),
                            std::chrono::duration<double>(now - mExports[round].begin.value_or(now)).count(),
                            mExports[round].rssAtDone, mExports[round].saved.c_str());
        } else {
            // Any other event is kept whole as the ending. A later one replaces it, so the reports
            // show the last.
            mEnding = event;
        }
        std::fflush(stdout);
        mChanged.notify_all();
    }

    pid_t mPid = -1;
    pid_t mWatched = -1;  // the reader's copy
    FILE* mOut = nullptr;
    std::thread mReader;
    std::mutex mMutex;
    std::condition_variable mChanged;
    std::optional<Clock::time_point> mReady;
    bool mEnded = false;
    std::map<int, ExportRecord> mExports;
    std::string mEnding;
};

// An export still running counts as lasting to the end of the span. Touching is not overlapping:
// one that begins at second 60 marks the minute from 60 to 120, not the one from 0 to 60.
bool Overlaps(const ExportRecord& record, Clock::time_point from, Clock::time_point to) {
    if (!record.begin) return false;
    return *record.begin < to && record.done.value_or(to) > from;
}

}  // namespace

int main(int argc, char** argv) {
    soak::Options options;
    if (const std::string problem = soak::ReadOptions(argc, argv, options); !problem.empty()) return Usage(problem);
    // The same program serves as parent and client; the client process leaves here and sets up no
    // servers or folder.
    if (options.client) return soak::RunClient(options);

    std::string home = (std::filesystem::temp_directory_path() / "tavlin-soak-XXXXXX").string();
    // mkdtemp writes the final name over the X's, which have to be the last characters. The slash
    // is therefore added afterwards, and the paths built below rely on it.
    if (!mkdtemp(home.data())) return 1;
    home += "/";
    std::filesystem::copy(std::string(tavlin::build::kSource) + "/assets", home,
                          std::filesystem::copy_options::recursive);
    std::filesystem::create_directories(home + "run");

    WebHost web(home);
    web.SetMember(kDemoAccount, kDemoSession);
    PresenceScript script = DemoPresence(home);
    script.pets.clear();  // pets would wander over the windows the member clicks
    PresenceServer presence(script);
    ChatServer chat(DemoChat());
    chat.SetMemberName("demo");
    // The servers have to run before the client starts: the host option is written into its folder
    // here, and the presence port goes onto its command line below.
    if (!web.Start() || !presence.Start() || !chat.Start() || !SetWebHostOption(home, web.GetHostOption())) {
        std::fprintf(stderr, "soak: the stand-in service did not start\n");
        std::error_code ignored;
        std::filesystem::remove_all(home, ignored);
        return 1;
    }
    const auto items = samplegen::ReadSampleItems(IniConfig(home + "sample/items.ini"));
    Chatter chatter(presence, chat, samplegen::FindSampleItem(items, "wave").templateId,
                    options.chatLines);

    std::vector<std::string> line = {sys::GetProgramPath()};
    for (const std::string& arg : soak::ClientArguments(options)) line.push_back(arg);
    // What follows "--" is the client's own command line, which ReadOptions stores in clientLine.
    for (const std::string arg : {"--", "tavlin", "--host", "127.0.0.1", "--port"}) line.push_back(arg);
    line.push_back(std::to_string(presence.Port()));
    for (const std::string arg : {"--account_id", "1000", "--session_id", kDemoSession, "--params", "domain_id=1"})
        line.push_back(arg);
    Client client;
    // Home and runtime folder both point into the temporary folder, which keeps this run's files
    // together.
    if (!client.Start(line, {"TAVLIN_HOME=" + home, "XDG_RUNTIME_DIR=" + home + "run", "LANG=zh_CN.UTF-8"})) {
        std::fprintf(stderr, "soak: the client did not start\n");
        std::error_code ignored;
        std::filesystem::remove_all(home, ignored);
        return 1;
    }
    std::printf("soak: client %d in %s, %d minutes, an export every %d minutes from the first, %s\n", client.Pid(),
                home.c_str(), options.minutes, options.exportEvery,
                options.chatLines ? "a chat line every second" : "no chat lines");
    std::fflush(stdout);
    const std::optional<Clock::time_point> ready = client.WaitReady(kReadyBound);
    if (!ready) {
        std::fprintf(stderr, "soak: the member did not get into the chat room (%s; log: %sclient.log)\n",
                     client.Ending().c_str(), home.c_str());
        // The folder is left in place here because the message names the log inside it.
        return 1;
    }

    std::vector<soak::Minute> minutes;
    // The first reading is taken once the member is in the room, so the cost of starting and
    // signing in does not count towards minute 1.
    double cpuBefore = tools::CpuSeconds(client.Pid());
    Clock::time_point before = Clock::now();
    int linesBefore = chatter.Lines();
    for (int minute = 1; minute <= options.minutes; ++minute) {
        // Each minute is counted from the ready time, not from the last wake-up, so small delays
        // do not add up over a long run.
        std::this_thread::sleep_until(*ready + std::chrono::minutes(minute));
        const double cpu = tools::CpuSeconds(client.Pid());
        const Clock::time_point now = Clock::now();
        const long rss = tools::RssKiB(client.Pid());
        // A negative CPU time is taken as the client being gone. Leaving the loop early keeps
        // minutes short of the plan, which fails the run below.
        if (cpu < 0 || cpuBefore < 0) {
            std::fprintf(stderr, "soak: the client ended in minute %d (%s)\n", minute, client.Ending().c_str());
            break;
        }
        soak::Minute figures;
        // Divides by the time really passed: 1.5 CPU seconds over 60 seconds are 2.5 %. A client
        // busy on several cores can exceed 100.
        figures.cpuPercent = 100.0 * (cpu - cpuBefore) / std::chrono::duration<double>(now - before).count();
        figures.rssKiB = rss;
        std::string marks;
        for (const auto& [round, record] : client.Exports()) {
            if (!Overlaps(record, before, now)) continue;
            figures.exporting = true;
            marks += " export " + std::to_string(round);
        }
        // Read once and carried over as the next starting count, so a line said while printing
        // falls into the next minute.
        const int lines = chatter.Lines();
        std::printf("soak: minute %3d  RSS %7ld KiB  CPU %5.2f %% of a core  %2d chat lines  %d threads%s\n", minute,
                    rss, figures.cpuPercent, lines - linesBefore, tools::Threads(client.Pid()), marks.c_str());
        std::fflush(stdout);
        minutes.push_back(figures);
        cpuBefore = cpu;
        before = now;
        linesBefore = lines;
    }

    const int status = client.Wait(kEndBoundMs);
    std::vector<long> exportEndRss;
    std::string exportEnds;
    // The map is sorted by export number, which gives Judge the figures in the order it needs.
    for (const auto& [round, record] : client.Exports()) {
        if (!record.done) continue;
        exportEndRss.push_back(record.rssAtDone);
        exportEnds += " " + std::to_string(record.rssAtDone);
    }
    const soak::Verdict verdict = soak::Judge(minutes, exportEndRss, options.rssSlackKiB);
    std::printf("soak: the client ended with %d (%s); %zu of %zu exports done, %d chat lines\n", status,
                client.Ending().c_str(), exportEndRss.size(), soak::ExportStarts(options).size(), chatter.Lines());
    std::printf("soak: RSS at the exports' ends (KiB):%s\n", exportEnds.c_str());
    if (verdict.rssJudged)
        std::printf("soak: RSS after the first export: %s (%+ld KiB, slack %ld KiB)\n",
                    verdict.rssGrew ? "GREW" : "did not grow", verdict.rssGrowthKiB, options.rssSlackKiB);
    else
        std::printf("soak: RSS after the first export: not judged (no export ended)\n");
    if (verdict.cpuJudged)
        std::printf("soak: idle CPU (minutes without an export): at most %.2f %% of a core, %s %.0f %%\n",
                    verdict.idleCpuMaxPercent, verdict.idleCpuUnder ? "under" : "NOT under",
                    soak::kIdleCpuLimitPercent);
    else
        std::printf("soak: idle CPU: not judged (no minute without an export)\n");
    // A run is complete only if the client exited with 0, every planned minute was measured and
    // each planned export reported its end.
    const bool completed = status == 0 && static_cast<int>(minutes.size()) == options.minutes &&
                           exportEndRss.size() == soak::ExportStarts(options).size();
    // Unjudged memory does not fail a run, as a one-minute plan has no exports. Unjudged CPU does,
    // because idleCpuUnder is then false; with --export-every 1 every minute may hold an export.
    const bool passed = completed && (!verdict.rssJudged || !verdict.rssGrew) && verdict.idleCpuUnder;
    if (passed) {
        std::error_code ignored;
        std::filesystem::remove_all(home, ignored);
    } else {
        std::printf("soak: the program folder stays for a look: %s\n", home.c_str());
    }
    chat.Stop();
    presence.Stop();
    web.Stop();
    return passed ? 0 : 1;
}
