#pragma once

// A stand-in server that speaks records: it decodes the client's requests and answers with records,
// coded by the client's own CDR coders. Header-only, so that only programs that link the network
// library use it.

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <set>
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
    // The server's thread ends before the answers it uses go away.
    ~RecordServer() { Stop(); }

    // Answers every request of this code whose record reads as Req with the bodies reply gives;
    // an unreadable request gets no answer. reply runs on the server's thread. While the code is
    // held, the answers wait until a test releases them.
    template <class Req>
    void Answer(uint16_t request, std::function<std::vector<std::string>(const Req&)> reply) {
        Expect(request, [this, request, reply](const std::string& body) -> std::vector<std::string> {
            uint16_t code = 0;
            Req record{};
            if (!ReadRequest(body, code, record)) {
                return {};
            }
            std::vector<std::string> bodies = reply(record);
            std::lock_guard<std::mutex> lock(mScriptMutex);
            if (mHeldCodes.count(request) == 0) return bodies;
            for (std::string& held : bodies) mHeld.push_back(std::move(held));
            return {};
        });
    }

    // Holds back the answers to the code from now on (or answers again, the held ones still waiting).
    void HoldReplies(uint16_t request, bool hold = true) {
        std::lock_guard<std::mutex> lock(mScriptMutex);
        if (hold) {
            mHeldCodes.insert(request);
        } else {
            mHeldCodes.erase(request);
        }
    }
    size_t HeldCount() {
        std::lock_guard<std::mutex> lock(mScriptMutex);
        return mHeld.size();
    }
    // Sends the held answer of that arrival order (0 the oldest) to the newest connection.
    bool ReleaseHeld(size_t index = 0) {
        std::string body;
        {
            std::lock_guard<std::mutex> lock(mScriptMutex);
            if (index >= mHeld.size()) return false;
            body = mHeld[index];
            mHeld.erase(mHeld.begin() + static_cast<std::ptrdiff_t>(index));
        }
        return SendFrame(body);
    }

    // The result code the answers to a request code carry (0 unless scripted).
    void SetResult(uint16_t request, int32_t result) {
        std::lock_guard<std::mutex> lock(mScriptMutex);
        mResults[request] = result;
    }
    int32_t ResultFor(uint16_t request) {
        std::lock_guard<std::mutex> lock(mScriptMutex);
        const auto found = mResults.find(request);
        return found != mResults.end() ? found->second : 0;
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
    std::mutex mScriptMutex;
    std::set<uint16_t> mHeldCodes;
    std::deque<std::string> mHeld;
    std::map<uint16_t, int32_t> mResults;

    // A request body: its code, then one record of type Req and nothing more.
    template <class Req>
    static bool ReadRequest(const std::string& body, uint16_t& code, Req& record) {
        CdrInput in(body.data(), body.size());
        CdrReadShort(in, code);
        return CdrRead(in, record) && in.length() == 0;
    }
};

}  // namespace tavlin::testservice
