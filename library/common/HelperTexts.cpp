/*
 * Replaces text in place, recognises guest names, writes an MD5 hash as lower-case hex and builds
 * the session cookie from UserInfo.
 */
#include "library/common/Assert.h"
#include "library/common/Helper.h"
#include "library/common/Md5.h"
#include "library/common/UserInfo.h"

namespace tavlin::Helper {

void ReplaceAll(std::string& text, const std::string& from, const std::string& to) {
    // An empty pattern matches at every position, so the loop would not end.
    if (from.empty()) return;
    // The search resumes behind the inserted text: "a" to "aa" turns "aba" into "aabaa" and stops.
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
        text.replace(at, from.size(), to);
    }
}

bool IsGuestAccount(const std::string& name) {
    // Starting rfind at 0 tests the prefix alone, without searching the rest.
    return name.rfind("guest_", 0) == 0;
}

std::string GetMD5String(const std::string& text) {
    uint8_t digest[Md5::kDigestSize];
    if (!Md5::Compute(text.data(), text.size(), digest)) {
        TV_ASSERT(0);
        return {};
    }
    std::string hex;
    hex.reserve(2 * Md5::kDigestSize);
    static constexpr char kDigits[] = "0123456789abcdef";
    for (uint8_t byte : digest) {
        hex += kDigits[byte >> 4];
        hex += kDigits[byte & 0xF];
    }
    return hex;
}

bool GetWebSessionCookie(std::string& cookie) {
    const std::string& sessionId = UserInfo::GetInstance().mSessionId;
    if (sessionId.empty()) return false;
    cookie = "_TavlinWeb_session=" + sessionId + ";";
    return true;
}

}  // namespace tavlin::Helper
