#pragma once

#include <cstdint>
#include <functional>

#include "library/client/net/Linkman.h"

namespace tavlin {

// The link to the chat server: turns the chat session's logic events into chat commands and the
// chat server's commands into network events (channel 1) whose records live for the delivery only.
class ChatLinkman : public Linkman {
public:
    explicit ChatLinkman(
        EventDispatcher& dispatcher, std::function<bool()> isAppRunning = [] { return true; });

    // Logic event 3: port in parameter 1 (int32_t*), host in parameter 3 (std::string*).
    void OnConnectChatServer(Event* event);
    // Disconnects with the reason "asked by the client" (1).
    void DisconnectByClient();

protected:
    void OnConnectError() override;
    void OnDisconnected() override;
    void OnConnected() override;
    void DoExecuteCommand(uint16_t code, ACE_InputCDR& in) override;
    void HandleLogicEvent(Event* event) override;

private:
    // Decodes one record and delivers its event; LoginChatRsp also carries its seqId and result.
    template <class R>
    void Deliver(int32_t necCode, ACE_InputCDR& in);

    EventDispatcher& mDispatcher;
};

}  // namespace tavlin
