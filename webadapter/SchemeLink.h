#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "platform/web/PageHost.h"
#include "webadapter/ClientCommand.h"

namespace tavlin {

// A "tavlin:" link that a web page opens to start the client, read into the fields the launcher control
// hands to a client start:
//   tavlin:[//start]?host=H&port=P&account_id=A&session_id=S&action=N&reserved=R&params=T
// Values are percent-encoded; numbers are plain decimal digits. Keys other than these are ignored; a key
// given twice, a malformed escape or number, any other form, or a link of kMaxLinkLength bytes or more
// is refused. The values are checked again, with the launcher's rules, when the command is built, and
// the host and port must be one of the service's.
struct SchemeLink {
    static constexpr std::string_view kScheme = "tavlin:";
    static constexpr size_t kMaxLinkLength = 4096;
    static constexpr size_t kMaxFields = 32;

    // False (with a short reason) when the link is refused.
    static bool Parse(std::string_view link, ClientActArgs& args, std::string& reason);

    // Whether the link's host (a name, compared without regard to case) and port are one of the
    // service's hosts; one without a port takes any.
    static bool IsServiceHost(const ClientActArgs& args, const std::vector<web::Authority>& serviceHosts);

    // The client's argument vector for the link, the client being `program`; empty (with the reason)
    // when the link or its values are refused.
    static ClientCommand BuildCommand(const std::string& program, std::string_view link,
                                      const std::vector<web::Authority>& serviceHosts, std::string& reason);
};

}  // namespace tavlin
