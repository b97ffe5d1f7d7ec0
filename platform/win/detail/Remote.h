/*
 * Declares how remote window handles are recognised, found by title and messaged, and how a
 * destroyed window is unpublished.
 */
#pragma once

#include <string>

#include "platform/win/Types.h"

// Cross-process half of FindWindow/SendMessage/PostMessage (Remote.cpp).
namespace win::detail {

bool IsRemoteHandle(HWND hwnd);
HWND FindRemoteWindow(const std::string& title);
LRESULT RemoteSend(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, bool waitForResult);
void UnpublishOnDestroy(HWND hwnd);

}  // namespace win::detail
