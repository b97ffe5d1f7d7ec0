/*
 * Swaps a figure for its loading picture: each Render sets the picture's active flag and draws the
 * figure only once nothing blocks it.
 */
#include "library/client/scene/ModelProxy.h"

#include "library/client/scene/PicAnimSprite.h"
#include "library/client/scene/RoleSprite.h"

namespace tavlin {

namespace {
// Items whose name holds this do not hold the figure back.
constexpr const char* kBackgroundLoad = "A_";
}  // namespace

ModelProxy::ModelProxy(RoleSprite* sprite, FigureResources& resources, LoadingSprite* loading)
    : RoleSpriteModel(sprite, resources), mLoading(loading ? loading : new LoadingSprite(sprite)) {
    // A picture taken over from a former model is still attached, so only a new one is attached
    // here.
    if (!loading) mLoading->Attach();
}

ModelProxy::~ModelProxy() {
    if (!mLoading) return;
    mLoading->Detach();
    delete mLoading;
}

void ModelProxy::Render() {
    const bool loading = IsLoading();
    if (mLoading) mLoading->SetActive(loading);
    if (!loading) RoleSpriteModel::Render();
}

bool ModelProxy::IsLoading() const { return IsLoadingWithout(kBackgroundLoad); }

}  // namespace tavlin
