#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace sys {

// A place for a secret by account name outside the program's files. Every call returns at once; its
// answer comes later, when the caller's thread runs RunAnswers (answers run there, in the order they
// came). A store may ask the user (an unlock prompt) before it answers.
class SecretStore {
public:
    enum class Answer {
        Kept,       // stored, or cleared
        Refused,    // the store answered no: its prompt was dismissed or failed, the keyring stays locked
        NoService,  // nothing answers on the bus
    };
    using Done = std::function<void(Answer)>;
    // The account's secret; none when nothing is stored, the store refuses or does not answer.
    using Found = std::function<void(std::optional<std::string>)>;

    virtual ~SecretStore() = default;
    virtual void Store(const std::string& account, const std::string& secret, Done done) = 0;
    virtual void Lookup(const std::string& account, Found found) = 0;
    virtual void Clear(const std::string& account, Done done) = 0;
    // Runs the answers that have come; the number of calls still awaiting theirs.
    virtual size_t RunAnswers() = 0;
};

// The desktop's Secret Service (through libsecret's asynchronous calls, on a thread of its own) on
// the session bus; null when there is no session bus. Destroying it drops unanswered calls.
std::unique_ptr<SecretStore> CreateSecretServiceStore();

}  // namespace sys
