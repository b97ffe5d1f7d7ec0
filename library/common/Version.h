#pragma once

#include <string>

namespace tavlin {

// A three-part version such as 1.2.3.
class Version {
public:
    static constexpr const char* kSeparator = ".";

    Version() = default;
    explicit Version(const std::string& text) { Parse(text); }

    // Takes the text before the first dot as the first part, the text up to the next dot as the
    // second and the rest as the third. Without a first dot, or with the dot leading, nothing
    // changes; without a second dot, or with the two dots adjacent, only the first part changes.
    void Parse(const std::string& text);
    // "first.second.third", two dots even when parts are empty.
    std::string ToString() const;
    bool operator==(const Version& other) const = default;

    const std::string& GetFirst() const { return mFirst; }
    const std::string& GetSecond() const { return mSecond; }
    const std::string& GetThird() const { return mThird; }

private:
    std::string mFirst;
    std::string mSecond;
    std::string mThird;
};

}  // namespace tavlin
