// Crashes with the crash logger installed; the log goes to the program folder. The first argument
// picks the crash: "overflow" (stack overflow on a second thread), "engine" (stack overflow in a
// headless web engine's load), "together" (two threads at once), "kill" (SIGSEGV sent with kill);
// anything else dereferences null on the main thread.
#include <csignal>
#include <cstring>
#include <thread>

#include <pthread.h>
#include <unistd.h>

#include "library/common/ConfigInstance.h"
#include "library/common/ExceptionLogger.h"
#include "library/common/Logger.h"
#include "platform/sys/CrashHandler.h"
#include "platform/sys/Thread.h"
#include "platform/web/HeadlessEngine.h"

namespace {

__attribute__((noinline)) void CrashNow(volatile int* target) {
    *target = 1;
}

__attribute__((noinline)) int Recurse(int depth) {
    volatile char frame[1024];
    frame[0] = static_cast<char>(depth);
    if (frame[0] == 'x' && depth < 0) return 0;  // never: the stack ends first
    return Recurse(depth + 1) + frame[0];
}

void Together() {
    pthread_barrier_t barrier;
    pthread_barrier_init(&barrier, nullptr, 2);
    std::thread other = sys::StartThread([&barrier] {
        pthread_barrier_wait(&barrier);
        CrashNow(nullptr);
    });
    pthread_barrier_wait(&barrier);
    CrashNow(nullptr);
    other.join();
}

}  // namespace

int main(int argc, char** argv) {
    using namespace tavlin;
    const std::string home = ConfigInstance::GetInstance()->GetAppDirectory();
    Logger::Create(home + "client.log", true)->SetLevel(LogLevel::Func);
    CExceptionLogger::Install();
    const char* mode = argc > 1 ? argv[1] : "";
    if (std::strcmp(mode, "overflow") == 0) {
        sys::StartThread([] { Recurse(0); }).join();
    } else if (std::strcmp(mode, "engine") == 0) {
        web::HeadlessEngine engine({});
        engine.SetWorkerHookForTests([] { Recurse(0); });
        engine.Navigate("about:blank");
        sleep(60);  // the crash ends the process first
    } else if (std::strcmp(mode, "together") == 0) {
        Together();
    } else if (std::strcmp(mode, "kill") == 0) {
        kill(getpid(), SIGSEGV);
    }
    CrashNow(nullptr);
    return 0;
}
