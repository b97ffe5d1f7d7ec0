#pragma once

#include <string>

namespace tavlin {

class AutoLoginLogic;

// The login page as the automatic-login logic drives it.
class LoginView {
public:
    virtual ~LoginView() = default;
    virtual void SetPassword(const std::string& text) = 0;
    virtual void SetAccountName(const std::string& text) = 0;
    virtual void SetAutoLogin(int on) = 0;
    virtual void SetSavePwd(int on) = 0;
    // The page signs in with the values it holds.
    virtual void AutoLogin() = 0;

    // Set by the logic's constructor; not owned.
    AutoLoginLogic* mLogic = nullptr;
};

}  // namespace tavlin
