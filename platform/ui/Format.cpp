/*
 * Feeds the arguments one by one to boost::format and turns its format errors into a log line and
 * nullopt.
 */
#include "platform/ui/Format.h"

#include <boost/format.hpp>

#include "platform/ui/Log.h"

namespace ui {

std::optional<std::string> FormatString(std::string_view format, std::initializer_list<FormatArg> args) {
    try {
        boost::format formatter{std::string(format)};
        // One argument too many throws here; one too few throws in str() below.
        for (const FormatArg& arg : args) std::visit([&](const auto& value) { formatter % value; }, arg.Value());
        return formatter.str();
    } catch (const boost::io::format_error& error) {
        Log(LogLevel::Error, "format \"" + std::string(format) + "\" with " + std::to_string(args.size()) +
                                 " arguments: " + error.what());
        return std::nullopt;
    }
}

}  // namespace ui
