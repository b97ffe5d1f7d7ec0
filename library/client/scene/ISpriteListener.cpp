/*
 * Empties a dying listener's sprite map by starting again from begin() each pass, because
 * DetachListener erases the entry just used.
 */
#include "library/client/scene/ISpriteListener.h"

#include "library/client/scene/Sprite.h"
#include "library/common/Logger.h"

namespace tavlin {

ISpriteListener::~ISpriteListener() {
    while (!mSprites.empty()) {
        auto first = mSprites.begin();
        TV_LOG_DEBUG("detaching from " << first->second);
        first->first->DetachListener(this);  // erases the entry
    }
}

}  // namespace tavlin
