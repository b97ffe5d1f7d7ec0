#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "library/client/net/ItemInfo.h"
#include "library/client/net/PresenceResponses.h"
#include "library/client/studio/logic/CategoryCache.h"
#include "library/common/IEventHandler.h"
#include "library/common/SeqIdCounter.h"
#include "library/common/UsingType.h"

namespace tavlin {

// The model behind the material browser of one studio tab: the current material kind, the category
// trees the server sent, the selected category, sub-category, page and filter, and the paged item
// lists with their caches (the backpack's pages are not cached). Driven only by events: window
// requests on channel 5, server replies on channel 1, its own and other logics' notices on channel 2.
// Pointers it hands out in events are valid until it changes them. Main thread only.
class CategoryLogic : public IEventHandler, public SeqIdCounter {
public:
    static constexpr int32_t kPackAspect = CategoryType::Aspect;      // the backpack's dress-up half
    static constexpr int32_t kPackBodyCard = CategoryType::BodyCard;  // its transform-card half

    CategoryLogic();
    ~CategoryLogic() override = default;
    CategoryLogic(const CategoryLogic&) = delete;
    CategoryLogic& operator=(const CategoryLogic&) = delete;

    // Reset, then channels 5, 1 and 2 (the owning tab logic registers first).
    void Register();
    // Off every channel; the destructor does not unregister.
    void Unregister();

    // A tab's set-up: the All-only lists, then the category requests.
    void RequestMovieCategories();
    void RequestCastCategories();
    void SetPackCategories();
    void RequestExpressionCategories();

    void Handle(Event* event) override;

    // Selects a kind (the category-type bar's request when it changes the kind).
    void SelectCategoryType(CategoryType::Enum kind);
    // The list of a category; page -1 is the category's remembered page.
    void SelectMaterialItems(int32_t categoryId, int32_t subCategoryId, int32_t page);

    // A stored category: Aspect ones by (id, parent), the other kinds by id; null when absent.
    const CategoryData* FindCategoryData(int32_t kind, int32_t id, int32_t parentId) const;

    CategoryType::Enum GetCurrSelectType() const { return mCurrSelectType; }
    int32_t GetCurrCategoryId() const { return mCurrCategoryId; }
    int32_t GetCurrSubCategoryId() const { return mCurrSubCategoryId; }
    int32_t GetCurrPage() const { return mCurrPage; }
    int32_t GetPageCount() const { return mPageCount; }
    int32_t GetCurrFilter() const { return mCurrFilter; }

private:
    using Handler = void (CategoryLogic::*)(Event*);
    struct Route;
    static const Route kRoutes[];

    void Reset();
    // Empties the item lists' caches; the face lists' cache is left to the caller, the shown
    // backpack page to the next one.
    void ClearListCaches();
    void AddCategoryData(const CategoryData& data, int32_t kind);
    void SendAllOnly(int32_t updateCode);
    void RequestCategories(int32_t requestCode);

    // Channel 5.
    void OnUISelectCategoryType(Event* event);
    void OnSelectCategoryItem(Event* event);
    void OnSelectPage(Event* event);
    void OnUISelectFilter(Event* event);
    void OnUIGetCurrCategoryProproies(Event* event);
    void OnUIGetCurrCategoryName(Event* event);
    void OnUIGetCurrCategoryFilter(Event* event);
    void OnUIGetAnimationCategoryName(Event* event);
    void OnUINeedChangeCategoryType(Event* event);
    void OnUIGetScriptCategories(Event* event);
    // Channel 1.
    template <int32_t UpdateCode>
    void OnNetCategories(Event* event) {
        UpdateNetCategories(UpdateCode, event);
    }
    void UpdateNetCategories(int32_t updateCode, Event* event);
    void OnNetScriptList(Event* event);
    void OnNetAnimationList(Event* event);
    void OnNetExpressionList(Event* event);
    void OnNetBackgroundList(Event* event);
    void OnNetAspectList(Event* event);
    void OnNetBodycardList(Event* event);
    void OnNetFaceList(Event* event);
    void OnNetPackAspectList(Event* event);
    void OnNetPackBodyCardList(Event* event);
    // Channel 2.
    template <CategoryType::Enum Kind>
    void OnUpdateCategories(Event* event) {
        OnUpdateCategroies(event, Kind);
    }
    void OnUpdateCategroies(Event* event, int32_t kind);
    void OnGetCurrCategoryData(Event* event);
    void OnClearCategoryCache(Event* event = nullptr);
    void OnLoginStatusChange(Event* event);

