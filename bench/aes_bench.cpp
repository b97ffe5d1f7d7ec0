// AES block throughput for each key length, enciphering and deciphering one block at a time.
#include <benchmark/benchmark.h>

#include <vector>

#include "library/common/Aes.h"

namespace {

// Sends a buffer of 4096 blocks through the cipher in place, with both directions sharing one
// loop. The key is set before the timed loop, so the rates leave out its set-up.
constexpr size_t kBlocks = 4096;

void Run(benchmark::State& state, bool encrypt) {
    const int32_t bits = int32_t(state.range(0));
    // Filled to 32 bytes whatever the length: enough for 256 bits, while 128 and 192 need only 16
    // and 24.
    std::vector<uint8_t> key(32);
    for (size_t i = 0; i < key.size(); ++i) key[i] = uint8_t(i);
    tavlin::Aes aes;
    aes.SetKey(key.data(), bits);
    std::vector<uint8_t> data(kBlocks * tavlin::Aes::kBlockSize, 0x5A);
    for (auto _ : state) {
        for (size_t at = 0; at < data.size(); at += tavlin::Aes::kBlockSize) {
            if (encrypt)
                aes.EncryptBlock(data.data() + at, data.data() + at);
            else
                aes.DecryptBlock(data.data() + at, data.data() + at);
        }
        benchmark::ClobberMemory();
    }
    // With 16-byte blocks a pass counts 4096 * 16 = 65,536 bytes.
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(data.size()));
}

void AesEncrypt(benchmark::State& state) {
    Run(state, true);
}
void AesDecrypt(benchmark::State& state) {
    Run(state, false);
}

BENCHMARK(AesEncrypt)->Arg(128)->Arg(192)->Arg(256);
BENCHMARK(AesDecrypt)->Arg(128)->Arg(192)->Arg(256);

}  // namespace
