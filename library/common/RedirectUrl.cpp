/*
 * Builds web addresses from a host option and patterns held as string resources. FormatWebAddress
 * takes the scheme off the option, fills the pattern and puts the scheme back in front.
 * MakeRedirectUrl checks the target and supplies the user's values to it. A refused target or a
 * pattern that does not fit comes back as an empty string, which callers have to test for.
 */
#include "library/common/RedirectUrl.h"

#include <boost/format.hpp>

#include "library/common/ClientOptions.h"
#include "library/common/Helper.h"
#include "library/common/Logger.h"
#include "library/common/UserInfo.h"

namespace tavlin::Helper {

namespace {

constexpr const char* kPlainScheme = "http";

}  // namespace

WebHostParts SplitWebHost(const std::string& option) {
    for (const char* scheme : {"http", "https"}) {
        const std::string prefix = std::string(scheme) + "://";
        if (option.starts_with(prefix)) return {scheme, option.substr(prefix.size())};
    }
    return {kPlainScheme, option};
}

std::string WebDomain(const std::string& option) {
    const std::string host = SplitWebHost(option).host;
    const size_t end = host.rfind(']');
    const size_t colon = host.rfind(':');
    // A colon ahead of the closing bracket belongs to an IPv6 literal: "[::1]" is returned whole,
    // while "[::1]:8080" goes on to lose its port.
    if (colon == std::string::npos || (end != std::string::npos && colon < end)) return host;
    const bool port = colon + 1 < host.size() &&
                      host.find_first_not_of("0123456789", colon + 1) == std::string::npos;
    return port ? host.substr(0, colon) : host;
}

std::string FormatWebAddress(const std::string& hostOption, int32_t stringId, const std::vector<std::string>& values) {
    const std::string pattern = LoadResourceString(stringId);
    const WebHostParts web = SplitWebHost(hostOption);
    try {
        // Boost throws for a malformed pattern, for too many values and, in str(), for too few, so
        // all these steps stay inside the try.
        boost::format format(pattern);
        format % web.host;
        for (const std::string& value : values) format % value;
        std::string address = format.str();
        const std::string plain = std::string(kPlainScheme) + "://";
        if (web.scheme != kPlainScheme && address.starts_with(plain)) {
            address = web.scheme + "://" + address.substr(plain.size());
        }
        return address;
    } catch (const boost::io::format_error& error) {
        TV_LOG_ERROR("bad web address pattern " << TV_NV(stringId) << TV_NV(error.what()));
        return std::string();
    }
}

std::string PercentEncode(const std::string& text) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string encoded;
    for (const char c : text) {
        // A plain char may be negative, and its shifted value would index outside kHex. As an
        // unsigned byte, "/" is 0x2F and gives "%2F".
        const auto byte = static_cast<unsigned char>(c);
        if ((byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') || (byte >= '0' && byte <= '9') ||
            byte == '-' || byte == '_' || byte == '.' || byte == '~') {
            encoded += c;
        } else {
            encoded += '%';
            encoded += kHex[byte >> 4];
            encoded += kHex[byte & 0xF];
        }
    }
    return encoded;
}

std::string MakeRedirectUrl(const std::string& target) {
    // A leading "//" names another host in URL syntax, so it does not count as a path.
    if (!target.starts_with("/") || target.starts_with("//")) {
        TV_LOG_ERROR("not a path of the site " << TV_NV(target));
        return std::string();
    }
    const UserInfo& user = UserInfo::GetInstance();
    // The values follow the order of the pattern's placeholders and are encoded here because
    // FormatWebAddress inserts them as they are.
    return FormatWebAddress(gClientConst.WebHost, kRedirectUrlStringId,
                            {std::to_string(user.mAccountId), PercentEncode(user.mSessionId), PercentEncode(target)});
}

std::string MakeRedirectUrlById(int32_t stringId) {
    return MakeRedirectUrl(LoadResourceString(stringId));
}

}  // namespace tavlin::Helper
