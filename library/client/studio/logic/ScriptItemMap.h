#pragma once

#include <cstdint>
#include <map>

#include "library/client/net/PresenceResponses.h"

namespace tavlin {

// The process's store of the movie-script records last listed by the server, by media id, held by
// value; read by the script lists' cache. Main thread only.
class ScriptItemMap : public std::map<int32_t, ScriptItemInfo> {
public:
    // The one store of the process, empty at start.
    static ScriptItemMap& Instance();
};

}  // namespace tavlin
