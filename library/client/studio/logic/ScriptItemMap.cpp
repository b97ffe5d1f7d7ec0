/*
 * Builds the shared map on the first call to Instance.
 */
#include "library/client/studio/logic/ScriptItemMap.h"

namespace tavlin {

ScriptItemMap& ScriptItemMap::Instance() {
    static ScriptItemMap map;
    return map;
}

}  // namespace tavlin
