#pragma once

#include <cstdint>
#include <map>
#include <string>

namespace tavlin {

class Sprite;

// Receives a sprite's mouse, animation and loading notices. It keeps the sprites it is attached to
// and detaches from all of them when destroyed; a sprite that goes first takes itself out of the set.
class ISpriteListener {
public:
    ISpriteListener() = default;
    ISpriteListener(const ISpriteListener&) = delete;
    ISpriteListener& operator=(const ISpriteListener&) = delete;
    virtual void OnSpriteNotify(Sprite* sprite, int32_t code, void* argument) = 0;
    virtual ~ISpriteListener();

    bool IsAttachedTo(const Sprite* sprite) const { return mSprites.count(const_cast<Sprite*>(sprite)) != 0; }
    size_t AttachedCount() const { return mSprites.size(); }

private:
    friend class Sprite;
    // Each sprite with its name at the time of attaching.
    std::map<Sprite*, std::string> mSprites;
};

}  // namespace tavlin