    // The item-list road.
    void CheckScriptList(int32_t categoryId, int32_t subCategoryId, int32_t page);
    void CheckAnimationList(int32_t categoryId, int32_t subCategoryId, int32_t page);
    void CheckExpressionList(int32_t categoryId, int32_t subCategoryId, int32_t page);
    void CheckBackGroundList(int32_t categoryId, int32_t subCategoryId, int32_t page);
    void CheckAspectList(int32_t categoryId, int32_t subCategoryId, int32_t page);
    void CheckBodyCardList(int32_t categoryId, int32_t subCategoryId, int32_t page);
    void CheckFaceList(int32_t categoryId, int32_t subCategoryId, int32_t page);
    // Clears the cache when the preview figure's body type is no longer the one it holds.
    template <class T>
    void CheckBodyType(CategoryCache<T>& cache);
    // Shows the page from the cache, or asks for it.
    template <class T, class Show, class Request>
    void ShowOrRequest(CategoryCache<T>& cache, int32_t categoryId, int32_t subCategoryId, int32_t page, Show show,
                       Request request);
    // The sequence id, the result and the reply of a list reply; null when it is not to be taken.
    template <class Rsp>
    Rsp* TakeListReply(Event* event);

    void RequestScriptList();
    void RequestAnimationList();
    void RequestExpressionList();
    void RequestBackgroundList();
    void RequestAspectList();
    void RequestBodycardList();
    void RequestFaceList();
    void RequestPackList();

    void UpdateScriptList(const std::vector<ScriptItemInfo*>& items);
    void UpdateAnimationList(const std::vector<ItemInfo*>& items);
    void UpdateExpressionList(const std::vector<ItemInfo*>& items);
    void UpdateBackgroundList(const std::vector<ItemInfo*>& items);
    void UpdatePackList(const std::vector<ItemInfo>& items);
    template <class T>
    void UpdateList(const std::vector<T*>& items, int32_t code);

    int32_t GetBodyType();

    CategoryCache<ItemInfo> mAnimationCache;
    CategoryCache<ItemInfo> mExpressionCache;
    CategoryCache<ItemInfo> mBackgroundCache;
    CategoryCache<ScriptItemInfo> mScriptCache;
    CategoryCache<ItemInfo> mAspectCache;
    CategoryCache<ItemInfo> mBodyCardCache;
    CategoryCache<ItemInfo> mFaceCache;
    // The backpack page shown: its cells point into it, so it stays until a new page replaces it.
    std::vector<ItemInfo> mPackItems;
    CategoryType::Enum mCurrSelectType = CategoryType::Enum{0};
    // Per kind, by (id, parent id) for Aspect and (id, 0) for the others: ids repeat under parents.
    std::map<int32_t, std::map<std::pair<int32_t, int32_t>, CategoryData>> mCategoryDatas;
    std::map<int32_t, std::pair<int32_t, int32_t>> mLastSelect;
    bool mForceSelect = false;
    int32_t mCurrCategoryId = -1;
    int32_t mCurrSubCategoryId = -1;
    int32_t mCurrPage = 0;
    int32_t mCurrFilter = 1;
    int32_t mPageCount = 0;
    int32_t mBodyType = 0;
    int32_t mDefaultTreeItem = 0;
};

}  // namespace tavlin
