/*
 * Loads a string resource as a Boost.Format pattern and feeds it arguments; the public functions
 * differ only in what their lambda feeds, while one template handles loading and errors.
 */
#include "library/client/ui/ResourceFormat.h"

#include <boost/format.hpp>

#include "library/common/ClientOptions.h"
#include "library/common/Helper.h"
#include "library/common/Logger.h"

namespace tavlin {

namespace {

template <class Feed>
std::string Format(int32_t id, Feed feed) {
    const std::string pattern = Helper::LoadResourceString(id);
    try {
        // Parsing, feeding and str() can each throw, so all three sit inside the try. Two
        // placeholders given one number fail only at str(); a surplus argument fails while
        // feeding.
        boost::format format(pattern);
        feed(format);
        return format.str();
    } catch (const boost::io::format_error& error) {
        TV_LOG_ERROR("bad format " << TV_NV(id) << TV_NV(error.what()));
        return std::string();
    }
}

}  // namespace

std::string FormatResourceString(int32_t id, std::initializer_list<int32_t> numbers) {
    return Format(id, [&](boost::format& format) {
        for (int32_t number : numbers) format % number;
    });
}

std::string FormatResourceString(int32_t id, const std::string& text) {
    return Format(id, [&](boost::format& format) { format % text; });
}

std::string FormatResourceValues(int32_t id, const std::vector<std::string>& values) {
    return Format(id, [&](boost::format& format) {
        for (const std::string& value : values) format % value;
    });
}

std::string FormatWithWebHost(int32_t id) { return FormatResourceString(id, gClientConst.WebHost); }

}  // namespace tavlin
