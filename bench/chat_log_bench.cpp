// Loading and paging a chat log of 50,000 records against deciphering the same bytes with the AES
// core alone, interleaved on one core; the ratio of the two medians is printed (goal: at most 3).
// The goal reads a log kept from earlier sessions, which the kernel reads from the disk into its cache
// once, in large pages; beside it a log of the same records all written in this session, whose appends
// stay in the cache in small pages that the kernel copies out more slowly.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <fstream>
#include <string>

#include "bench/BenchSupport.h"
#include "library/client/chat/ChatMessageLogger.h"
#include "library/client/net/ChatRecords.h"
#include "library/common/Aes.h"
#include "library/common/ConfigInstance.h"
#include "library/common/Constants.h"
#include "library/common/Helper.h"
#include "library/common/UserInfo.h"
#include "tests/support/TempFolder.h"

namespace {

constexpr int kRecords = 50000;

struct Home {
    Home() {
        ::setenv("TAVLIN_HOME", home.c_str(), 1);
        tavlin::ConfigInstance::DestroyInstance();
    }
    tavlin::test::TempFolder folder{"tavlin-chatlog-bench"};  // removed as the process ends
    const std::string home = folder.Path();
};

// The logs of two members: one kept from earlier sessions, one written now.
constexpr int32_t kEarlierSessions = 7;
constexpr int32_t kThisSession = 9;

// The member whose log the next logger reads.
void SignIn(int32_t account) {
    tavlin::UserInfo::GetInstance().mAccountId = account;
    tavlin::UserInfo::GetInstance().MakeUserDirectory();
}

void LoadAndPage() {
    tavlin::ChatMessageLogger logger;
    const int32_t pages = logger.GetPageCount();
    std::string xml;
    logger.GetPage(pages)->WriteXml(pages, pages, xml);
    benchmark::DoNotOptimize(xml);
}

struct ChatLog {
    explicit ChatLog(int32_t account) {
        static Home home;
        SignIn(account);
        {
            tavlin::ChatMessageLogger logger;
            tavlin::ServerChatInf chat;
            chat.fromUserId = 8;
            for (int i = 0; i < kRecords; ++i) {
                chat.text = "message number " + std::to_string(i) + " with a few more words";
                if (i % 10 == 0)
                    logger.AddUserEnter(8, "bo");
                else
                    logger.AddUserChatMsg(chat, "bo", "");
            }
            logger.Save();
            logger.GetLogFilePath(path);
        }
        std::ifstream in(path, std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), {});
        if (account == kEarlierSessions) {
            // The logger synced every append: the kernel drops the clean pages, and the first load
            // reads the file from the disk as a later session would.
            const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
            if (fd >= 0) {
                ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
                ::close(fd);
            }
        }
        LoadAndPage();
    }
    std::string path;
    std::string bytes;
};

ChatLog& Log(int32_t account) {
    static ChatLog earlier(kEarlierSessions);
    static ChatLog now(kThisSession);
    return account == kEarlierSessions ? earlier : now;
}

constexpr int kRuns = 9;

void ChatLogLoadAndPage(benchmark::State& state) {
    SignIn(kEarlierSessions);
    for (auto _ : state) LoadAndPage();
    state.SetItemsProcessed(int64_t(state.iterations()) * kRecords);
}

void ChatLogWrittenThisSessionLoadAndPage(benchmark::State& state) {
    SignIn(kThisSession);
    for (auto _ : state) LoadAndPage();
    state.SetItemsProcessed(int64_t(state.iterations()) * kRecords);
}

void AesCoreAlone(benchmark::State& state) {
    const std::string& bytes = Log(kEarlierSessions).bytes;
    const std::string key = tavlin::Helper::GetMD5String(tavlin::kDefaultChatLogKeyWord);
    for (auto _ : state) {
        std::string copy = bytes;
        tavlin::Aes aes;
        aes.SetKey(reinterpret_cast<const uint8_t*>(key.data()), 128);
        auto* blocks = reinterpret_cast<uint8_t*>(copy.data());
        aes.DecryptBlocks(blocks, blocks, copy.size() / tavlin::Aes::kBlockSize);
        benchmark::DoNotOptimize(copy);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kRecords);
}

}  // namespace

int main(int argc, char** argv) {
    const int core = bench::PinToOneCore();
    benchmark::Initialize(&argc, argv);
    Log(kEarlierSessions);  // written and loaded once before the timed runs
    Log(kThisSession);
    bench::RegisterInterleaved("",
                               {{"ChatLogLoadAndPage", ChatLogLoadAndPage},
                                {"ChatLogWrittenThisSessionLoadAndPage", ChatLogWrittenThisSessionLoadAndPage},
                                {"AesCoreAlone", AesCoreAlone}},
                               kRuns, 3);
    bench::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const double load = reporter.MedianCpuTime("ChatLogLoadAndPage");
    const double now = reporter.MedianCpuTime("ChatLogWrittenThisSessionLoadAndPage");
    const double aes = reporter.MedianCpuTime("AesCoreAlone");
    std::printf("\npinned to core %d; medians of %d interleaved runs, CPU time of the process\n", core, kRuns);
    if (load > 0 && aes > 0)
        std::printf("load and page %.1f ms (%.0f records/s), AES core alone %.1f ms: ratio %.2f (goal: at most 3)\n",
                    load, kRecords * 1000.0 / load, aes, load / aes);
    if (now > 0 && aes > 0)
        std::printf("a log all written in this session: load and page %.1f ms, ratio %.2f\n", now, now / aes);
    benchmark::Shutdown();
    if (getenv("CHAT_KEEP")) sleep(60);
    return 0;
}
