#pragma once

namespace tavlin {

// Observer of a worker's connection; called on the network thread.
class NetListener {
public:
    virtual ~NetListener() = default;
    virtual void OnOpen() {}
    virtual void OnClose() {}
    virtual void OnRead() {}
    virtual void OnConnectFailed() {}
};

}  // namespace tavlin
