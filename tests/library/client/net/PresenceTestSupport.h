#pragma once

#include <gtest/gtest.h>

#include <string>

#include "library/client/net/PresenceLinkman.h"
#include "library/client/net/PresenceRequests.h"
#include "library/common/EventDispatcher.h"
#include "library/common/LEC.h"
#include "tests/library/client/net/LinkTestSupport.h"
#include "tools/testservice/PresenceServer.h"

namespace tavlin {

// Connects the presence link to the started stand-in server on loopback and signs the script's
// member in: the link acts on the server's replies only after the login is accepted. Each step
// waits at most `waitMs`. Use inside ASSERT_NO_FATAL_FAILURE.
inline void ConnectSignedIn(EventDispatcher& dispatcher, PresenceLinkman& link, testservice::PresenceServer& server,
                            const testservice::PresenceScript& script, uint32_t waitMs) {
    int32_t port = server.Port();
    std::string host = "127.0.0.1";
    SendLogic(dispatcher, LEC::ConnectPresenceServer, &port, {}, &host);
    ASSERT_TRUE(TickWhenDelivered(link, waitMs));
    ASSERT_TRUE(server.WaitForConnections(1, waitMs));
    LoginPresenceReq login{script.accountId, script.sessionId};
    SendLogic(dispatcher, LEC::LoginPresence, &login);
    ASSERT_TRUE(TickWhenDelivered(link, waitMs));
}

}  // namespace tavlin
