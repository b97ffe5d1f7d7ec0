#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace tavlin::testservice {

// A loopback TCP server speaking the service's frames (u32 little-endian length, body). Tests
// script it: answer a command code with records, send raw bytes, close or reset the connection,
// and wait (bounded) for what the client did.
class TcpService {
public:
    // Answers to one received body (whose command code matched): the bodies to send back.
    using Reply = std::function<std::vector<std::string>(const std::string& body)>;

    TcpService();
    ~TcpService();
    TcpService(const TcpService&) = delete;
    TcpService& operator=(const TcpService&) = delete;

    // Listens on 127.0.0.1 (port 0: any free port). backlog 0 with accepting off lets tests make
    // a connect that stays pending.
    bool Start(uint16_t port = 0, bool accepting = true, int backlog = 16);
    void Stop();
    uint16_t Port() const { return mPort; }

    // Bodies whose first two bytes (little-endian) are code get reply's bodies back.
    void Expect(uint16_t code, Reply reply);
    // Whether the server closes a connection once the client has shut its write side (default true).
    void SetCloseOnClientClose(bool close);
    // Whether the server reads its connections (default true); off, the client's writes fill the
    // socket buffers.
    void SetReading(bool reading);

    // To the newest connection. bytePerSegment sends one byte per write.
    bool SendRaw(const std::string& bytes, bool bytePerSegment = false);
    bool SendFrame(const std::string& body);
    void CloseClient();
    void HalfCloseClient();  // shuts the server's write side only
    void ResetClient();  // closes with a reset (RST)

    bool WaitForConnections(size_t count, uint32_t milliseconds);
    bool WaitForBodies(size_t count, uint32_t milliseconds);
    bool WaitForClientCloses(size_t count, uint32_t milliseconds);
    std::vector<std::string> Bodies();
    // Every byte received, over all connections, in arrival order.
    std::string ReceivedBytes();
    // How many times the server's loop has woken from its wait: it stays put while nothing comes.
    size_t Wakeups();

    static std::string Frame(const std::string& body);

private:
    struct Connection {
        int fd = -1;
        std::string pending;
        bool readOpen = true;
        bool resetAsked = false;
    };

    void Run();
    void Accept();
    void ReadFrom(Connection& connection);
    bool WriteAll(int fd, const char* data, size_t size);
    void Wake();
    bool WaitFor(const std::function<bool()>& done, uint32_t milliseconds);

    int mListenFd = -1;
    int mWakePipe[2] = {-1, -1};
    uint16_t mPort = 0;
    bool mAccepting = true;
    bool mCloseOnClientClose = true;
    bool mReading = true;
    bool mStopping = false;
    std::thread mThread;
    std::mutex mMutex;
    std::condition_variable mChanged;
    std::vector<Connection> mConnections;
    std::map<uint16_t, Reply> mReplies;
    std::vector<std::string> mBodies;
    std::string mReceived;
    size_t mAccepted = 0;
    size_t mClientCloses = 0;
    size_t mWakeups = 0;
};

}  // namespace tavlin::testservice
