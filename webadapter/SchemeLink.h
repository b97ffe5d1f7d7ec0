#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "webadapter/ClientCommand.h"

namespace tavlin {

// A "tavlin:" link that a web page opens to start the client, read into the fields the launcher control
// hands to a client start:
//   tavlin:[//start]?host=H&port=P&account_id=A&session_id=S&action=N&reserved=R&params=T
// Values are percent-encoded; numbers are plain decimal digits. Keys other than these are ignored; a key
// given twice, a malformed escape or number, any other form, or a link of kMaxLinkLength bytes or more
// is refused. The values are checked again, with the launcher's rules, when the command is built.
struct SchemeLink {
    static constexpr std::string_view kScheme = "tavlin:";
    static constexpr size_t kMaxLinkLength = 4096;
    static constexpr size_t kMaxFields = 32;

    // False (with a short reason) when the link is refused.
    static bool Parse(std::string_view link, ClientActArgs& args, std::string& reason);

    // The client's argument vector for the link, the client being `program`; empty (with the reason)
    // when the link or its values are refused.
    static ClientCommand BuildCommand(const std::string& program, std::string_view link, std::string& reason);
};

}  // namespace tavlin
