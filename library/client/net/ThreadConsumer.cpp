/*
 * Takes commands from the producer's pipeline on a thread of its own until the producer stops.
 * Each round waits out an interruption, pops a command, checks for an interruption again, then
 * runs, counts off and releases the command.
 */
#include "library/client/net/ThreadConsumer.h"

#include <exception>

#include "library/client/net/ThreadCommand.h"
#include "library/client/net/ThreadProducer.h"
#include "library/common/Logger.h"
#include "platform/sys/Thread.h"

namespace tavlin {

void ThreadConsumer::Activate() {
    mThread = sys::StartThread([this] { Svc(); });
}

void ThreadConsumer::Wait() {
    if (mThread.joinable()) {
        mThread.join();
    }
}

void ThreadConsumer::Run(ThreadCommand& command) {
    std::string reason;
    try {
        command.Execute();
        return;
    } catch (const std::exception& error) {
        reason = error.what();
    } catch (...) {
        reason = "unknown exception";
    }
    TV_LOG_ERROR("transfer failed: " << reason);
    try {
        command.OnFailed(reason);
    } catch (...) {
        TV_LOG_ERROR("the failure notice of a transfer failed too");
    }
}

void ThreadConsumer::Svc() {
    while (mProducer.IsRunning()) {
        if (!mProducer.WaitWhileInterrupted()) {
            break;
        }
        ThreadCommand* command = nullptr;
        // A failed pop leads back to the running check, which ends the loop after a stop.
        if (!mProducer.GetPipeLine().Pop(command)) {
            continue;
        }
        // A command taken while an interruption came in waits for the resume: only the command
        // running at the interruption is interrupted.
        if (!mProducer.WaitWhileInterrupted()) {
            command->Release();
            break;
        }
        Run(*command);
        // Reached even when the command threw, since Run swallows the exception; otherwise the
        // producer would not become idle again.
        mProducer.OnCommandEnded();
        command->Release();
    }
}

}  // namespace tavlin
