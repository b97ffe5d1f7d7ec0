/*
 * Masks secret values in a list of arguments, whether the value shares an argument with its key or
 * follows in the next one.
 */
#include "library/common/SecretText.h"

#include <strings.h>

namespace tavlin {

bool IsSecretKey(std::string_view key) {
    static constexpr const char* kSecretKeys[] = {"session_id", "password", "passwd"};
    const size_t start = key.find_first_not_of('-');
    if (start == std::string_view::npos) return false;
    // strcasecmp needs a terminated string, which a string_view does not promise, hence the copy.
    const std::string bare(key.substr(start));
    for (const char* secret : kSecretKeys) {
        if (strcasecmp(bare.c_str(), secret) == 0) return true;
    }
    return false;
}

std::string RedactSecret(const std::string& value) {
    return value.empty() ? std::string() : "***";
}

std::vector<std::string> RedactArguments(const std::vector<std::string>& arguments) {
    std::vector<std::string> result;
    result.reserve(arguments.size());
    bool hideNext = false;
    for (const std::string& argument : arguments) {
        const size_t equals = argument.find('=');
        // Tested first, so an announced value is masked whole even if it contains "=" or begins
        // with a dash.
        if (hideNext) {
            result.push_back(RedactSecret(argument));
            hideNext = false;
        } else if (equals != std::string::npos && IsSecretKey(std::string_view(argument).substr(0, equals))) {
            result.push_back(argument.substr(0, equals + 1) + RedactSecret(argument.substr(equals + 1)));
        } else {
            result.push_back(argument);
            // Only a dashed key claims the next argument: "--password", "x" becomes "--password",
            // "***".
            hideNext = argument.rfind('-', 0) == 0 && IsSecretKey(argument);
        }
    }
    return result;
}

}  // namespace tavlin
