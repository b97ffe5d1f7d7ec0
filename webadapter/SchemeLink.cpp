#include "webadapter/SchemeLink.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdint>
#include <set>

#include <glib.h>
#include <strings.h>

namespace tavlin {
namespace {

// Percent escapes decoded; false for a malformed one.
bool Unescape(std::string_view text, std::string& out) {
    gchar* decoded = g_uri_unescape_segment(text.data(), text.data() + text.size(), nullptr);
    if (!decoded) return false;
    out = decoded;
    g_free(decoded);
    return true;
}

bool ReadNumber(const std::string& text, int32_t& value) {
    if (text.empty() ||
        !std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isdigit(c); }))
        return false;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return error == std::errc() && end == text.data() + text.size();
}

bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() &&
           std::equal(prefix.begin(), prefix.end(), text.begin(), [](char a, char b) {
               return std::tolower(static_cast<unsigned char>(a)) ==
                      std::tolower(static_cast<unsigned char>(b));
           });
}

}  // namespace

bool SchemeLink::Parse(std::string_view link, ClientActArgs& args, std::string& reason) {
    args = ClientActArgs();
    if (link.size() >= kMaxLinkLength) {
        reason = "the link is too long";
        return false;
    }
    if (!StartsWithNoCase(link, kScheme)) {
        reason = "not a tavlin: link";
        return false;
    }
    std::string_view rest = link.substr(kScheme.size());
    const size_t question = rest.find('?');
    const std::string_view target = rest.substr(0, question);
    if (question == std::string_view::npos ||
        !(target.empty() || target == "//start" || target == "//start/" || target == "//")) {
        reason = "the link has another form";
        return false;
    }
    std::string_view query = rest.substr(question + 1);
    if (const size_t hash = query.find('#'); hash != std::string_view::npos) query = query.substr(0, hash);
    std::set<std::string> seen;
    size_t fields = 0;
    while (!query.empty()) {
        const size_t amp = query.find('&');
        const std::string_view pair = query.substr(0, amp);
        query = amp == std::string_view::npos ? std::string_view() : query.substr(amp + 1);
        if (pair.empty()) continue;
        if (++fields > kMaxFields) {
            reason = "the link has too many fields";
            return false;
        }
        const size_t equals = pair.find('=');
        std::string key;
        std::string value;
        if (equals == std::string_view::npos || !Unescape(pair.substr(0, equals), key) ||
            !Unescape(pair.substr(equals + 1), value)) {
            reason = "a field of the link is malformed";
            return false;
        }
        static const std::set<std::string> kKeys = {"host",   "port",     "account_id", "session_id",
                                                    "action", "reserved", "params"};
        if (!kKeys.count(key)) continue;
        if (!seen.insert(key).second) {
            reason = "the link gives " + key + " twice";
            return false;
        }
        bool valid = true;
        if (key == "host")
            args.host = value;
        else if (key == "session_id")
            args.sessionId = value;
        else if (key == "params")
            args.params = value;
        else if (key == "port")
            valid = ReadNumber(value, args.port);
        else if (key == "account_id")
            valid = ReadNumber(value, args.accountId);
        else if (key == "action")
            valid = ReadNumber(value, args.action);
        else
            valid = ReadNumber(value, args.reserved);
        if (!valid) {
            reason = "the link's " + key + " is not a number";
            return false;
        }
    }
    return true;
}

bool SchemeLink::IsServiceHost(const ClientActArgs& args, const std::vector<web::Authority>& serviceHosts) {
    return std::any_of(serviceHosts.begin(), serviceHosts.end(), [&](const web::Authority& host) {
        return ::strcasecmp(host.host.c_str(), args.host.c_str()) == 0 &&
               (!host.port || *host.port == args.port);
    });
}

ClientCommand SchemeLink::BuildCommand(const std::string& program, std::string_view link,
                                       const std::vector<web::Authority>& serviceHosts, std::string& reason) {
    ClientActArgs args;
    ClientCommand refused;
    refused.error = CommandError::BadText;
    if (!Parse(link, args, reason)) return refused;
    ClientCommand command = BuildClientCommand(program, args);
    if (command.error != CommandError::None) {
        reason = CommandErrorName(command.error);
        return command;
    }
    if (!IsServiceHost(args, serviceHosts)) {
        reason = "the host is not one of the service's";
        refused.error = CommandError::BadHost;
        return refused;
    }
    return command;
}

}  // namespace tavlin
