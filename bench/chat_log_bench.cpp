// Loading and paging a chat log of 50,000 records against deciphering the same bytes with the AES
// core alone; the ratio of the two is reported as "ratio" (goal: at most 3).
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "library/client/chat/ChatMessageLogger.h"
#include "library/client/net/ChatRecords.h"
#include "library/common/Aes.h"
#include "library/common/ConfigInstance.h"
#include "library/common/Constants.h"
#include "library/common/Helper.h"
#include "library/common/UserInfo.h"

namespace {

constexpr int kRecords = 50000;

struct ChatLog {
    ChatLog() {
        char pattern[] = "/tmp/tavlin_chatlog_bench_XXXXXX";
        home = ::mkdtemp(pattern);
        home += "/";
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
    ~ChatLog() { std::filesystem::remove_all(home); }

    std::string home;
    std::string path;
    std::string bytes;
};

ChatLog& Log() {
    static ChatLog log;
    return log;
}

double gLoadSeconds = 0;
double gCipherSeconds = 0;

void ChatLogLoadAndPage(benchmark::State& state) {
    Log();
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        tavlin::ChatMessageLogger logger;
        const int32_t pages = logger.GetPageCount();
        std::string xml;
        logger.GetPage(pages)->WriteXml(pages, pages, xml);
        benchmark::DoNotOptimize(xml);
        gLoadSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kRecords);
}

void AesCoreAlone(benchmark::State& state) {
    const std::string& bytes = Log().bytes;
    const std::string key = tavlin::Helper::GetMD5String(tavlin::kDefaultChatLogKeyWord);
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        std::string copy = bytes;
        tavlin::Aes aes;
        aes.SetKey(reinterpret_cast<const uint8_t*>(key.data()), 128);
        for (size_t at = 0; at + 16 <= copy.size(); at += 16) {
            auto* block = reinterpret_cast<uint8_t*>(copy.data() + at);
            aes.DecryptBlock(block, block);
        }
        benchmark::DoNotOptimize(copy);
        gCipherSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kRecords);
    if (gLoadSeconds > 0 && gCipherSeconds > 0) state.counters["ratio"] = gLoadSeconds / gCipherSeconds;
}

BENCHMARK(ChatLogLoadAndPage)->Unit(benchmark::kMillisecond);
BENCHMARK(AesCoreAlone)->Unit(benchmark::kMillisecond);

}  // namespace
