#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tavlin {

// Session ids and passwords never reach a log in clear.

// "session_id", "password" and "passwd", with or without leading dashes, in any case.
bool IsSecretKey(std::string_view key);
// "***" for a non-empty value, empty otherwise.
std::string RedactSecret(const std::string& value);
// The arguments with the value of every secret option ("--session_id v" and "session_id=v") redacted.
std::vector<std::string> RedactArguments(const std::vector<std::string>& arguments);

}  // namespace tavlin
