#pragma once

#include <map>
#include <string>

#include "platform/win/Types.h"

namespace tavlin {

// Every cursor the client asks for by id, loaded once and kept for the life of the process: from a
// cursor file, the program's cursors, the system's cursors, or else the program's cursor 198.
// UI thread only.
class CursorCache {
public:
    static CursorCache& Instance();

    win::HCURSOR GetCursor(uint32_t id);
    // The id's file (PNG or BMP) under the program folder; 0 when it has none or it does not load.
    win::HCURSOR LoadCursorFile(uint32_t id);
    // How many lookups loaded a cursor rather than answering from the cache (tests).
    int LoadCount() const { return mLoads; }

private:
    std::map<uint32_t, win::HCURSOR> mCursors;
    std::map<uint32_t, std::string> mCursorFiles;  // nothing fills it
    int mLoads = 0;
};

}  // namespace tavlin
