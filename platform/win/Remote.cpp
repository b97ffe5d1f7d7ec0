#include "platform/win/detail/Remote.h"

namespace win::detail {

bool IsRemoteHandle(HWND) { return false; }
HWND FindRemoteWindow(const std::string&) { return nullptr; }
LRESULT RemoteSend(HWND, UINT, WPARAM, LPARAM, bool) { return 0; }
void UnpublishOnDestroy(HWND) {}

}  // namespace win::detail
