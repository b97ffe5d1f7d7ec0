#include "library/common/Version.h"

namespace tavlin {

void Version::Parse(const std::string& text) {
    const size_t first = text.find(kSeparator);
    if (first == std::string::npos || first == 0) return;
    mFirst = text.substr(0, first);
    const size_t second = text.find(kSeparator, first + 1);
    if (second == std::string::npos || second == first + 1) return;
    mSecond = text.substr(first + 1, second - first - 1);
    mThird = text.substr(second + 1);
}

std::string Version::ToString() const {
    return mFirst + kSeparator + mSecond + kSeparator + mThird;
}

}  // namespace tavlin
