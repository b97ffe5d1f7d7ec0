#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <typeinfo>

#include "library/client/net/CdrCoding.h"
#include "library/client/net/NetListener.h"
#include "library/client/net/NetWorker.h"
#include "library/common/IEventHandler.h"

class ACE_InputCDR;
class ACE_Message_Block;
class ACE_OutputCDR;

namespace tavlin {

// Why a link ended: 0 lost or closed by the server; the chat link uses 1 for a close it asked for;
// the presence server's logout notice gives 2 (kicked), 4 (signed in elsewhere) or another value.
struct LogoutReason {
    enum Enum : int32_t {};
};

class EventDispatcher;

// Command codes shared by both server links.
struct BaseProtocol {
    enum Enum : uint16_t {
        C_INF_LOGOUT = 1,
        S_INF_LOGOUT = 2,
        C_INF_SURVIVAL = 4,
    };
};

// "struct ns::Name" of a record type, for the log of a record that cannot be read.
std::string DemangledTypeName(const std::type_info& type);
template <class T>
std::string TypeName() {
    return DemangledTypeName(typeid(T));
}

// Base of the server links. Lives on the main thread: receives logic requests (channel 2), connects
// and disconnects, sends the keep-alive, and each tick turns what the connection delivered into
// OnConnected / DoExecuteCommand per command / OnDisconnected / OnConnectError.
// A record type R is coded by  bool CdrWrite(ACE_OutputCDR&, const R&)  and
// bool CdrRead(ACE_InputCDR&, R&)  in namespace tavlin.
class Linkman : public NetListener, public IEventHandler {
public:
    // isAppRunning: while it is false, Execute leaves queued blocks where they are.
    explicit Linkman(EventDispatcher& dispatcher, std::function<bool()> isAppRunning = [] { return true; });
    ~Linkman() override;
    Linkman(const Linkman&) = delete;
    Linkman& operator=(const Linkman&) = delete;

    void ConnectServer(const std::string& address, int32_t port);
    void DisconnectServer();
    // Handles the queued blocks up to and including the first close or connect-failed notice.
    void Execute();
    // Walks the commands of one body; releases it and clears the reference.
    void ExecuteCommand(ACE_Message_Block*& body);
    // Sends the keep-alive; a link that cannot send it reports the connection lost.
    void OnSurvivalInf(Event* event);
    // Takes the link down: disconnects, waits (bounded) for the close, unregisters.
    virtual void Fini();
    virtual bool Receive(ACE_Message_Block*& block);
    void Handle(Event* event) override;

    // Sends parameter 1 of the event (a T*) as command code; logs "req is null " when it is missing.
    template <class T>
    void DirectSendMessage(int32_t code, Event* event) {
        T* const* slot = event != nullptr ? event->GetUserData().template Get<T*>() : nullptr;
        const T* request = slot != nullptr ? *slot : nullptr;
        if (request == nullptr) {
            LogNullRequest();
            return;
        }
        SendCommand(code, [request](ACE_OutputCDR& out) { return CdrWrite(out, *request); });
    }
    // Sends a command without a record.
    void DirectSendMessage(int32_t code);

    // Reads one record from the stream; logs its type name when it cannot be read.
    template <class T>
    bool Archive(T& record, ACE_InputCDR& in) {
        if (CdrRead(in, record) && CdrGood(in)) {
            return true;
        }
        LogUnreadable(TypeName<T>());
        return false;
    }

    NetWorker& GetWorker() { return mWorker; }

protected:
    virtual void OnConnectError() = 0;
    virtual void OnDisconnected() = 0;
    virtual void OnConnected() = 0;
    // Reads exactly one command's payload from the stream and acts on it.
    virtual void DoExecuteCommand(uint16_t code, ACE_InputCDR& in) = 0;
    virtual void HandleLogicEvent(Event* event);

    // The option "ClientTest" of section "DebugOption": a lost connection then raises no event.
    static bool IsClientTest();
    // Codes the command and its record and sends it; a record that cannot be coded is not sent.
    bool SendCommand(int32_t code, const std::function<bool(ACE_OutputCDR&)>& writeRecord);

    NetWorker mWorker;
    LogoutReason::Enum mLogoutReason = LogoutReason::Enum{0};

private:
    static void LogNullRequest();
    static void LogUnreadable(const std::string& typeName);

    EventDispatcher& mDispatcher;
    std::function<bool()> mIsAppRunning;
};

}  // namespace tavlin
