/*
 * Runs the studio tabs where a member tries items on a copy of the desktop figure. Enter registers
 * for events and builds the preview scene; selecting a category then attaches the matching item
 * logic to that shared scene and detaches the others. Reported user actions set one changed flag,
 * which answers the windows' confirmation questions and helps decide whether a category change
 * puts the desktop figure back. The backpack variant reuses all this and adds a second level of
 * selection between two item logics. Detach undoes the registrations, and the destructor runs it
 * again.
 */
#include "library/client/studio/tabs/CastLogic.h"

#include "library/client/desktop/DesktopLogic.h"
#include "library/client/movie/ComposeSceneLogic.h"
#include "library/client/net/ItemInfo.h"
#include "library/client/net/NetworkEvent.h"
#include "library/client/scene/Role.h"
#include "library/client/scene/Scene.h"
#include "library/client/scene/SceneSprite.h"
#include "library/client/studio/itemuse/UseAspectItemLogic.h"
#include "library/client/studio/itemuse/UseCastingItemLogic.h"
#include "library/client/studio/itemuse/UseFaceItemLogic.h"
#include "library/client/studio/logic/CategoryLogic.h"
#include "library/client/studio/logic/IntroLogic.h"
#include "library/client/studio/logic/ThumbnailLogic.h"
#include "library/client/studio/tabs/DesktopFigureCopy.h"
#include "library/common/Assert.h"
#include "library/common/ClientOptions.h"
#include "library/common/Event.h"
#include "library/common/EventDispatcher.h"
#include "library/common/EventType.h"
#include "library/common/Helper.h"
#include "library/common/LEC.h"
#include "library/common/PerformanceMonitor.h"
#include "library/common/UEC.h"

