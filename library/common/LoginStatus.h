#pragma once

#include <cstdint>

namespace tavlin {

// The presence login status, announced with LEC::LoginStatusChange.
struct LoginStatus {
    enum Enum : int32_t {
        UnLogin = 0,   // no session, or a new one is being started
        Login = 1,     // signed in
        LinkLost = 2,  // the link dropped without a logout; the reconnect runs
    };
};

}  // namespace tavlin
