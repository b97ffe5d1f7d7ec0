// MD5 throughput on a 16 MiB buffer: the program's own digest against OpenSSL's, in one run.
#include <benchmark/benchmark.h>
#include <openssl/evp.h>

#include <cstdio>
#include <string>
#include <vector>

#include "bench/BenchSupport.h"
#include "library/common/Md5.h"

namespace {

constexpr size_t kBufferSize = 16u << 20;

const std::vector<uint8_t>& Buffer() {
    static const std::vector<uint8_t> buffer = [] {
        std::vector<uint8_t> bytes(kBufferSize);
        uint32_t x = 12345;
        for (uint8_t& b : bytes) {
            x = x * 1103515245u + 12345u;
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
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(buffer.size()));
}

void OpenSslMd5(benchmark::State& state) {
    const auto& buffer = Buffer();
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    for (auto _ : state) {
        EVP_Digest(buffer.data(), buffer.size(), digest, &length, EVP_md5(), nullptr);
        benchmark::DoNotOptimize(digest);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(buffer.size()));
}

BENCHMARK(OwnMd5)->Unit(benchmark::kMillisecond);
BENCHMARK(OpenSslMd5)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    bench::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const double own = reporter.Time("OwnMd5");
    const double openssl = reporter.Time("OpenSslMd5");
    if (own > 0.0 && openssl > 0.0) {
        std::printf("MD5 on 16 MiB: own %.2f ms, OpenSSL %.2f ms, own/OpenSSL time ratio %.2f\n", own,
                    openssl, own / openssl);
    }
    benchmark::Shutdown();
    return 0;
}