namespace tavlin {

namespace {

// The reply is written through a bool pointer carried by the event, so the sender's variable must
// live until handling ends. With no pointer the question is only logged.
void Answer(Event* event, bool value, const char* name) {
    if (bool* reply = PointerParam<bool>(event->GetUserData())) {
        *reply = value;
    } else {
        TV_LOG_ERROR(name << " is null ");
    }
}

}  // namespace

CastLogic::CastLogic() {
    PerformanceScope scope("CastLogic", __LINE__, "tavlin::CastLogic::CastLogic");
    mCategoryLogic = std::make_unique<CategoryLogic>();
    mSceneLogic = std::make_unique<ComposeSceneLogic>();
    mThumbnailLogic = std::make_unique<ThumbnailLogic>();
    // Stays invalid until a scene is built, and so also when there is no desktop figure to copy.
    mSceneSeqId = gClientConst.INVALID_SEQ_ID;
    mAspectLogic = std::make_unique<UseAspectItemLogic>();
    // The item logics get a plain pointer to the scene logic, which stays owned here. It must
    // exist before them and outlive them.
    mAspectLogic->SetSceneLogic(mSceneLogic.get());
    mCastingLogic = std::make_unique<UseCastingItemLogic>();
    mCastingLogic->SetSceneLogic(mSceneLogic.get());
    mFaceLogic = std::make_unique<UseFaceItemLogic>();
    mFaceLogic->SetSceneLogic(mSceneLogic.get());
    mIntroLogic = std::make_unique<IntroLogic>();
}

CastLogic::~CastLogic() {
    // Comes first because it reaches into the members freed below, and because no event may arrive
    // while they are going.
    CastLogic::Detach();
    // The item logics go before the scene they edit.
    mCategoryLogic.reset();
    mAspectLogic.reset();
    mCastingLogic.reset();
    mFaceLogic.reset();
    mSceneLogic.reset();
    mThumbnailLogic.reset();
    mIntroLogic.reset();
}

void CastLogic::Handle(Event* event) {
    const int32_t code = event->GetCode();
    switch (event->GetType()) {
        case EventType::UserInterface:
            switch (code) {
                // These three questions share one answer: whether there are changes that would be
                // lost.
                TV_CASE(UEC::NeedConfirmChangeCategoryType, Answer(event, mChanged, "ret"));
                TV_CASE(UEC::NeedConfirChangeUsingTab, Answer(event, mChanged, "ret"));
                TV_CASE(UEC::IsUserAction, Answer(event, mChanged, "ret"));
                default:
                    break;
            }
            break;
        case EventType::Logic:
            switch (code) {
                // An event whose user data holds no category type is ignored.
                TV_CASE(LEC::SelectCategoryType, {
                    if (const CategoryType::Enum* kind = event->GetUserData().Get<CategoryType::Enum>()) {
                        OnSelectCategoryType(*kind);
                    }
                });
                TV_CASE(LEC::RevertUserAction, OnRevertChange());
                TV_CASE(LEC::UserAction, Change());
                default:
                    break;
            }
            break;
        default:
            break;
    }
}

void CastLogic::Enter() {
    if (EventDispatcher* dispatcher = Helper::GetEventDispatcher()) {
        dispatcher->Register(EventType::Logic, this);
        dispatcher->Register(EventType::UserInterface, this);
        dispatcher->Register(EventType::Network, this);
    }
    mCategoryLogic->Register();
    // The result is not checked: without a desktop figure the tab still opens, with no figure in
    // its scene. No item logic is attached yet either; that waits for a category selection.
    BuildCastScene();
    mAspectLogic->mBuying = true;
    mCastingLogic->mBuying = true;
    mFaceLogic->mBuying = true;
}

void CastLogic::Activate() {
    mCategoryLogic->RequestCastCategories();
    SelectDefaultCategoryType();
}

void CastLogic::Detach() {
    // One call drops all the channels that Enter registered.
    if (EventDispatcher* dispatcher = Helper::GetEventDispatcher()) dispatcher->UnregisterAll(this);
    if (mCategoryLogic) mCategoryLogic->Unregister();
    if (mAspectLogic) mAspectLogic->Detach();
    if (mCastingLogic) mCastingLogic->Detach();
    if (mFaceLogic) mFaceLogic->Detach();
}

// The flag set here lasts until a revert or a category change clears it.
void CastLogic::Change() {
    TV_LOG_FUNC();
    mChanged = true;
}

void CastLogic::OnRevertChange() {
    TV_LOG_FUNC();
    // Only the flag is cleared; the figure itself is not touched here.
    mChanged = false;
}

void CastLogic::SelectDefaultCategoryType() {
    // The handler answers through this local's address. If it stays 0, no category is preselected.
    int32_t kind = 0;
    Helper::SendEvent(EventType::Logic, LEC::GetNeedSelectCategoryType, &kind);
    if (kind != 0) {
        Helper::SendEvent(EventType::Logic, LEC::DefaultSelectCategoryType,
                          static_cast<CategoryType::Enum>(kind));
    }
}

void CastLogic::AttachOnly(UseItemLogic* logic) {
    // The others are detached before the chosen one is attached, so two logics never react to the
    // same item events. A null argument detaches all three. Choosing the logic already in use
    // calls its Attach again without a Detach.
    for (UseItemLogic* other :
         {static_cast<UseItemLogic*>(mAspectLogic.get()), static_cast<UseItemLogic*>(mCastingLogic.get()),
          static_cast<UseItemLogic*>(mFaceLogic.get())}) {
        if (other != logic) other->Detach();
    }
    if (logic) logic->Attach();
}

void CastLogic::OnSelectCategoryType(CategoryType::Enum kind) {
    switch (kind) {
        case CategoryType::Aspect:
            AttachOnly(mAspectLogic.get());
            break;
        case CategoryType::BodyCard:
            AttachOnly(mCastingLogic.get());
            break;
        case CategoryType::Face:
            AttachOnly(mFaceLogic.get());
            break;
        default:
            // Kinds without an item logic of their own, such as the backpack's Pack, leave all
            // three detached.
            AttachOnly(nullptr);
            break;
    }
    // Choosing Face does not reset the figure here; the face logic gets the changed flag instead.
    // For other kinds the flag alone is not enough, since a move to Face clears it without a
    // reset, so the body cards are compared as well.
    if (kind == CategoryType::Face) {
        mFaceLogic->CheckRoleCanFace(mChanged);
    } else if (mChanged || CheckDifferentToDesktop()) {
        ResetToDesktop();
    }
    Helper::SendEvent(EventType::Logic, LEC::ActiveCast);
    // Cleared last, because both branches above still read the old value.
    mChanged = false;
}

bool CastLogic::BuildCastScene() {
    std::unique_ptr<Role> copy = CopyDesktopRole();
    // Leaving before a new id is taken keeps the previous id and scene as they were.
    if (!copy) return false;
    mSceneSeqId = Helper::NewSeqId();
    mSceneLogic->BuildScene(*copy, mSceneSeqId);
    if (SceneSprite* sprite = mSceneLogic->GetSprite()) sprite->SetName("Cast");
    return true;
}

bool CastLogic::ResetToDesktop() {
    std::unique_ptr<Role> copy = CopyDesktopRole();
    if (!copy) return false;
    mSceneSeqId = Helper::NewSeqId();
    // The existing scene stays and only its figure's items are exchanged, under a fresh sequence
    // id, whereas BuildCastScene builds the scene anew.
    ItemInfos items;
    copy->GetAllItems(items);
    mSceneLogic->ReplaceRole(items, mSceneSeqId);
    return true;
}

bool CastLogic::CheckDifferentToDesktop() {
    Scene* scene = mSceneLogic->GetScene();
    Role* role = scene ? scene->GetFirstRole() : nullptr;
    if (!role) {
        TV_LOG_ERROR("role is null ");
        // True asks the caller for a reset, which can supply what the edited figure lacks. A
        // missing desktop figure gives false further down, as there would be nothing to copy from.
        // If both are missing, this test comes first and the reset then fails by itself.
        return true;
    }
    SceneLogicAdapter* desktop = DesktopLogic::Instance()->GetDefaultSceneLogic();
    Scene* deskScene = desktop ? desktop->GetScene() : nullptr;
    Role* deskRole = deskScene ? deskScene->GetFirstRole() : nullptr;
    if (!deskRole) {
        TV_LOG_ERROR("deskRole is null ");
        return false;
    }
    const ItemInfo* roleBodycard = role->GetBodycardItem();
    if (!roleBodycard) {
        TV_LOG_ERROR("roleBodycard is null ");
        return true;
    }
    const ItemInfo* deskRoleBodycard = deskRole->GetBodycardItem();
    if (!deskRoleBodycard) {
        TV_LOG_ERROR("deskRoleBodycard is null ");
        return false;
    }
    // Only the card's template counts: 301 against 305 differs, while two items of template 301
    // are equal. Differences in other items go unseen here and rely on mChanged.
    return roleBodycard->GetTemplateId() != deskRoleBodycard->GetTemplateId();
}

// ---- the backpack ----

PackLogic::PackLogic() {
    PerformanceScope scope("PackLogic", __LINE__, "tavlin::PackLogic::PackLogic");
    // 0 is neither Aspect (4) nor BodyCard (5), so the first selection is not mistaken for a
    // repeat.
    mCurrPackCategory = 0;
}

void PackLogic::Enter() {
    CastLogic::Enter();
    // Must follow the base call, which turns all three flags on; the face logic's flag stays on.
    mAspectLogic->mBuying = false;
    mCastingLogic->mBuying = false;
}

void PackLogic::Activate() {
    mCategoryLogic->SetPackCategories();
    SelectDefaultCategoryType();
}

void PackLogic::Handle(Event* event) {
    // The base handles the category and change events first; the two codes below are not among its
    // cases.
    CastLogic::Handle(event);
    const int32_t code = event->GetCode();
    if (event->GetType() == EventType::Logic && code == LEC::SelectCategoryItem) {
        TV_LOG_EVENT_BEGIN(LEC::SelectCategoryItem);
        const CategoryType::Enum* selectType = event->GetUserData().Get<CategoryType::Enum>();
        // The selected kind travels in the user data and the category id in the third payload;
        // both must be present.
        const int32_t* categoryId = event->GetPayload3().Get<int32_t>();
        if (selectType && categoryId) OnSelectCategoryItem(*selectType, *categoryId);
        TV_LOG_EVENT_END(LEC::SelectCategoryItem);
    } else if (event->GetType() == EventType::UserInterface && code == UEC::NeedConfirmSelectItem) {
        TV_LOG_EVENT_BEGIN(UEC::NeedConfirmSelectItem);
        Answer(event, mChanged, "ret");
        TV_LOG_EVENT_END(UEC::NeedConfirmSelectItem);
    }
}

void PackLogic::OnSelectCategoryItem(CategoryType::Enum selectType, int32_t categoryId) {
    TV_ASSERT(selectType == CategoryType::Pack);
    TV_ASSERT(categoryId == CategoryType::Aspect || categoryId == CategoryType::BodyCard);
    // Choosing the current half again changes nothing, so unsaved changes and their flag survive.
    if (categoryId == mCurrPackCategory) return;
    if (categoryId == CategoryType::Aspect) {
        mCastingLogic->Detach();
        mAspectLogic->Attach();
    } else if (categoryId == CategoryType::BodyCard) {
        mAspectLogic->Detach();
        mCastingLogic->Attach();
    }
    // Unlike OnSelectCategoryType, this compares no cards and sends ActiveCast only after a
    // change. Going from 4 to 5 with changes detaches the aspect logic, attaches the casting
    // logic, restores the figure, stores 5 and clears the flag.
    if (mChanged) {
        ResetToDesktop();
        Helper::SendEvent(EventType::Logic, LEC::ActiveCast);
    }
    mCurrPackCategory = categoryId;
    mChanged = false;
}

}  // namespace tavlin
