#pragma once

#include <string_view>

namespace tavlin::testservice {

// The stand-in's sign-in page: name and password inputs, the two boxes and a button. Its scripts
// answer the client's calls ("getTextValue", "setTextValue", "setAutoLogin", "setSavePwd",
// "autoLogin") and call window.external ("OnLogin", "OnInputAccountName", "ToggleAutoLogin",
// "ToggleSavePwd", "OnAlert") after the host has checked name and password.
std::string_view SignInPage();

}  // namespace tavlin::testservice
