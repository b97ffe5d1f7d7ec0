#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "platform/win/Types.h"

namespace tavlin {

// What a page view tells the object that steers its navigation.
class NavigateStrategyBase {
public:
    virtual ~NavigateStrategyBase() = default;
    // True lets the navigation go on (the default); false cancels it.
    virtual bool OnBeforeNavigate(const std::string& /*url*/) { return true; }
    virtual void OnNavigateComplete(const std::string& /*url*/) {}
    virtual void OnShowContextMenu(uint32_t /*menuId*/, win::POINT /*point*/) {}
    virtual void OnDocumentComplete(const std::string& url) = 0;
    virtual void OnNavigateError(const std::string& url) = 0;
    // The same with the engine's flag: set it to show no error page of the engine's own.
    virtual void OnNavigateError(const std::string& url, bool* /*cancel*/) { OnNavigateError(url); }

    // A command link "role://<command>/<key>=<value>&..." (scheme in any case, words of letters,
    // digits and "_", blanks around keys and values allowed): the command and the pairs, trimmed, a
    // later key replacing an earlier one. False, both emptied, for any other URL, also when the
    // match grows too complex.
    static bool ParseUrl(const char* url, std::string& command, std::map<std::string, std::string>& params);
};

}  // namespace tavlin
