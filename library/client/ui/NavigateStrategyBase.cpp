/*
 * Recognises command links and splits them into a command and its key and value pairs. One
 * expression has to match the whole URL before a second one walks through it for the pairs.
 */
#include "library/client/ui/NavigateStrategyBase.h"

#include <boost/regex.hpp>

#include "library/common/Logger.h"
#include "library/common/RoleLinkRegex.h"

namespace tavlin {

namespace {

std::string Trimmed(const std::string& text) {
    const size_t first = text.find_first_not_of(" \t\r\n\f\v");
    if (first == std::string::npos) return std::string();
    return text.substr(first, text.find_last_not_of(" \t\r\n\f\v") - first + 1);
}

}  // namespace

bool NavigateStrategyBase::ParseUrl(const char* url, std::string& command, std::map<std::string, std::string>& params) {
    command.clear();
    params.clear();
    if (!url) return false;
    const std::string text(url);
    try {
        // The match holds iterators into text, so text has to stay alive and unchanged while link
        // is read.
        boost::smatch link;
        if (!boost::regex_match(text, link, RoleLinkRegex())) return false;
        // Pairs are gathered here first, so an exception during the scan leaves both results
        // empty.
        std::map<std::string, std::string> pairs;
        for (boost::sregex_iterator it(text.begin(), text.end(), RolePairRegex()), end; it != end; ++it) {
            pairs[Trimmed((*it)[1].str())] = Trimmed((*it)[2].str());
        }
        command = link[1].str();
        params = std::move(pairs);
        return true;
    } catch (const std::runtime_error& error) {
        TV_LOG_ERROR("link not parsed: " << error.what());
        return false;
    }
}

}  // namespace tavlin
