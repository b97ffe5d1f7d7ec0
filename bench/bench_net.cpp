// Loopback round trips of small frames through the client's transport, and CDR coding of a
// 108-byte record (eleven integers and eight six-character strings, the shape of an item record).

#include <ace/Message_Block.h>
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "library/client/net/CdrCoding.h"
#include "library/client/net/CdrStreams.h"
#include "library/client/net/MessageQueue.h"
#include "library/client/net/NetWorker.h"
#include "library/client/net/ProactorTask.h"
#include "tools/testservice/TcpService.h"

namespace {

// Times one frame going out and its echo coming back from a service in this process, then the
// coding of a record with no network in between. The round trip keeps a single frame in flight, so
// it measures latency. Encoding and decoding share Write, so both work on the same layout.
constexpr uint32_t kWaitMs = 5000;

void BM_LoopbackRoundTrip(benchmark::State& state) {
    tavlin::ProactorTask* loop = tavlin::ProactorTask::Instance();
    loop->Start(1);
    loop->ReleaseThreads();
    tavlin::testservice::TcpService service;
    service.Start();
    // Echoes the body as the only reply; the body sent below opens with the same 7.
    service.Expect(7, [](const std::string& body) { return std::vector<std::string>{body}; });
    tavlin::NetWorker worker;
    worker.Init(nullptr);
    worker.OpenConnection("127.0.0.1", service.Port());
    ACE_Message_Block* block = nullptr;
    // Taken off the queue before the loop; left there, it would pass for the first reply and every
    // later one would be counted a turn late.
    worker.GetQueue()->Dequeue(block, kWaitMs);  // the open notice
    if (block != nullptr) block->release();

    tavlin::CdrOutput body;
    tavlin::CdrWriteShort(body, 7);
    tavlin::CdrWriteInt(body, 42);
    for (auto _ : state) {
        worker.Send(body.begin());
        // Leaves by break, not return, so that the teardown below still runs.
        if (worker.GetQueue()->Dequeue(block, kWaitMs) != 0) {
            state.SkipWithError("no reply");
            break;
        }
        // The dequeued block is the caller's to release, or each iteration would leak one.
        block->release();
    }
    state.SetItemsProcessed(state.iterations());
    worker.Fini();
    service.Stop();
    loop->Stop();
    loop->Wait(kWaitMs);
    // The library may call this function several times while it settles the iteration count; each
    // call starts from a new instance.
    tavlin::ProactorTask::DeleteInstance();
}
// The thread mostly sleeps in Dequeue, which its CPU time would not show.
BENCHMARK(BM_LoopbackRoundTrip)->UseRealTime();

struct Record108 {
    int32_t ints[11] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};
    std::string strings[8] = {"name01", "desc02", "res_03", "body04", "icon05", "part06", "imag07", "md5_08"};
};

// The stream carries no field names, so the decoder must read in this order.
void Write(tavlin::CdrOutput& out, const Record108& record) {
    for (const int32_t& value : record.ints) tavlin::CdrWriteInt(out, value);
    for (const std::string& text : record.strings) tavlin::CdrWriteString(out, text);
}

void BM_CdrEncodeRecord108(benchmark::State& state) {
    const Record108 record;
    for (auto _ : state) {
        tavlin::CdrOutput out;
        Write(out, record);
        benchmark::DoNotOptimize(out.total_length());
    }
    // Encoded again untimed, as each stream in the loop dies with its iteration.
    tavlin::CdrOutput check;
    Write(check, record);
    state.counters["record_bytes"] = static_cast<double>(check.total_length());
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_CdrEncodeRecord108);

void BM_CdrDecodeRecord108(benchmark::State& state) {
    tavlin::CdrOutput out;
    Write(out, Record108{});
    const std::string bytes = tavlin::CdrBytes(out);
    ACE_Message_Block block(bytes.size());
    block.copy(bytes.data(), bytes.size());
    for (auto _ : state) {
        // A new reader starts at the front of the record each time.
        tavlin::CdrInput in(&block);
        Record108 record;
        for (int32_t& value : record.ints) tavlin::CdrReadInt(in, value);
        for (std::string& text : record.strings) {
            // Drops the default text the record is built with.
            text.clear();
            tavlin::CdrReadString(in, text);
        }
        benchmark::DoNotOptimize(record);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_CdrDecodeRecord108);

}  // namespace
