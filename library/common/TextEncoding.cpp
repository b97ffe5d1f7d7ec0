#include "library/common/TextEncoding.h"

namespace tavlin {

bool ToUtf8FromForeign(std::string& text) {
    if (IsValidUtf8(text)) return true;
    return GbkToUtf8(text, text);
}

}  // namespace tavlin
