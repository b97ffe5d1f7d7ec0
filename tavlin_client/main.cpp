// The program's entry until the application object exists: options, log and the tick loop.
#include <cstdio>

#include "library/common/ClientClock.h"
#include "library/common/ClientOptions.h"
#include "library/common/ClientScheduler.h"
#include "library/common/ConfigInstance.h"
#include "library/common/Logger.h"

namespace {

constexpr uint32_t kRunMilliseconds = 3000;

class TickCounter : public tavlin::ITask {
public:
    int32_t Execute(int32_t, uint32_t, uint32_t, int32_t) override { return ++ticks; }
    int32_t ticks = 0;
};

class StopTask : public tavlin::ITask {
public:
    explicit StopTask(bool& running) : mRunning(running) {}
    int32_t Execute(int32_t, uint32_t, uint32_t, int32_t) override {
        mRunning = false;
        return 0;
    }

private:
    bool& mRunning;
};

}  // namespace

int main(int argc, char** argv) {
    using namespace tavlin;
    const std::string home = ConfigInstance::GetInstance()->GetAppDirectory();
    Logger::Create(home + "client.log", true)->SetLevel(gClientConst.LOG_PRIORITY);
    TV_LOG_INFO(TV_NV(argc));
    for (int i = 0; i < argc; ++i) TV_LOG_DEBUG(TV_NV(i) << TV_NV(argv[i]));

    ClientClock clock;
    ClientScheduler scheduler(clock);
    clock.SetPeriod(1000 / gClientConst.GAME_FPS);
    bool running = true;
    TickCounter counter;
    StopTask stop(running);
    scheduler.ScheduleTask(TaskInfo::Type::Frame, &counter, ClientScheduler::kDefaultPriority, 0, 0, 1, 0,
                           nullptr, false, false);
    scheduler.ScheduleTask(TaskInfo::Type::Time, &stop, ClientScheduler::kDefaultPriority, kRunMilliseconds,
                           1, 1, 0, nullptr, false, false);
    if (!clock.Start()) {
        std::fprintf(stderr, "tavlin: the clock could not be started\n");
        return 1;
    }
    while (running) {
        clock.WaitForNextTick();
        scheduler.ExecuteTick();
    }
    std::printf("tavlin: ran the tick loop for %u ms at %d ticks a second (period %u ms): %d ticks\n",
                clock.GetCurrentTime(), gClientConst.GAME_FPS, clock.GetPeriod(), counter.ticks);
    std::printf("tavlin: log written to %sclient.log\n", home.c_str());
    std::printf("tavlin: signing in is not built yet; nothing more to show.\n");
    clock.Stop();
    ConfigInstance::DestroyInstance();
    Logger::Destroy();
    return 0;
}
