#pragma once

#include "library/common/IEventHandler.h"

namespace tavlin {

// An event-handler base for windows; no window of the client derives from it yet.
class WndListener : public IEventHandler {
public:
    WndListener() = default;
    ~WndListener() override = default;
};

}  // namespace tavlin
