#pragma once

#include <string>

#include "library/client/net/PresenceLinkman.h"
#include "library/client/net/PresenceRequests.h"
#include "library/client/net/PresenceResponses.h"
#include "tools/testservice/RecordServer.h"

namespace tavlin::testservice {

// What the stand-in presence server knows: the one member it signs in, its domain answer and how it
// answers a token request.
struct PresenceScript {
    int32_t accountId = 0;
    std::string sessionId;
    DomainRsp domain;
    int32_t token = 0;
    int32_t tokenResult = 0;   // 0 success; anything else a failed reply
    bool answersToken = true;  // false: token requests get no answer
};

// Signs in the scripted member (any other account or session gets result 1), answers the domain
// request with the scripted domain and a token request with the scripted result and count.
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
            if (!script.answersToken) return std::vector<std::string>{};
            const TokenRsp reply{request.seqId, script.tokenResult, script.token};
            return std::vector<std::string>{CommandBody().Add(P::S_RSP_TOKEN, reply).Bytes()};
        });
    }
};

}  // namespace tavlin::testservice
