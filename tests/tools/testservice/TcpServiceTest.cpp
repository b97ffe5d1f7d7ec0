#include "tools/testservice/TcpService.h"

#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <thread>

namespace tavlin::testservice {
namespace {

constexpr uint32_t kWaitMs = 30000;

double ProcessCpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

int ConnectTo(uint16_t port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    EXPECT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    return fd;
}

struct IdleCase {
    const char* name;
    bool reading;  // whether the service reads its connections while the client goes
};

class TcpServiceIdleTest : public testing::TestWithParam<IdleCase> {};

// A peer that has hung up makes poll report POLLHUP at once, for ever: the service must stop
// waiting on it, whether it saw the close or leaves the connection unread.
TEST_P(TcpServiceIdleTest, SleepsAfterAClientCloses) {
    TcpService service;
    ASSERT_TRUE(service.Start());
    service.SetReading(GetParam().reading);
    const int fd = ConnectTo(service.Port());
    ASSERT_TRUE(service.WaitForConnections(1, kWaitMs));
    ::close(fd);
    if (GetParam().reading) {
        ASSERT_TRUE(service.WaitForClientCloses(1, kWaitMs));
    }
    // Let the close's own wake-ups pass, then watch a quiet stretch.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    const size_t wakeups = service.Wakeups();
    const double cpuBefore = ProcessCpuSeconds();
    const auto start = std::chrono::steady_clock::now();
    std::this_thread::sleep_for(std::chrono::milliseconds(2500));
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_LE(service.Wakeups() - wakeups, 2u);
    EXPECT_LT(ProcessCpuSeconds() - cpuBefore, 0.05 * wall);
    service.Stop();
}

INSTANTIATE_TEST_SUITE_P(Cases, TcpServiceIdleTest,
                         testing::Values(IdleCase{"Reading", true}, IdleCase{"NotReading", false}),
                         [](const testing::TestParamInfo<IdleCase>& info) { return info.param.name; });

}  // namespace
}  // namespace tavlin::testservice
