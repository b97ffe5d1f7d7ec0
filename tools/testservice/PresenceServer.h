#pragma once

#include <string>

#include "library/client/net/PresenceLinkman.h"
#include "library/client/net/PresenceRequests.h"
#include "library/client/net/PresenceResponses.h"
#include "tools/testservice/RecordServer.h"

namespace tavlin::testservice {

// What the stand-in presence server knows: the one member it signs in and its domain answer.
struct PresenceScript {
    int32_t accountId = 0;
    std::string sessionId;
    DomainRsp domain;
    int32_t token = 0;
};

// Signs in the scripted member (any other account or session gets result 1), answers the domain
// request with the scripted domain and a token request with the scripted count.
class PresenceServer : public RecordServer {
public:
    explicit PresenceServer(const PresenceScript& script) {
        using P = PresenceProtocol;
        Answer<LoginPresenceReq>(P::C_REQ_LOGIN_PRESENCE, [script](const LoginPresenceReq& request) {
            const bool known = request.accountId == script.accountId && request.sessionId == script.sessionId;
            const LoginPresenceRsp reply{known ? 0 : 1, 0};
            return std::vector<std::string>{CommandBody().Add(P::S_RSP_LOGIN_PRESENCE, reply).Bytes()};
        });
        Answer<DomainReq>(P::C_REQ_DOMAIN, [script](const DomainReq&) {
            return std::vector<std::string>{CommandBody().Add(P::S_RSP_DOMAIN, script.domain).Bytes()};
        });
        Answer<TokenReq>(P::C_REQ_TOKEN, [script](const TokenReq& request) {
            const TokenRsp reply{request.seqId, 0, script.token};
            return std::vector<std::string>{CommandBody().Add(P::S_RSP_TOKEN, reply).Bytes()};
        });
    }
};

}  // namespace tavlin::testservice
