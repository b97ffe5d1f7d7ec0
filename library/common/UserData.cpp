/*
 * Reports a payload read as the wrong type, in test builds only; elsewhere the function body is
 * empty, hence the unused mark on the parameter.
 */
#include "library/common/UserData.h"

#include <boost/core/demangle.hpp>

#include "library/common/Event.h"
#include "library/common/EventNames.h"
#include "library/common/Logger.h"

namespace tavlin {

void UserData::ReportTypeMismatch([[maybe_unused]] const std::type_info& wanted) const {
#ifdef TAVLIN_TEST_BUILD
    // A payload outside an event's slot has no owner to name.
    std::string event = mOwner ? EventName(mOwner->GetType(), mOwner->GetCode()) : std::string("no event");
    TV_LOG_ERROR("payload type mismatch in " << event << ": read as " << boost::core::demangle(wanted.name())
                                             << ", holds " << boost::core::demangle(mValue.type().name())
                                             << ' ');
#endif
}

}  // namespace tavlin
