#pragma once

#include <memory>
#include <optional>
#include <string>

namespace sys {

// A place for a secret by account name outside the program's files.
class SecretStore {
public:
    virtual ~SecretStore() = default;
    // False when the store does not answer or refuses.
    virtual bool Store(const std::string& account, const std::string& secret) = 0;
    // The account's secret; none when nothing is stored or the store does not answer.
    virtual std::optional<std::string> Lookup(const std::string& account) = 0;
    // False when the store does not answer.
    virtual bool Clear(const std::string& account) = 0;
};

// The desktop's Secret Service (through libsecret) on the session bus; null when there is no session
// bus. Its calls block until the service answers (it may ask the user to unlock the keyring).
std::unique_ptr<SecretStore> CreateSecretServiceStore();

}  // namespace sys
