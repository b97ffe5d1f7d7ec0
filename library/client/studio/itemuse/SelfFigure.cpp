/*
 * Supplies the figure that the item logics read and rebuild: the installed one if there is one,
 * otherwise the desktop's, looked up anew through DesktopLogic on each call.
 */
#include "library/client/studio/itemuse/SelfFigure.h"

#include "library/client/desktop/DesktopLogic.h"
#include "library/client/scene/Scene.h"

namespace tavlin {
namespace {

class DesktopSelfFigure : public SelfFigure {
public:
    Role* GetRole() override {
        SceneLogicAdapter* logic = DesktopLogic::Instance()->GetDefaultSceneLogic();
        Scene* scene = logic ? logic->GetScene() : nullptr;
        return scene ? scene->GetFirstRole() : nullptr;
    }
    void Replace(const ItemInfos& items) override { DesktopLogic::Instance()->ReplaceSelfRole(items); }
};

DesktopSelfFigure gDesktopFigure;
SelfFigure* gInstalled = nullptr;

}  // namespace

SelfFigure& SelfFigure::Get() { return gInstalled ? *gInstalled : gDesktopFigure; }

// Only the pointer is kept and nothing is freed here, so the caller must keep the figure alive
// until it installs another or null.
void SelfFigure::Install(SelfFigure* figure) { gInstalled = figure; }

}  // namespace tavlin
