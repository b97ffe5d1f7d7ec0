#pragma once

#include <map>
#include <string>

namespace tavlin {

// The process's options: "--key value" (or "-key value") pairs turned into a map from key to value.
class CommandLine {
public:
    CommandLine() = default;
    CommandLine(int argc, const char* const* argv, bool keepDashes);

    // Replaces the contents. A key without a value maps to the empty text; a value without a key
    // before it becomes a key of its own; a value in double quotes loses its first and last characters.
    void Parse(int argc, const char* const* argv, bool keepDashes);

    bool HasOption(const std::string& key) const;
    // The key's value, or a process-wide empty text when the key was not given.
    const std::string& GetOption(const std::string& key) const;

    const std::string& GetProgram() const { return mProgram; }
    const std::map<std::string, std::string>& GetOptions() const { return mOptions; }

private:
    std::string mProgram;
    std::map<std::string, std::string> mOptions;
};

}  // namespace tavlin
