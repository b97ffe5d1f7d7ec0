// MD5 throughput on a 16 MiB buffer: the program's own digest against OpenSSL's, interleaved on one
// core; the ratio of the two medians.
#include <benchmark/benchmark.h>
#include <openssl/evp.h>

#include <cstdio>
#include <string>
#include <vector>

#include "bench/BenchSupport.h"
#include "library/common/Md5.h"

namespace {

// Hashes one shared pseudo-random buffer of 16 * 1048576 = 16777216 bytes with both
// implementations. The buffer is built once and then only read, so each side digests identical
// input, and the medians of the interleaved runs are compared at the end.
constexpr size_t kBufferSize = 16u << 20;

const std::vector<uint8_t>& Buffer() {
    static const std::vector<uint8_t> buffer = [] {
        std::vector<uint8_t> bytes(kBufferSize);
        uint32_t x = 12345;
        for (uint8_t& b : bytes) {
            // The fixed seed gives the same bytes in every run; the unsigned product wraps modulo
            // 2^32.
            x = x * 1103515245u + 12345u;
            // Takes bits 16 to 23, since the low bits of such a generator repeat after short
            // periods.
            b = uint8_t(x >> 16);
        }
        return bytes;
    }();
    return buffer;
}

void OwnMd5(benchmark::State& state) {
    const auto& buffer = Buffer();
    uint8_t digest[16];
    for (auto _ : state) {
        tavlin::Md5::Compute(buffer.data(), buffer.size(), digest);
        benchmark::DoNotOptimize(digest);
    }
    // Total bytes over all iterations, from which the library derives bytes per second.
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(buffer.size()));
}

void OpenSslMd5(benchmark::State& state) {
    const auto& buffer = Buffer();
    // Sized for OpenSSL's largest digest; MD5 fills 16 bytes and length receives that count.
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    for (auto _ : state) {
        EVP_Digest(buffer.data(), buffer.size(), digest, &length, EVP_md5(), nullptr);
        benchmark::DoNotOptimize(digest);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(buffer.size()));
}

constexpr int kRuns = 9;

}  // namespace

int main(int argc, char** argv) {
    const int core = bench::PinToOneCore();
    benchmark::Initialize(&argc, argv);
    Buffer();  // filled before the timed runs
    bench::RegisterInterleaved("", {{"OwnMd5", OwnMd5}, {"OpenSslMd5", OpenSslMd5}}, kRuns, 5);
    bench::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf("\npinned to core %d; medians of interleaved runs, CPU time of the process\n", core);
    // These names must match the registered ones.
    bench::PrintComparison(reporter, "MD5 on 16 MiB", "OwnMd5", "OpenSslMd5", "");
    benchmark::Shutdown();
    return 0;
}
