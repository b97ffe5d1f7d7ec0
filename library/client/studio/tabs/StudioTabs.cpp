/*
 * Binds the four studio tab kinds to makers of their logic objects in the tab factory and unbinds
 * them again; a maker builds a new object per call and hands over its ownership.
 */
#include "library/client/studio/tabs/StudioTabs.h"

#include <memory>

#include "library/client/studio/logic/TabLogicFactory.h"
#include "library/client/studio/tabs/CastLogic.h"
#include "library/client/studio/tabs/MovieLogic.h"
#include "library/common/UsingType.h"

namespace tavlin {

void InstallStudioTabLogics() {
    TabLogicFactory::Register(UsingType::Movie, [] { return std::make_unique<MovieLogic>(); });
    TabLogicFactory::Register(UsingType::Cast, [] { return std::make_unique<CastLogic>(); });
    TabLogicFactory::Register(UsingType::Pack, [] { return std::make_unique<PackLogic>(); });
    TabLogicFactory::Register(UsingType::Expression, [] { return std::make_unique<ExpressionLogic>(); });
}

void RemoveStudioTabLogics() {
    // An empty maker replaces the real one; the list must name the kinds registered above.
    for (int32_t kind : {UsingType::Movie, UsingType::Cast, UsingType::Pack, UsingType::Expression}) {
        TabLogicFactory::Register(kind, {});
    }
}

}  // namespace tavlin
