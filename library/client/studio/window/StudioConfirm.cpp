/*
 * Both functions take over the caller's reference to the held event and give it up with Release,
 * so the caller must not use the event afterwards; null is accepted.
 */
#include "library/client/studio/window/StudioConfirm.h"

#include "library/common/Event.h"
#include "library/common/Logger.h"

namespace tavlin::StudioConfirm {

void AskSwitchTab(const std::string& caption, Event* held) {
    TV_LOG_ERROR("no confirm box " << TV_NV(caption));
    if (held) held->Release();
}

void AskMessage(Event* held, const std::string& caption, const std::string&) {
    TV_LOG_ERROR("no confirm box " << TV_NV(caption));
    if (held) held->Release();
}

}  // namespace tavlin::StudioConfirm
