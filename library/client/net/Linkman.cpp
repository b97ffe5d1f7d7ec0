/*
 * Drives one server connection from the main thread: requests go out through mWorker, and what it
 * delivers comes back as message blocks. Execute drains those blocks each tick, turning the block
 * type into a connection callback or, for ordinary blocks, walking the commands inside and passing
 * each to DoExecuteCommand. An outgoing command is a 16-bit code followed by its record, if it has
 * one.
 */
#include "library/client/net/Linkman.h"

#include <ace/Message_Block.h>
#include <cxxabi.h>

#include <cstdlib>
#include <memory>

#include "library/client/net/CdrStreams.h"
#include "library/client/net/CommandWalk.h"
#include "library/common/ConfigInstance.h"
#include "library/common/EventDispatcher.h"
#include "library/common/PerformanceMonitor.h"

namespace tavlin {

std::string DemangledTypeName(const std::type_info& type) {
    int status = 0;
    // __cxa_demangle returns memory from malloc, hence std::free as the deleter; if it fails, the
    // raw type name is used.
    std::unique_ptr<char, void (*)(void*)> name(abi::__cxa_demangle(type.name(), nullptr, nullptr, &status),
                                                std::free);
    return std::string("struct ") + (status == 0 && name ? name.get() : type.name());
}

Linkman::Linkman(EventDispatcher& dispatcher, std::function<bool()> isAppRunning)
    : mDispatcher(dispatcher), mIsAppRunning(std::move(isAppRunning)) {
    mDispatcher.Register(EventType::Logic, this);
    mWorker.Init(this);
}

// Covers a link destroyed without Fini, so the dispatcher keeps no pointer to it.
Linkman::~Linkman() { mDispatcher.UnregisterAll(this); }

void Linkman::ConnectServer(const std::string& address, int32_t port) {
    const std::string& ip = address;
    TV_LOG_DEBUG(TV_NV(ip) << TV_NV(port));
    // Only an immediate failure is reported here; later outcomes arrive as MB_START or MB_STOP
    // blocks and are handled in Execute.
    if (!mWorker.OpenConnection(address, static_cast<uint16_t>(port))) {
        OnConnectError();
    }
}

void Linkman::DisconnectServer() {
    TV_LOG_FUNC();
    mWorker.CloseConnection();
}

bool Linkman::Receive(ACE_Message_Block*& block) {
    // Cleared first, so a false return never leaves the caller with the previous block, which has
    // been released by then.
    block = nullptr;
    if (!mIsAppRunning()) {
        return false;
    }
    return mWorker.TryReceive(block) == 0;
}

void Linkman::Execute() {
    PerformanceScope scope("Linkman", __LINE__, "tavlin::Linkman::Execute");
    ACE_Message_Block* block = nullptr;
    // Receive asks mIsAppRunning before each block, so a handler that stops the application also
    // ends this loop.
    while (Receive(block)) {
        switch (block->msg_type()) {
            case ACE_Message_Block::MB_BREAK:
                TV_LOG_DEBUG("ACE_Message_Block::MB_BREAK");
                block->release();
                OnDisconnected();
                // Blocks queued behind a close notice wait for the next Execute; the same holds
                // after a failed connect.
                return;
            case ACE_Message_Block::MB_STOP:
                TV_LOG_DEBUG("ACE_Message_Block::MB_STOP");
                block->release();
                OnConnectError();
                return;
            case ACE_Message_Block::MB_START:
                TV_LOG_DEBUG("ACE_Message_Block::MB_START");
                block->release();
                OnConnected();
                break;
            default:
                ExecuteCommand(block);
                break;
        }
    }
}

void Linkman::ExecuteCommand(ACE_Message_Block*& body) {
    TV_LOG_DEBUG(TV_NV(static_cast<int>(body->length())));
    WalkCommands(*body, [this](uint16_t code, ACE_InputCDR& in) { DoExecuteCommand(code, in); });
    body->release();
    // The reference is the caller's own pointer; clearing it keeps the released block from being
    // used again.
    body = nullptr;
}

void Linkman::OnSurvivalInf(Event*) {
    CdrOutput out;
    CdrWriteShort(out, BaseProtocol::C_INF_SURVIVAL);
    if (mWorker.Send(out.begin()) == -1) {
        TV_LOG_ERROR("lost connection");
        OnDisconnected();
    }
}

// The worker is shut down before the handler is unregistered; the destructor's second
// UnregisterAll then covers both ways of ending.
void Linkman::Fini() {
    if (mWorker.IsConnected()) {
        DisconnectServer();
    }
    mWorker.Fini();
    mDispatcher.UnregisterAll(this);
}

void Linkman::Handle(Event* event) {
    if (event != nullptr && event->GetType() == EventType::Logic) {
        HandleLogicEvent(event);
    }
}

void Linkman::HandleLogicEvent(Event*) {}

void Linkman::DirectSendMessage(int32_t code) {
    const int32_t codeId = code;
    TV_LOG_DEBUG(TV_NV(codeId));
    // There is no record to code, so the writer just reports success and the command consists of
    // its code alone.
    SendCommand(code, [](ACE_OutputCDR&) { return true; });
}

bool Linkman::SendCommand(int32_t code, const std::function<bool(ACE_OutputCDR&)>& writeRecord) {
    CdrOutput out;
    CdrWriteShort(out, static_cast<uint16_t>(code));
    // Both the writer's result and the stream state are checked before sending, so a half-coded
    // record never reaches the server, which would misread what follows.
    if (!writeRecord(out) || !CdrGood(out)) {
        TV_LOG_ERROR("record cannot be coded, not sent " << TV_NV(code));
        return false;
    }
    mWorker.Send(out.begin());
    // True means the command was coded and handed to the worker, not that it arrived; a lost
    // connection shows up through OnSurvivalInf or a close notice.
    return true;
}

bool Linkman::IsClientTest() { return gSysCfg->GetBool("DebugOption", "ClientTest", false); }

void Linkman::LogNullRequest() { TV_LOG_ERROR("req is null "); }

void Linkman::LogUnreadable(const std::string& typeName) { TV_LOG_ERROR(typeName); }

}  // namespace tavlin
