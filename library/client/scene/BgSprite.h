#pragma once

#include <string>

#include "library/client/scene/Sprite2d.h"

namespace tavlin {

class ItemInfo;
class Scene;

// A scene's background: the background item's configuration names its pictures, the last picture
// to arrive is shown.
class BgSprite : public ResourceSprite2d {
public:
    explicit BgSprite(Sprite* parent);

    void SetBg(const Scene* scene);
    void ClearBg();
    std::string GetStateText() override;

    void OnResourceLoaded(ResourceNode* node) override;

private:
    const ItemInfo* mItem = nullptr;
    std::string mSource;
};

}  // namespace tavlin
