#pragma once

// A stand-in server that speaks records: it decodes the client's requests and answers with records,
// coded by the client's own CDR coders. Header-only, so that only programs that link the network
// library use it.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "library/client/net/CdrRecord.h"
#include "library/client/net/CdrStreams.h"
#include "tools/testservice/TcpService.h"

namespace tavlin::testservice {

// One frame body of commands back to back, alignment counted from its start.
class CommandBody {
public:
    template <class R>
    CommandBody& Add(uint16_t code, const R& record) {
        CdrWriteShort(mOut, code);
        CdrWrite(mOut, record);
        return *this;
    }
    CommandBody& Add(uint16_t code) {
        CdrWriteShort(mOut, code);
        return *this;
    }
    std::string Bytes() const { return CdrBytes(mOut); }

private:
    CdrOutput mOut;
};

class RecordServer : public TcpService {
public:
    // Answers every request of this code whose record reads as Req with the bodies reply gives;
    // an unreadable request gets no answer. reply runs on the server's thread.
    template <class Req>
    void Answer(uint16_t request, std::function<std::vector<std::string>(const Req&)> reply) {
        Expect(request, [reply](const std::string& body) -> std::vector<std::string> {
            uint16_t code = 0;
            Req record{};
            if (!ReadRequest(body, code, record)) {
                return {};
            }
            return reply(record);
        });
    }

    // The readable requests of this code received so far, in arrival order.
    template <class Req>
    std::vector<Req> Received(uint16_t request) {
        std::vector<Req> records;
        for (const std::string& body : Bodies()) {
            uint16_t code = 0;
            Req record{};
            if (ReadRequest(body, code, record) && code == request) records.push_back(record);
        }
        return records;
    }

    // Sends one command to the newest connection.
    template <class R>
    bool Notify(uint16_t code, const R& record) {
        return SendFrame(CommandBody().Add(code, record).Bytes());
    }

private:
    // A request body: its code, then one record of type Req and nothing more.
    template <class Req>
    static bool ReadRequest(const std::string& body, uint16_t& code, Req& record) {
        CdrInput in(body.data(), body.size());
        CdrReadShort(in, code);
        return CdrRead(in, record) && in.length() == 0;
    }
};

}  // namespace tavlin::testservice
