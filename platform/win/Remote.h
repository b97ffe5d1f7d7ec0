#pragma once

#include <cstdint>
#include <sys/types.h>
#include <utility>
#include <vector>

#include "platform/win/Types.h"

// Windows of other processes of the same user: a published window listens on a Unix socket in the
// user's private runtime folder, named after its title. FindWindow(nullptr, title) finds it from another
// process, and SendMessage/PostMessage on the handle it returns travel over that socket.
namespace win {

// What a published window accepts from other processes.
struct RemotePolicy {
    std::vector<UINT> messages;  // plain messages (integer wParam and lParam)
    uint32_t copyDataSize = 0;   // WM_COPYDATA only with exactly this many bytes; 0 refuses it
    // (offset, size) ranges of the WM_COPYDATA bytes that must each contain a terminating zero.
    std::vector<std::pair<uint32_t, uint32_t>> terminatedFields;
};

struct RemoteRequest {
    UINT message = 0;
    WPARAM wParam = 0;
    LPARAM lParam = 0;
    uintptr_t copyDataTag = 0;  // COPYDATASTRUCT::dwData
    std::vector<uint8_t> data;  // WM_COPYDATA bytes
};

enum class RemoteVerdict { Accepted, WrongUser, MessageRefused, WrongSize, Unterminated };

// The receiver's check of one request from a peer (the peer's uid comes from SO_PEERCRED).
RemoteVerdict CheckRemoteRequest(const RemoteRequest& request, uid_t peerUid, uid_t ownUid,
                                 const RemotePolicy& policy);

// Publishes a top-level window under its current title; false when the title is taken by a running
// process or the socket cannot be made. Destroying the window withdraws it.
bool PublishWindow(HWND hwnd, const RemotePolicy& policy);
void UnpublishWindow(HWND hwnd);

}  // namespace win
