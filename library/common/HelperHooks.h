#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "platform/win/Types.h"

namespace d3d {
class IDirect3DDevice9;
template <typename T>
class ComPtr;
}  // namespace d3d
namespace gdi {
class Image;
}  // namespace gdi

namespace tavlin {

class ChatHandler;
class ClientUpdater;
class ItemInfoMap;
class PresenceHandler;
class TavlinWnd;

// The Helper services that later libraries implement. Each library sets its entries once at start
// (before the Application starts) through Helper::Hooks(); an entry left empty makes its Helper
// function return null, 0 or false and do nothing. Main thread only.
struct HelperHooks {
    std::function<d3d::IDirect3DDevice9*()> device;  // borrowed; GetDevice raises the count
    std::function<int32_t(PresenceHandler&)> presenceLoginStatus;
    std::function<int32_t(ChatHandler&)> chatLoginStatus;
    std::function<int32_t(ChatHandler&)> roomId;
    std::function<ItemInfoMap*()> itemInfoMap;
    std::function<win::HWND(TavlinWnd&)> tavlinWndHandle;
    std::function<void(const std::string& text, win::HWND parent, bool modal, uint32_t displayMilliseconds)>
        promptBox;
    std::function<win::HCURSOR(uint32_t id)> cursor;
    std::function<bool(int32_t skinElementId, gdi::Image& image)> skinBackground;
    std::function<uint32_t(int32_t skinElementId)> skinBackgroundColor;
    std::function<void(ClientUpdater&, const std::string& clientVersion, const std::string& serverVersion)>
        clientUpdate;
    // A message box without owner; without it the text goes to the standard error output.
    std::function<void(const std::string& text, const std::string& caption)> messageBox;
};

namespace Helper {
HelperHooks& Hooks();
// Shows the box through the hook, or writes caption and text to the standard error output.
void ShowMessageBox(const std::string& text, const std::string& caption);
}  // namespace Helper

}  // namespace tavlin
