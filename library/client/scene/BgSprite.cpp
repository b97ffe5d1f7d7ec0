/*
 * Loads and shows a background picture in two steps. SetBg requests the item's configuration;
 * OnResourceLoaded then runs for that configuration, requesting a model for each key of its image
 * section, and again for a model that arrives. mSource carries the item's string3 from the first
 * request to the later ones.
 */
#include "library/client/scene/BgSprite.h"

#include <vector>

#include "library/client/net/ItemInfo.h"
#include "library/client/resource/ConfigContent.h"
#include "library/client/resource/Model2d.h"
#include "library/client/resource/ResourceManager.h"
#include "library/client/resource/ResourceNode.h"
#include "library/client/resource/SpriteEvent.h"
#include "library/client/scene/Scene.h"
#include "library/common/ClientOptions.h"
#include "library/common/Helper.h"
#include "library/common/IniConfig.h"

namespace tavlin {

BgSprite::BgSprite(Sprite* parent) : ResourceSprite2d(parent) {
    mZorder = 0.999f;
    mRect = {0, 0, gClientConst.PREVIEW_WND_WIDTH, gClientConst.PREVIEW_WND_HEIGTH};
}

void BgSprite::SetBg(const Scene* scene) {
    const ItemInfo* item = scene ? scene->GetBg() : nullptr;
    // Without a scene or a background the sprite keeps its present item and model; ClearBg is what
    // removes them.
    if (!item) return;
    // The pointer is kept, not a copy, so the item has to outlive its use in GetStateText.
    mItem = item;
    mSource = item->string3;
    if (ResourceManager* manager = Helper::GetResourceManager()) {
        manager->LoadConfig(item->GetResName(), item->GetChecksum(), item->string3, this);
    }
}

void BgSprite::ClearBg() {
    mItem = nullptr;
    ReleaseModel();
}

std::string BgSprite::GetStateText() { return mItem ? mItem->GetResName() : std::string(); }

void BgSprite::OnResourceLoaded(ResourceNode* node) {
    ResourceManager* manager = Helper::GetResourceManager();
    if (const ConfigContent* config = node->GetConfigContent()) {
        std::vector<std::string> pictures;
        if (const IniConfig* store = config->GetStore()) store->GetKeys("image", pictures);
        for (const std::string& picture : pictures) {
            const std::string checksum = config->GetStore()->GetString("image", picture.c_str(), "");
            if (manager) manager->LoadModel2d(picture, checksum, mSource, this);
        }
    } else {
        mModel = node->GetModel2d();
        NotifyListener(SpriteEvent::Loaded, nullptr);
    }
    // The node goes back in both cases, and only after its configuration or model has been read.
    if (manager) manager->Recycle(node);
}

}  // namespace tavlin
