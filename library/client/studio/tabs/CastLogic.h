#pragma once

#include <cstdint>
#include <memory>

#include "library/client/scene/WndSceneLogic.h"
#include "library/common/IEventHandler.h"
#include "library/common/SeqIdCounter.h"
#include "library/common/UsingType.h"

namespace tavlin {

class CategoryLogic;
class ComposeSceneLogic;
class IntroLogic;
class ThumbnailLogic;
class UseAspectItemLogic;
class UseCastingItemLogic;
class UseFaceItemLogic;
class UseItemLogic;

// The logic of the studio's shop dress-up tab: a copy of the member's desktop figure in the preview,
// the tab's categories, and the three item-use logics of which only the one of the selected
// material kind is attached. Tracks whether the member changed the figure since it was built,
// saved or restored, answers the windows' questions before a tab or kind change, and puts the
// desktop figure back when the member moves to another material kind. Without a desktop figure
// nothing is built or reset (logged). Main thread only.
class CastLogic : public IEventHandler, public SeqIdCounter, public TabLogicBase {
public:
    CastLogic();
    // Detach's work, then the members go.
    ~CastLogic() override;
    CastLogic(const CastLogic&) = delete;
    CastLogic& operator=(const CastLogic&) = delete;

    void Handle(Event* event) override;
    // Channels 2, 5 and 1, the category logic, the figure, the shop flags.
    void Enter() override;
    // The shop's categories, then the kind the main window asks to preselect.
    void Activate() override;
    // This object, the category logic and the three item logics leave the dispatcher.
    void Detach() override;

    void Change();
    void OnRevertChange();
    // True when the edited figure's transform card differs from the desktop figure's; a missing
    // edited figure or card counts as different, a missing desktop figure or card as not.
    bool CheckDifferentToDesktop();
    void OnSelectCategoryType(CategoryType::Enum kind);
    // The preview scene from the desktop figure without its animations, named "Cast"; false
    // (logged, nothing built) without the desktop figure.
    bool BuildCastScene();
    // The edited figure gets the desktop figure's items; false (logged) without the desktop figure.
    bool ResetToDesktop();
    void SelectDefaultCategoryType();

    bool IsChanged() const { return mChanged; }
    int32_t GetSceneSeqId() const { return mSceneSeqId; }
    ComposeSceneLogic* GetSceneLogic() const { return mSceneLogic.get(); }
    CategoryLogic* GetCategoryLogic() const { return mCategoryLogic.get(); }
    UseAspectItemLogic* GetAspectLogic() const { return mAspectLogic.get(); }
    UseCastingItemLogic* GetCastingLogic() const { return mCastingLogic.get(); }
    UseFaceItemLogic* GetFaceLogic() const { return mFaceLogic.get(); }

protected:
    void AttachOnly(UseItemLogic* logic);

    std::unique_ptr<CategoryLogic> mCategoryLogic;
    std::unique_ptr<ComposeSceneLogic> mSceneLogic;
    std::unique_ptr<ThumbnailLogic> mThumbnailLogic;
    int32_t mSceneSeqId = 0;
    std::unique_ptr<UseAspectItemLogic> mAspectLogic;
    std::unique_ptr<UseCastingItemLogic> mCastingLogic;
    std::unique_ptr<UseFaceItemLogic> mFaceLogic;
    std::unique_ptr<IntroLogic> mIntroLogic;
    bool mChanged = false;
};

// The backpack tab: the cast logic with the backpack's categories and the shop flags off (the face
// logic keeps its own), switching the attached item logic by the backpack's two halves, dress-up
// items (category 4) and transform cards (5).
class PackLogic : public CastLogic {
public:
    PackLogic();

    void Handle(Event* event) override;
    void Enter() override;
    void Activate() override;

    void OnSelectCategoryItem(CategoryType::Enum selectType, int32_t categoryId);
    int32_t GetCurrPackCategory() const { return mCurrPackCategory; }

private:
    int32_t mCurrPackCategory = 0;
};

}  // namespace tavlin
