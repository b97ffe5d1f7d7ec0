/*
 * Turns the argument array into a map in one pass, holding the latest dashed word as a pending key
 * until a plain word supplies its value.
 */
#include "library/common/CommandLine.h"

#include <string_view>

namespace tavlin {
namespace {

// GetOption returns a reference, so its fallback must outlive the call; a local string would
// dangle.
const std::string kEmpty;

}  // namespace

CommandLine::CommandLine(int argc, const char* const* argv, bool keepDashes) { Parse(argc, argv, keepDashes); }

void CommandLine::Parse(int argc, const char* const* argv, bool keepDashes) {
    mProgram = (argc > 0 && argv && argv[0]) ? argv[0] : "";
    mOptions.clear();
    std::string pending;
    bool hasPending = false;
    for (int i = 1; i < argc && argv; ++i) {
        std::string_view argument = argv[i] ? argv[i] : "";
        // The longer prefix is tested first because "--port" also starts with "-": it gives 2 and
        // the key "port", not "-port".
        size_t dashes = argument.starts_with("--") ? 2 : argument.starts_with("-") ? 1 : 0;
        if (dashes > 0) {
            pending = keepDashes ? std::string(argument) : std::string(argument.substr(dashes));
            // Stored at once, so a key followed by another key or by nothing still counts as
            // given; a repeated key drops its earlier value.
            mOptions[pending].clear();
            hasPending = true;
            continue;
        }
        std::string value(argument);
        if (argument.starts_with('"')) value = argument.size() >= 2 ? std::string(argument.substr(1, argument.size() - 2)) : "";
        if (!hasPending) {
            mOptions[value].clear();
        } else {
            mOptions[pending] = value;
            hasPending = false;
        }
    }
}

bool CommandLine::HasOption(const std::string& key) const { return mOptions.count(key) > 0; }

const std::string& CommandLine::GetOption(const std::string& key) const {
    auto found = mOptions.find(key);
    return found == mOptions.end() ? kEmpty : found->second;
}

}  // namespace tavlin
