// The stand-in service for the demo: a loopback TCP server on the given port (default any free one).

#include <csignal>
#include <cstdio>
#include <cstdlib>

#include <unistd.h>

#include "tools/testservice/TcpService.h"

namespace {
volatile std::sig_atomic_t gStop = 0;
void OnSignal(int) { gStop = 1; }
}  // namespace

int main(int argc, char** argv) {
    const long port = argc > 1 ? std::strtol(argv[1], nullptr, 10) : 0;
    if (port < 0 || port > 65535) {
        std::fprintf(stderr, "usage: testservice [port]\n");
        return 2;
    }
    tavlin::testservice::TcpService service;
    if (!service.Start(static_cast<uint16_t>(port))) {
        std::fprintf(stderr, "testservice: cannot listen on 127.0.0.1:%ld\n", port);
        return 1;
    }
    std::printf("testservice: listening on 127.0.0.1:%u\n", service.Port());
    std::fflush(stdout);
    std::signal(SIGINT, OnSignal);
    std::signal(SIGTERM, OnSignal);
    while (!gStop) {
        pause();
    }
    return 0;
}
