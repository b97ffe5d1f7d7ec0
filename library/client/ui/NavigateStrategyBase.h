#pragma once

#include <cstdint>
#include <string>

#include "platform/win/Types.h"

namespace tavlin {

// What a page view tells the object that steers its navigation.
class NavigateStrategyBase {
public:
    virtual ~NavigateStrategyBase() = default;
    // True lets the navigation go on; false cancels it.
    virtual bool OnBeforeNavigate(const std::string& url) = 0;
    virtual void OnNavigateComplete(const std::string& url) = 0;
    virtual void OnShowContextMenu(uint32_t menuId, win::POINT point) = 0;
    virtual void OnDocumentComplete(const std::string& url) = 0;
    virtual void OnNavigateError(const std::string& url) = 0;
};

}  // namespace tavlin
