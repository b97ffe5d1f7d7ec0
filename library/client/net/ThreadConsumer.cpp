#include "library/client/net/ThreadConsumer.h"

#include <exception>

#include "library/client/net/ThreadCommand.h"
#include "library/client/net/ThreadProducer.h"
#include "library/common/Logger.h"
#include "platform/sys/CrashHandler.h"

namespace tavlin {

void ThreadConsumer::Activate() {
    mThread = std::thread([this] {
        sys::InstallThreadCrashStack();
        Svc();
    });
}

void ThreadConsumer::Wait() {
    if (mThread.joinable()) {
        mThread.join();
    }
}

void ThreadConsumer::Svc() {
    while (mProducer.IsRunning()) {
        if (!mProducer.WaitWhileInterrupted()) {
            break;
        }
        ThreadCommand* command = nullptr;
        if (!mProducer.GetPipeLine().Pop(command)) {
            continue;
        }
        try {
            command->Execute();
        } catch (const std::exception& error) {
            TV_LOG_ERROR("transfer failed: " << error.what());
        }
        command->Release();
    }
}

}  // namespace tavlin
