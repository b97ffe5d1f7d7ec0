/*
 * Maps tab kinds to creator functions and builds a tab's logic on request, falling back to
 * NULLTabLogicBase so that Create does not return null.
 */
#include "library/client/studio/logic/TabLogicFactory.h"

#include <map>

#include "library/common/Assert.h"

namespace tavlin {

namespace {

// Built on first use, so registration works even during static initialisation of other files.
std::map<int32_t, TabLogicFactory::Creator>& Creators() {
    static std::map<int32_t, TabLogicFactory::Creator> creators;
    return creators;
}

}  // namespace

void TabLogicFactory::Register(int32_t usingType, Creator creator) {
    if (creator) {
        Creators()[usingType] = std::move(creator);
    } else {
        Creators().erase(usingType);
    }
}

void TabLogicFactory::Clear() {
    Creators().clear();
}

std::unique_ptr<TabLogicBase> TabLogicFactory::Create(int32_t usingType) {
    if (usingType < UsingType::Movie || usingType > UsingType::Pet) {
        TV_ASSERT(0 && "error select tab");
        return std::make_unique<NULLTabLogicBase>();
    }
    const auto found = Creators().find(usingType);
    if (found != Creators().end()) {
        // A creator that yields null falls through to the placeholder logic.
        if (std::unique_ptr<TabLogicBase> logic = found->second()) return logic;
    }
    return std::make_unique<NULLTabLogicBase>();
}

}  // namespace tavlin
