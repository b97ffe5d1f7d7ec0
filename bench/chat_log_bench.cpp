// Loading and paging a chat log of 50,000 records against deciphering the same bytes with the AES
// core alone, interleaved on one core; the ratio of the two medians is printed (goal: at most 3).
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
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

struct ChatLog {
    ChatLog() {
        ::setenv("TAVLIN_HOME", home.c_str(), 1);
        tavlin::ConfigInstance::DestroyInstance();
        tavlin::UserInfo::GetInstance().mAccountId = 7;
        tavlin::UserInfo::GetInstance().MakeUserDirectory();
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
        std::ifstream in(path, std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), {});
    }
    tavlin::test::TempFolder folder{"tavlin-chatlog-bench"};  // removed as the process ends
    const std::string home = folder.Path();
    std::string path;
    std::string bytes;
};

ChatLog& Log() {
    static ChatLog log;
    return log;
}

constexpr int kRuns = 9;

void ChatLogLoadAndPage(benchmark::State& state) {
    Log();
    for (auto _ : state) {
        tavlin::ChatMessageLogger logger;
        const int32_t pages = logger.GetPageCount();
        std::string xml;
        logger.GetPage(pages)->WriteXml(pages, pages, xml);
        benchmark::DoNotOptimize(xml);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kRecords);
}

void AesCoreAlone(benchmark::State& state) {
    const std::string& bytes = Log().bytes;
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
    Log();  // written before the timed runs
    bench::RegisterInterleaved("", {{"ChatLogLoadAndPage", ChatLogLoadAndPage}, {"AesCoreAlone", AesCoreAlone}},
                               kRuns, 3);
    bench::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const double load = reporter.MedianCpuTime("ChatLogLoadAndPage");
    const double aes = reporter.MedianCpuTime("AesCoreAlone");
    std::printf("\npinned to core %d; medians of %d interleaved runs, CPU time of the process\n", core, kRuns);
    if (load > 0 && aes > 0)
        std::printf("load and page %.1f ms (%.0f records/s), AES core alone %.1f ms: ratio %.2f (goal: at most 3)\n",
                    load, kRecords * 1000.0 / load, aes, load / aes);
    benchmark::Shutdown();
    return 0;
}
