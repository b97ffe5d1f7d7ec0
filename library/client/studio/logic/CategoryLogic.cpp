/*
 * Drives the material browser: which kind, category, page and filter are chosen, and which
 * category rows are known for each kind. Events from the UserInterface, Network and Logic channels
 * enter through Handle, which finds the handler in the kRoutes table. Choosing a kind queues a
 * tree selection; a tree item chosen in the interface leads to SelectMaterialItems, which gets the
 * list. Category rows take a longer way: a network reply is sent on as a Logic event, which this
 * class also receives and stores. The current ids, mForceSelect and mLastSelect tie these paths
 * together, so Reset runs before registration.
 */
#include "library/client/studio/logic/CategoryLogic.h"

#include "library/client/net/NetworkEvent.h"
#include "library/client/net/PresenceRequests.h"
#include "library/client/studio/logic/CategoryKinds.h"
#include "library/client/studio/logic/TreeItemInfo.h"
#include "library/common/Assert.h"
#include "library/common/Event.h"
#include "library/common/EventDispatcher.h"
#include "library/common/Helper.h"
#include "library/common/LEC.h"
#include "library/common/LoginStatus.h"
#include "library/common/NEC.h"
#include "library/common/PerformanceMonitor.h"
#include "library/common/UEC.h"

namespace tavlin {

namespace {

constexpr int32_t kPackAspectCaptionId = 226;    // "换装"
constexpr int32_t kPackBodyCardCaptionId = 227;  // "变身"

// Only aspects keep the parent in the key: id 3 under parents 1 and 2 gives (3, 1) and (3, 2),
// while in another kind both give (3, 0). Storing and finding must both go through here, or rows
// are missed.
std::pair<int32_t, int32_t> CategoryKey(int32_t kind, int32_t id, int32_t parentId) {
    return kind == CategoryType::Aspect ? std::make_pair(id, parentId) : std::make_pair(id, 0);
}

}  // namespace

struct CategoryLogic::Route {
    int32_t channel;
    int32_t code;
    const char* name;
    Handler handler;
};

// An event without a row here is ignored. The category update rows of the Logic channel take in
// events that this class sends itself.
const CategoryLogic::Route CategoryLogic::kRoutes[] = {
    {EventType::UserInterface, UEC::SelectCategoryType, "UEC::SelectCategoryType", &CategoryLogic::OnUISelectCategoryType},
    {EventType::UserInterface, UEC::SelectCategoryItem, "UEC::SelectCategoryItem", &CategoryLogic::OnSelectCategoryItem},
    {EventType::UserInterface, UEC::SelectPage, "UEC::SelectPage", &CategoryLogic::OnSelectPage},
    {EventType::UserInterface, UEC::SelectFilter, "UEC::SelectFilter", &CategoryLogic::OnUISelectFilter},
    {EventType::UserInterface, UEC::GetCurrCategoryProproies, "UEC::GetCurrCategoryProproies",
     &CategoryLogic::OnUIGetCurrCategoryProproies},
    {EventType::UserInterface, UEC::GetCurrCategoryName, "UEC::GetCurrCategoryName",
     &CategoryLogic::OnUIGetCurrCategoryName},
    {EventType::UserInterface, UEC::GetCurrCategoryFilter, "UEC::GetCurrCategoryFilter",
     &CategoryLogic::OnUIGetCurrCategoryFilter},
    {EventType::UserInterface, UEC::GetAnimationCategoryName, "UEC::GetAnimationCategoryName",
     &CategoryLogic::OnUIGetAnimationCategoryName},
    {EventType::UserInterface, UEC::NeedChangeCategoryType, "UEC::NeedChangeCategoryType",
     &CategoryLogic::OnUINeedChangeCategoryType},
    {EventType::UserInterface, UEC::GetScriptCategories, "UEC::GetScriptCategories",
     &CategoryLogic::OnUIGetScriptCategories},
    {EventType::Network, NEC::ScriptCategories, "NEC::ScriptCategories",
     &CategoryLogic::OnNetCategories<LEC::UpdateScriptCategories>},
    {EventType::Network, NEC::AnimationCategories, "NEC::AnimationCategories",
     &CategoryLogic::OnNetCategories<LEC::UpdateAnimationCategories>},
    {EventType::Network, NEC::ExpressionCategories, "NEC::ExpressionCategories",
     &CategoryLogic::OnNetCategories<LEC::UpdateExpressionCategories>},
    {EventType::Network, NEC::AspectCategories, "NEC::AspectCategories",
     &CategoryLogic::OnNetCategories<LEC::UpdateAspectCategories>},
    {EventType::Network, NEC::BackgroundCategories, "NEC::BackgroundCategories",
     &CategoryLogic::OnNetCategories<LEC::UpdateBackgroundCategories>},
    {EventType::Network, NEC::BodycardCategories, "NEC::BodycardCategories",
     &CategoryLogic::OnNetCategories<LEC::UpdateBodyCardCategories>},
    {EventType::Network, NEC::ScriptList, "NEC::ScriptList", &CategoryLogic::OnNetScriptList},
    {EventType::Network, NEC::AnimationList, "NEC::AnimationList", &CategoryLogic::OnNetAnimationList},
    {EventType::Network, NEC::ExpressionList, "NEC::ExpressionList", &CategoryLogic::OnNetExpressionList},
    {EventType::Network, NEC::AspectList, "NEC::AspectList", &CategoryLogic::OnNetAspectList},
    {EventType::Network, NEC::BackgroundList, "NEC::BackgroundList", &CategoryLogic::OnNetBackgroundList},
    {EventType::Network, NEC::BodycardList, "NEC::BodycardList", &CategoryLogic::OnNetBodycardList},
    {EventType::Network, NEC::FaceList, "NEC::FaceList", &CategoryLogic::OnNetFaceList},
    {EventType::Network, NEC::PackAspectList, "NEC::PackAspectList", &CategoryLogic::OnNetPackAspectList},
    {EventType::Network, NEC::PackBodyCardList, "NEC::PackBodyCardList", &CategoryLogic::OnNetPackBodyCardList},
    {EventType::Logic, LEC::ClearCategoryCache, "LEC::ClearCategoryCache", &CategoryLogic::OnClearCategoryCache},
    {EventType::Logic, LEC::GetCurrCategoryData, "LEC::GetCurrCategoryData", &CategoryLogic::OnGetCurrCategoryData},
    {EventType::Logic, LEC::UpdateScriptCategories, "LEC::UpdateScriptCategories",
     &CategoryLogic::OnUpdateCategories<CategoryType::Script>},
    {EventType::Logic, LEC::UpdateAnimationCategories, "LEC::UpdateAnimationCategories",
     &CategoryLogic::OnUpdateCategories<CategoryType::Animation>},
    {EventType::Logic, LEC::UpdateExpressionCategories, "LEC::UpdateExpressionCategories",
     &CategoryLogic::OnUpdateCategories<CategoryType::Expression>},
    {EventType::Logic, LEC::UpdateAspectCategories, "LEC::UpdateAspectCategories",
     &CategoryLogic::OnUpdateCategories<CategoryType::Aspect>},
    {EventType::Logic, LEC::UpdateBodyCardCategories, "LEC::UpdateBodyCardCategories",
     &CategoryLogic::OnUpdateCategories<CategoryType::BodyCard>},
    {EventType::Logic, LEC::UpdateBackgroundCategories, "LEC::UpdateBackgroundCategories",
     &CategoryLogic::OnUpdateCategories<CategoryType::Background>},
    {EventType::Logic, LEC::UpdatePackCategories, "LEC::UpdatePackCategories",
     &CategoryLogic::OnUpdateCategories<CategoryType::Pack>},
    {EventType::Logic, LEC::UpdataFaceCategories, "LEC::UpdataFaceCategories",
     &CategoryLogic::OnUpdateCategories<CategoryType::Face>},
    {EventType::Logic, LEC::LoginStatusChange, "LEC::LoginStatusChange", &CategoryLogic::OnLoginStatusChange},
};

CategoryLogic::CategoryLogic() = default;

void CategoryLogic::Register() {
    // State is set up first, so that no event meets an old selection. Without a dispatcher,
    // nothing but the reset happens.
    Reset();
    if (EventDispatcher* dispatcher = Helper::GetEventDispatcher()) {
        dispatcher->Register(EventType::UserInterface, this);
        dispatcher->Register(EventType::Network, this);
        dispatcher->Register(EventType::Logic, this);
    }
}

void CategoryLogic::Unregister() {
    if (EventDispatcher* dispatcher = Helper::GetEventDispatcher()) dispatcher->UnregisterAll(this);
}

void CategoryLogic::Reset() {
    mCurrSelectType = CategoryType::Enum{0};
    // At -1, both ids differ from those of a first tree item with real ids, 0 included, so
    // OnSelectCategoryItem takes it.
    mCurrCategoryId = -1;
    mCurrSubCategoryId = -1;
    mCurrPage = 0;
    mPageCount = 0;
    mForceSelect = false;
    mBodyType = 0;
    mCurrFilter = 1;
    ClearListCaches();
    mCategoryDatas.clear();
    mLastSelect.clear();
    ClearSeqIds();
}

// Drops just the page lists: the records stay in the global stores, so pointers handed out before
// are not affected. The face cache is emptied on its own by OnClearCategoryCache.
void CategoryLogic::ClearListCaches() {
    mAnimationCache.Clear();
    mExpressionCache.Clear();
    mBackgroundCache.Clear();
    mScriptCache.Clear();
    mAspectCache.Clear();
    mBodyCardCache.Clear();
}

void CategoryLogic::Handle(Event* event) {
    // The first row that matches channel and code wins and ends the search. SendEvent can bring a
    // Logic event back here while a handler is still running, so handlers must leave the members
    // consistent before they send.
    for (const Route& route : kRoutes) {
        if (route.channel == event->GetType() && route.code == event->GetCode()) {
            TV_LOG_DEBUG(route.name << "Begin");
            (this->*route.handler)(event);
            TV_LOG_DEBUG(route.name << "End");
            return;
        }
    }
}

// ---- tab set-up ----

void CategoryLogic::SendAllOnly(int32_t updateCode) {
    // The list is a local; receivers have to copy the row during the call, as AddCategoryData
    // does.
    std::vector<CategoryData> categories{MakeAllCategory()};
    Helper::SendEvent(EventType::Logic, updateCode, &categories);
}

void CategoryLogic::RequestCategories(int32_t requestCode) {
    CategoriesReq request{NewSeqId()};
    Helper::SendEvent(EventType::Logic, requestCode, &request);
}

void CategoryLogic::RequestMovieCategories() {
    // The "all" rows go out before the requests, so each kind has a row to select while the
    // answers are pending. Later rows are added beside them: UpdateNetCategories strips id 0 and
    // AddCategoryData removes nothing.
    SendAllOnly(LEC::UpdateScriptCategories);
    SendAllOnly(LEC::UpdateAnimationCategories);
    SendAllOnly(LEC::UpdateBackgroundCategories);
    RequestCategories(LEC::GetAnimationCategories);
    RequestCategories(LEC::GetBackgroundCategories);
    RequestCategories(LEC::GetScriptCategories);
}

void CategoryLogic::RequestCastCategories() {
    SendAllOnly(LEC::UpdateAspectCategories);
    SendAllOnly(LEC::UpdateBodyCardCategories);
    // Faces get the "all" row but no request, as their lists are not divided by category.
    SendAllOnly(LEC::UpdataFaceCategories);
    RequestCategories(LEC::GetAspectCategories);
    RequestCategories(LEC::GetBodycardCategories);
}

// Both rows are made on the client, without a request. Each half is sent as its own list of one
// row, and the ids are those RequestPackList tells apart.
void CategoryLogic::SetPackCategories() {
    for (const auto& [id, captionId] : {std::pair{kPackAspect, kPackAspectCaptionId},
                                        std::pair{kPackBodyCard, kPackBodyCardCaptionId}}) {
        std::vector<CategoryData> categories{CategoryData{id, 0, 0, Helper::LoadResourceString(captionId)}};
        Helper::SendEvent(EventType::Logic, LEC::UpdatePackCategories, &categories);
    }
}

void CategoryLogic::RequestExpressionCategories() {
    SendAllOnly(LEC::UpdateExpressionCategories);
    RequestCategories(LEC::GetExpressionCategories);
}

// ---- categories ----

void CategoryLogic::UpdateNetCategories(int32_t updateCode, Event* event) {
    // An answer with a refused sequence number or a failed result is dropped without a log line
    // here, and the rows known so far stay.
    const int32_t* seqId = PointerParam<int32_t>(event->GetPayload2());
    if (!seqId || !CheckSeqId(*seqId)) return;
    const int32_t* result = PointerParam<int32_t>(event->GetPayload3());
    if (!result || *result != 0) return;
    CategoriesRsp* rsp = PointerParam<CategoriesRsp>(event->GetUserData());
    if (!rsp) {
        TV_LOG_ERROR("rsp is null ");
        return;
    }
    // Id 0 is the client's own "all" row.
    std::erase_if(rsp->categories, [](const CategoryData& data) { return data.id == 0; });
    for (size_t i = 0; i < rsp->categories.size(); ++i) {
        const CategoryData& cd = rsp->categories[i];
        TV_LOG_DEBUG("CategoryData " << i << ' ' << TV_NV(cd.id) << TV_NV(cd.parentId) << TV_NV(cd.name));
    }
    // Passes the remaining rows on under a Logic code, which brings them back to this class
    // through the OnUpdateCategories routes.
    Helper::SendEvent(EventType::Logic, updateCode, &rsp->categories);
}

void CategoryLogic::OnUpdateCategroies(Event* event, int32_t kind) {
    std::vector<CategoryData>* categoryDatas = PointerParam<std::vector<CategoryData>>(event->GetUserData());
    if (!categoryDatas) {
        TV_LOG_ERROR("categoryDatas is null ");
        return;
    }
    // Rows are merged: one with a known key overwrites the old one, and rows absent from the new
    // list stay until Reset.
    for (const CategoryData& data : *categoryDatas) AddCategoryData(data, kind);
}

void CategoryLogic::AddCategoryData(const CategoryData& data, int32_t kind) {
    mCategoryDatas[kind][CategoryKey(kind, data.id, data.parentId)] = data;
}

// Null when the kind has no rows yet or the key is unknown. The pointer leads into mCategoryDatas,
// so it must not be kept across Reset.
const CategoryData* CategoryLogic::FindCategoryData(int32_t kind, int32_t id, int32_t parentId) const {
    const auto byKind = mCategoryDatas.find(kind);
    if (byKind == mCategoryDatas.end()) return nullptr;
    const auto found = byKind->second.find(CategoryKey(kind, id, parentId));
    return found != byKind->second.end() ? &found->second : nullptr;
}

void CategoryLogic::SelectCategoryType(CategoryType::Enum kind) {
    // Set before the event below, so a listener that asks back gets the new kind.
    mCurrSelectType = kind;
    // Two kinds can share the same ids, such as those of the "all" row; the flag makes
    // OnSelectCategoryItem accept the next item even if its ids equal the current ones.
    mForceSelect = true;
    Helper::SendEvent(EventType::Logic, LEC::SelectCategoryType, kind);
    int32_t treeItem = 0;
    const auto last = mLastSelect.find(kind);
    if (kind != CategoryType::Face && last != mLastSelect.end()) {
        // The tree item is the deepest id chosen last: (5, 12) gives 12, (5, 0) gives 5.
        treeItem = last->second.second != 0 ? last->second.second : last->second.first;
    } else {
        mDefaultTreeItem = 0;
        if (kind == CategoryType::Face) return;
        // A kind with no remembered selection starts on the "all" row, id 0; the backpack is given
        // no such row and starts on its aspect half.
        if (kind == CategoryType::Pack) mDefaultTreeItem = kPackAspect;
        treeItem = mDefaultTreeItem;
    }
    Event* select = Event::Acquire();
    select->SetType(EventType::Logic);
    select->SetCode(LEC::SelectCategoryTreeItem);
    select->SetUserData(kind);
    select->SetPayload3(treeItem);
    Helper::QueueEvent(select);
}

void CategoryLogic::OnUISelectCategoryType(Event* event) {
    int32_t kind = 0;
    if (!event->GetUserData().Get(kind)) return;
    // Choosing the current kind again does nothing, so its selection and page are kept.
    if (kind != mCurrSelectType) SelectCategoryType(static_cast<CategoryType::Enum>(kind));
}

void CategoryLogic::OnSelectCategoryItem(Event* event) {
    const TreeItemInfo* treeItemInfo = PointerParam<TreeItemInfo>(event->GetUserData());
    if (!treeItemInfo) {
        TV_LOG_ERROR("treeItemInfo is null ");
        return;
    }
    if (mForceSelect || treeItemInfo->categoryId != mCurrCategoryId ||
        treeItemInfo->subCategoryId != mCurrSubCategoryId) {
        // Lowered before the selection, so that a list shown during it can raise the flag again.
        mForceSelect = false;
        // Page -1 reopens a cached category on the page it showed last.
        SelectMaterialItems(treeItemInfo->categoryId, treeItemInfo->subCategoryId, -1);
    } else {
        TV_LOG_DEBUG("same select");
    }
}

// ---- queries ----

void CategoryLogic::OnUINeedChangeCategoryType(Event* event) {
    bool* ret = PointerParam<bool>(event->GetPayload3());
    if (!ret) {
        TV_LOG_ERROR("ret is null ");
        return;
    }
    int32_t kind = 0;
    event->GetUserData().Get(kind);
    // Writes true or nothing at all, so the caller must start with false.
    if (kind != mCurrSelectType) *ret = true;
}

void CategoryLogic::OnUIGetCurrCategoryProproies(Event* event) {
    // Each output is optional: a missing pointer is skipped and the others are still filled.
    if (int32_t* kind = PointerParam<int32_t>(event->GetUserData())) *kind = mCurrSelectType;
    if (int32_t* category = PointerParam<int32_t>(event->GetPayload3())) *category = mCurrCategoryId;
    if (int32_t* subCategory = PointerParam<int32_t>(event->GetPayload2())) *subCategory = mCurrSubCategoryId;
}

void CategoryLogic::OnUIGetCurrCategoryFilter(Event* event) {
    int32_t* filter = PointerParam<int32_t>(event->GetUserData());
    if (!filter) {
        TV_LOG_ERROR("filter is null ");
        return;
    }
    *filter = mCurrFilter;
}

void CategoryLogic::OnUIGetCurrCategoryName(Event* event) {
    std::string* retString = PointerParam<std::string>(event->GetUserData());
    if (!retString) {
        TV_LOG_ERROR("retString is null ");
        return;
    }
    // While the kind has no rows, the caller's string is left untouched.
    if (mCategoryDatas.count(mCurrSelectType) == 0) return;
    *retString = GetCategoryCaption(mCurrSelectType) + " | ";
    // Main rows are looked up with parent 0 and sub rows with the main id as parent. With rows A
    // and B the result reads caption | A >>> B; a missing row leaves its part out where the
    // assertion lets execution go on.
    const CategoryData* mainData = FindCategoryData(mCurrSelectType, mCurrCategoryId, 0);
    TV_ASSERT(mainData);
    if (mainData) *retString += mainData->name;
    if (mCurrSubCategoryId != 0) {
        const CategoryData* subData = FindCategoryData(mCurrSelectType, mCurrSubCategoryId, mCurrCategoryId);
        TV_ASSERT(subData);
        if (subData) *retString += " >>> " + subData->name;
    }
}

void CategoryLogic::OnUIGetAnimationCategoryName(Event* event) {
    const int32_t* id = PointerParam<int32_t>(event->GetUserData());
    if (!id) {
        TV_LOG_ERROR("id is null ");
        return;
    }
    std::string* retString = PointerParam<std::string>(event->GetPayload3());
    if (!retString) {
        TV_LOG_ERROR("retString is null ");
        return;
    }
    // Parent 0 is enough for animations, whose key ignores the parent, so sub-categories are found
    // as well.
    const CategoryData* categoryData = FindCategoryData(CategoryType::Animation, *id, 0);
    TV_ASSERT(categoryData);
    if (categoryData) *retString = categoryData->name;
}

void CategoryLogic::OnUIGetScriptCategories(Event* event) {
    auto* scriptCategories = PointerParam<std::vector<std::pair<int32_t, std::string>>>(event->GetUserData());
    if (!scriptCategories) {
        TV_LOG_ERROR("scriptCategories is null ");
        return;
    }
    const auto scripts = mCategoryDatas.find(CategoryType::Script);
    if (scripts == mCategoryDatas.end()) return;
    // Appends to what the caller's list already holds and leaves out the client's "all" row, key
    // (0, 0).
    for (const auto& [key, data] : scripts->second) {
        if (key == std::make_pair(0, 0)) continue;
        scriptCategories->emplace_back(data.id, data.name);
    }
}

// Answers with a pointer into mCategoryDatas, null when the row is unknown, so the asker must not
// keep it across Reset. A chosen sub-category wins over its main category.
void CategoryLogic::OnGetCurrCategoryData(Event* event) {
    const CategoryData** categoryData = PointerParam<const CategoryData*>(event->GetUserData());
    if (!categoryData) {
        TV_LOG_ERROR("categoryData is null ");
        return;
    }
    *categoryData = mCurrSubCategoryId != 0 ? FindCategoryData(mCurrSelectType, mCurrSubCategoryId, mCurrCategoryId)
                                            : FindCategoryData(mCurrSelectType, mCurrCategoryId, 0);
}

}  // namespace tavlin
