// The item-list road of the category logic: pages shown from the kind's cache or asked for, replies
// stored and shown while they are still wanted.
#include <algorithm>
#include <utility>

#include "library/client/net/NetworkEvent.h"
#include "library/client/net/PresenceRequests.h"
#include "library/client/studio/logic/CategoryLogic.h"
#include "library/common/Assert.h"
#include "library/common/Event.h"
#include "library/common/Helper.h"
#include "library/common/LEC.h"
#include "library/common/LoginStatus.h"
#include "library/common/PerformanceMonitor.h"

namespace tavlin {

namespace {

// Each size goes out in a request and also bounds the reply to it in BoundReply, so both places
// must use the same constant for a kind.
constexpr int32_t kScriptPageSize = 9;
constexpr int32_t kAnimationPageSize = 9;
constexpr int32_t kBackgroundPageSize = 9;
constexpr int32_t kExpressionPageSize = 12;
constexpr int32_t kAspectPageSize = 12;
constexpr int32_t kBodyCardPageSize = 12;
constexpr int32_t kFacePageSize = 6;
constexpr int32_t kPackPageSize = 12;

// Takes the request by value and sends the address of that copy, which is gone when SendEvent
// returns: a receiver that needs the request later has to copy it.
template <class Request>
void SendRequest(int32_t code, Request request) {
    Helper::SendEvent(EventType::Logic, code, &request);
}

// A reply holds at most the page asked for and no negative page count.
template <class T>
void BoundReply(std::vector<T>& records, int32_t& pageCount, int32_t pageSize) {
    // Works on the reply in place, before it is cached or shown. With a page size of 12, a reply
    // of 15 records keeps its first 12, and a page count of -3 becomes 0.
    if (records.size() > static_cast<size_t>(pageSize)) {
        TV_LOG_ERROR("list longer than its page " << TV_NV(records.size()) << TV_NV(pageSize));
        records.resize(static_cast<size_t>(pageSize));
    }
    pageCount = std::max(pageCount, 0);
}

}  // namespace

// Makes the given category the selection and gets its list shown, from the cache or by a request.
// The ids are set first because the Request methods read them from the members, not from
// arguments. For the cached kinds, page -1 stands for the page the category showed last.
void CategoryLogic::SelectMaterialItems(int32_t categoryId, int32_t subCategoryId, int32_t page) {
    mCurrCategoryId = categoryId;
    mCurrSubCategoryId = subCategoryId;
    // SelectCategoryType reads this back to reopen the kind where it was left.
    mLastSelect[mCurrSelectType] = {categoryId, subCategoryId};
    if (mCurrSelectType == 0) {
        TV_LOG_ERROR("没有默认选择");
        return;
    }
    // Goes out before the list is looked up, so listeners learn of the new selection ahead of its
    // records.
    Helper::SendEvent(EventType::Logic, LEC::SelectCategoryItem, mCurrSelectType, categoryId, subCategoryId);
    const char* kindName = "";
    switch (mCurrSelectType) {
        case CategoryType::Script: kindName = "CategoryType::Script"; break;
        case CategoryType::Animation: kindName = "CategoryType::Animation"; break;
        case CategoryType::Background: kindName = "CategoryType::Background"; break;
        case CategoryType::Aspect: kindName = "CategoryType::Aspect"; break;
        case CategoryType::BodyCard: kindName = "CategoryType::BodyCard"; break;
        case CategoryType::Face: kindName = "CategoryType::Face"; break;
        case CategoryType::Pack: kindName = "CategoryType::Pack"; break;
        case CategoryType::Expression: kindName = "CategoryType::Expression"; break;
        // A kind outside the list leaves here, after the selection event but before any lookup, so
        // the second switch never reaches its default.
        default: return;
    }
    TV_LOG_DEBUG(kindName << "Begin");
    switch (mCurrSelectType) {
        case CategoryType::Script: CheckScriptList(categoryId, subCategoryId, page); break;
        case CategoryType::Animation: CheckAnimationList(categoryId, subCategoryId, page); break;
        case CategoryType::Background: CheckBackGroundList(categoryId, subCategoryId, page); break;
        case CategoryType::Aspect: CheckAspectList(categoryId, subCategoryId, page); break;
        case CategoryType::BodyCard: CheckBodyCardList(categoryId, subCategoryId, page); break;
        case CategoryType::Face: CheckFaceList(categoryId, subCategoryId, page); break;
        // The backpack has no cache: each selection asks the server, and for mCurrPage, since the
        // page argument is not used.
        case CategoryType::Pack: RequestPackList(); break;
        case CategoryType::Expression: CheckExpressionList(categoryId, subCategoryId, page); break;
        default: break;
    }
    TV_LOG_DEBUG(kindName << "End");
}

// ---- check operations ----

template <class T>
void CategoryLogic::CheckBodyType(CategoryCache<T>& cache) {
    if (GetBodyType() == mBodyType) return;
    TV_LOG_DEBUG("change bodytype clear cache");
    mBodyType = GetBodyType();
    cache.Clear();
}

// The shared road of the cached kinds. FindItems writes straight into mCurrPage and mPageCount, so
// on a hit both are already set when show runs. On a miss, request takes no arguments and reads
// mCurrPage: opening a never stored category with page -1 sets it to 0 and page 0 is asked for,
// while OnSelectPage has stored the wanted page beforehand. A page known to be empty is a hit too,
// so an empty list is shown and not asked for again.
template <class T, class Show, class Request>
void CategoryLogic::ShowOrRequest(CategoryCache<T>& cache, int32_t categoryId, int32_t subCategoryId, int32_t page,
                                  Show show, Request request) {
    std::vector<T*> items;
    if (cache.FindItems(items, categoryId, subCategoryId, page, &mCurrPage, &mPageCount)) {
        show(items);
    } else {
        request();
    }
}

// The script, background, expression and face requests carry no sub-category (faces no category
// either), so their pages are kept and looked up without it: a page under a sub-category would
// otherwise never be found and every reply would ask again.
void CategoryLogic::CheckScriptList(int32_t categoryId, int32_t subCategoryId, int32_t page) {
    TV_LOG_DEBUG(TV_NV(categoryId) << TV_NV(subCategoryId) << TV_NV(page));
    ShowOrRequest(
        mScriptCache, categoryId, 0, page, [this](const auto& items) { UpdateScriptList(items); },
        [this] { RequestScriptList(); });
}

void CategoryLogic::CheckAnimationList(int32_t categoryId, int32_t subCategoryId, int32_t page) {
    TV_LOG_DEBUG(TV_NV(categoryId) << TV_NV(subCategoryId) << TV_NV(page));
    // Comes before the lookup: when it empties this cache, FindItems misses and the list is asked
    // for again with the new body type.
    CheckBodyType(mAnimationCache);
    ShowOrRequest(
        mAnimationCache, categoryId, subCategoryId, page, [this](const auto& items) { UpdateAnimationList(items); },
        [this] { RequestAnimationList(); });
}

void CategoryLogic::CheckExpressionList(int32_t categoryId, int32_t subCategoryId, int32_t page) {
    TV_LOG_DEBUG(TV_NV(categoryId) << TV_NV(subCategoryId) << TV_NV(page));
    CheckBodyType(mExpressionCache);
    ShowOrRequest(
        mExpressionCache, categoryId, 0, page, [this](const auto& items) { UpdateExpressionList(items); },
        [this] { RequestExpressionList(); });
}

void CategoryLogic::CheckBackGroundList(int32_t categoryId, int32_t subCategoryId, int32_t page) {
    TV_LOG_DEBUG(TV_NV(categoryId) << TV_NV(subCategoryId) << TV_NV(page));
    ShowOrRequest(
        mBackgroundCache, categoryId, 0, page, [this](const auto& items) { UpdateBackgroundList(items); },
        [this] { RequestBackgroundList(); });
}

void CategoryLogic::CheckAspectList(int32_t categoryId, int32_t subCategoryId, int32_t page) {
    CheckBodyType(mAspectCache);
    ShowOrRequest(
        mAspectCache, categoryId, subCategoryId, page,
        [this](const auto& items) { UpdateList(items, LEC::UpdateAspectList); }, [this] { RequestAspectList(); });
}

void CategoryLogic::CheckBodyCardList(int32_t categoryId, int32_t subCategoryId, int32_t page) {
    ShowOrRequest(
        mBodyCardCache, categoryId, subCategoryId, page,
        [this](const auto& items) { UpdateList(items, LEC::UpdateBodyCardList); }, [this] { RequestBodycardList(); });
}

// The category arguments are ignored: face pages sit under the key (0, 0), where OnNetFaceList
// stores them.
void CategoryLogic::CheckFaceList(int32_t, int32_t, int32_t page) {
    ShowOrRequest(
        mFaceCache, 0, 0, page, [this](const auto& items) { UpdateList(items, LEC::UpdateFaceList); },
        [this] { RequestFaceList(); });
}

// ---- requests ----

void CategoryLogic::RequestScriptList() {
    // Like the other requests, built from the current selection, so that must be set before. The
    // fresh sequence number is what TakeListReply checks in the answer.
    SendRequest(LEC::GetScriptList, ScriptListReq{NewSeqId(), mCurrCategoryId, 0, mCurrPage, kScriptPageSize});
}

void CategoryLogic::RequestAnimationList() {
    SendRequest(LEC::GetAnimationList, AnimationListReq{NewSeqId(), mCurrCategoryId, mCurrSubCategoryId, GetBodyType(),
                                                        mCurrPage, kAnimationPageSize});
}

void CategoryLogic::RequestExpressionList() {
    SendRequest(LEC::GetExpressionList,
                ExpressionListReq{NewSeqId(), mCurrCategoryId, GetBodyType(), mCurrPage, kExpressionPageSize});
}

void CategoryLogic::RequestBackgroundList() {
    SendRequest(LEC::GetBackgroundList, BackgroundListReq{NewSeqId(), mCurrCategoryId, mCurrPage, kBackgroundPageSize});
}

void CategoryLogic::RequestAspectList() {
    SendRequest(LEC::GetAspectList, AspectListReq{NewSeqId(), mCurrCategoryId, mCurrSubCategoryId, GetBodyType(),
                                                  mCurrPage, kAspectPageSize});
}

void CategoryLogic::RequestBodycardList() {
    SendRequest(LEC::GetBodyCardList,
                BodycardListReq{NewSeqId(), mCurrCategoryId, mCurrSubCategoryId, mCurrPage, kBodyCardPageSize});
}

void CategoryLogic::RequestFaceList() {
    SendRequest(LEC::GetFaceList, FaceListReq{NewSeqId(), GetBodyType(), mCurrPage, kFacePageSize});
}

void CategoryLogic::RequestPackList() {
    TV_ASSERT(mCurrSelectType == CategoryType::Pack);
    // Every id but kPackAspect asks for the body cards, yet OnNetPackBodyCardList accepts the
    // answer only while the id is kPackBodyCard. The filter and body type go with the aspect half
    // alone.
    if (mCurrCategoryId == kPackAspect) {
        SendRequest(LEC::GetPackAspectList,
                    AspectPackReq{NewSeqId(), mCurrPage, kPackPageSize, GetBodyType(), mCurrFilter});
    } else {
        SendRequest(LEC::GetPackBodyCardList, BodycardPackReq{NewSeqId(), mCurrPage, kPackPageSize});
    }
}

// ---- replies ----

template <class Rsp>
Rsp* CategoryLogic::TakeListReply(Event* event) {
    // The checks run in the order sequence number, result, body: a reply whose number CheckSeqId
    // turns down is dropped without a log line here, a nonzero result is logged as a failure, and
    // only then is the body looked at. The returned pointer is the one the event carries, not a
    // copy, so use it only while the event is being handled.
    const int32_t* seqId = PointerParam<int32_t>(event->GetPayload2());
    if (!seqId || !CheckSeqId(*seqId)) return nullptr;
    const int32_t* result = PointerParam<int32_t>(event->GetPayload3());
    if (!result || *result != 0) {
        TV_LOG_ERROR("result fail");
        return nullptr;
    }
    Rsp* rsp = PointerParam<Rsp>(event->GetUserData());
    if (!rsp) TV_LOG_ERROR("rsp is null ");
    return rsp;
}

// Stores the page first and then decides whether to show it. Example: the user opens category 5,
// then category 7 before the answer comes. The page is kept under (5, 0) but not shown, and going
// back to 5 finds it without a request.
void CategoryLogic::OnNetScriptList(Event* event) {
    if (!PointerParam<ScriptListRsp>(event->GetUserData())) {
        TV_LOG_ERROR("rsp is null ");
        return;
    }
    ScriptListRsp* rsp = TakeListReply<ScriptListRsp>(event);
    if (!rsp) return;
    BoundReply(rsp->scripts, rsp->pageCount, kScriptPageSize);
    if (!mScriptCache.AddItems(rsp->scripts, rsp->categoryId, 0, rsp->page, rsp->pageCount)) {
        TV_LOG_ERROR("add items error");
    }
    if (mCurrSelectType == CategoryType::Script && rsp->categoryId == mCurrCategoryId && rsp->page == mCurrPage) {
        // Goes through the lookup again instead of showing the reply, so the records shown are the
        // store's copies, which do not depend on the event, and the page count comes from the
        // cache.
        CheckScriptList(mCurrCategoryId, mCurrSubCategoryId, mCurrPage);
    }
}

void CategoryLogic::OnNetAnimationList(Event* event) {
    AnimationListRsp* rsp = TakeListReply<AnimationListRsp>(event);
    if (!rsp) return;
    BoundReply(rsp->itemInfos, rsp->pageCount, kAnimationPageSize);
    if (!mAnimationCache.AddItems(rsp->itemInfos, rsp->categoryId, rsp->subCategoryId, rsp->page, rsp->pageCount)) {
        TV_LOG_ERROR("add items error");
    }
    // The request named a sub-category and a body type, so both are compared as well; either may
    // have changed while the answer was on its way.
    if (GetBodyType() == rsp->bodyType && mCurrSelectType == CategoryType::Animation &&
        rsp->categoryId == mCurrCategoryId && rsp->subCategoryId == mCurrSubCategoryId && rsp->page == mCurrPage) {
        CheckAnimationList(mCurrCategoryId, mCurrSubCategoryId, mCurrPage);
    }
}

void CategoryLogic::OnNetExpressionList(Event* event) {
    ExpressionListRsp* rsp = TakeListReply<ExpressionListRsp>(event);
    if (!rsp) return;
    BoundReply(rsp->itemInfos, rsp->pageCount, kExpressionPageSize);
    mCurrSubCategoryId = 0;
    if (!mExpressionCache.AddItems(rsp->itemInfos, rsp->categoryId, 0, rsp->page, rsp->pageCount)) {
        TV_LOG_ERROR("add items error");
    }
    // No sub-category is compared, since expression pages are kept without one.
    if (GetBodyType() == rsp->bodyType && mCurrSelectType == CategoryType::Expression &&
        rsp->categoryId == mCurrCategoryId && rsp->page == mCurrPage) {
        CheckExpressionList(mCurrCategoryId, 0, mCurrPage);
    }
}

void CategoryLogic::OnNetBackgroundList(Event* event) {
    BackgroundListRsp* rsp = TakeListReply<BackgroundListRsp>(event);
    if (!rsp) return;
    BoundReply(rsp->itemInfos, rsp->pageCount, kBackgroundPageSize);
    if (!mBackgroundCache.AddItems(rsp->itemInfos, rsp->categoryId, 0, rsp->page, rsp->pageCount)) {
        TV_LOG_ERROR("add items error");
    }
    // Backgrounds compare neither sub-category nor body type, as their request sends neither.
    if (mCurrSelectType == CategoryType::Background && rsp->categoryId == mCurrCategoryId && rsp->page == mCurrPage) {
        CheckBackGroundList(mCurrCategoryId, mCurrSubCategoryId, mCurrPage);
    }
}

void CategoryLogic::OnNetAspectList(Event* event) {
    AspectListRsp* rsp = TakeListReply<AspectListRsp>(event);
    if (!rsp) return;
    BoundReply(rsp->itemInfos, rsp->pageCount, kAspectPageSize);
    if (!mAspectCache.AddItems(rsp->itemInfos, rsp->categoryId, rsp->subCategoryId, rsp->page, rsp->pageCount)) {
        TV_LOG_ERROR("add items error");
    }
    if (GetBodyType() == rsp->bodyType && mCurrSelectType == CategoryType::Aspect &&
        rsp->categoryId == mCurrCategoryId && rsp->subCategoryId == mCurrSubCategoryId && rsp->page == mCurrPage) {
        CheckAspectList(mCurrCategoryId, mCurrSubCategoryId, mCurrPage);
    }
}

void CategoryLogic::OnNetBodycardList(Event* event) {
    BodycardListRsp* rsp = TakeListReply<BodycardListRsp>(event);
    if (!rsp) return;
    BoundReply(rsp->itemInfos, rsp->pageCount, kBodyCardPageSize);
    if (!mBodyCardCache.AddItems(rsp->itemInfos, rsp->categoryId, rsp->subCategoryId, rsp->page, rsp->pageCount)) {
        TV_LOG_ERROR("add items error");
    }
    // Both ids count here, but the body type does not, as the body card request does not send it.
    if (mCurrSelectType == CategoryType::BodyCard && rsp->categoryId == mCurrCategoryId &&
        rsp->subCategoryId == mCurrSubCategoryId && rsp->page == mCurrPage) {
        CheckBodyCardList(mCurrCategoryId, mCurrSubCategoryId, mCurrPage);
    }
}

void CategoryLogic::OnNetFaceList(Event* event) {
    FaceListRsp* rsp = TakeListReply<FaceListRsp>(event);
    if (!rsp) return;
    BoundReply(rsp->itemInfos, rsp->pageCount, kFacePageSize);
    // Same fixed key as in CheckFaceList; under another one the lookup below would miss and send a
    // new request for each reply.
    if (!mFaceCache.AddItems(rsp->itemInfos, 0, 0, rsp->page, rsp->pageCount)) TV_LOG_ERROR("add items error");
    if (mCurrSelectType == CategoryType::Face && GetBodyType() == rsp->bodyType && rsp->page == mCurrPage) {
        CheckFaceList(0, 0, mCurrPage);
    }
}

// A backpack reply for the half no longer selected would show the wrong half and move the
// selection back to it: it is dropped.
void CategoryLogic::OnNetPackAspectList(Event* event) {
    AspectPackRsp* rsp = TakeListReply<AspectPackRsp>(event);
    if (!rsp) return;
    BoundReply(rsp->itemInfos, rsp->pageCount, kPackPageSize);
    if (mCurrSelectType != CategoryType::Pack || mCurrCategoryId != kPackAspect) {
        TV_LOG_DEBUG("pack list of another half " << TV_NV(mCurrCategoryId));
        return;
    }
    // Without a cache to answer, page, count and filter are taken from the reply itself, so the
    // selection follows what the server sent.
    mCurrPage = rsp->page;
    mCurrCategoryId = kPackAspect;
    mPageCount = rsp->pageCount;
    mCurrSubCategoryId = 0;
    mCurrFilter = rsp->filter;
    TV_ASSERT(rsp->bodyType == GetBodyType());
    UpdatePackList(rsp->itemInfos);
    Helper::SendEvent(EventType::Logic, LEC::DisableThumbnail, &rsp->values);
}

void CategoryLogic::OnNetPackBodyCardList(Event* event) {
    BodycardPackRsp* rsp = TakeListReply<BodycardPackRsp>(event);
    if (!rsp) return;
    BoundReply(rsp->itemInfos, rsp->pageCount, kPackPageSize);
    if (mCurrSelectType != CategoryType::Pack || mCurrCategoryId != kPackBodyCard) {
        TV_LOG_DEBUG("pack list of another half " << TV_NV(mCurrCategoryId));
        return;
    }
    mCurrPage = rsp->page;
    mCurrCategoryId = kPackBodyCard;
    mPageCount = rsp->pageCount;
    mCurrSubCategoryId = 0;
    UpdatePackList(rsp->itemInfos);
}

// ---- list events ----

void CategoryLogic::UpdateScriptList(const std::vector<ScriptItemInfo*>& items) {
    TV_LOG_DEBUG(TV_NV(mCurrPage));
    for (size_t i = 0; i < items.size(); ++i) {
        // Not null: GetPageItems fills the list with addresses of records it found in the store.
        const ScriptItemInfo* st = items[i];
        TV_LOG_DEBUG("scriptList " << TV_NV(i) << TV_NV(st->mediaId) << TV_NV(st->title));
    }
    UpdateList(items, LEC::UpdateScriptList);
}

void CategoryLogic::UpdateAnimationList(const std::vector<ItemInfo*>& items) {
    TV_LOG_DEBUG(TV_NV(mCurrPage));
    for (size_t i = 0; i < items.size(); ++i) {
        const ItemInfo* it = items[i];
        TV_LOG_DEBUG("animationList " << TV_NV(i) << TV_NV(it->GetTemplateId()) << TV_NV(it->GetName())
                                      << TV_NV(it->GetResName()) << TV_NV(it->GetImagePath()));
    }
    UpdateList(items, LEC::UpdateAnimationList);
}

void CategoryLogic::UpdateExpressionList(const std::vector<ItemInfo*>& items) {
    TV_LOG_DEBUG(TV_NV(mCurrPage));
    for (size_t i = 0; i < items.size(); ++i) {
        const ItemInfo* it = items[i];
        TV_LOG_DEBUG("expressionList " << TV_NV(i) << TV_NV(it->GetTemplateId()) << TV_NV(it->GetName())
                                       << TV_NV(it->GetResName()) << TV_NV(it->GetImagePath()));
    }
    UpdateList(items, LEC::UpdateExpressionList);
}

void CategoryLogic::UpdateBackgroundList(const std::vector<ItemInfo*>& items) {
    TV_LOG_DEBUG(TV_NV(mCurrPage));
    for (size_t i = 0; i < items.size(); ++i) {
        const ItemInfo* it = items[i];
        TV_LOG_DEBUG("backgroundList " << TV_NV(i) << TV_NV(it->GetTemplateId()) << TV_NV(it->GetName())
                                       << TV_NV(it->GetResName()));
    }
    UpdateList(items, LEC::UpdateBackgroundList);
}

// The cells point into the shown page: the new page takes fresh storage (a cell or drag left on an
// old record never reads another one) and the old page goes once the cells hold the new one.
void CategoryLogic::UpdatePackList(const std::vector<ItemInfo>& items) {
    // The exchange moves the old vector out before assigning, so the copy gets its own buffer;
    // previous then lives to the end of the function, past the event sent by UpdateList.
    const std::vector<ItemInfo> previous = std::exchange(mPackItems, items);
    std::vector<ItemInfo*> shown;
    // Addresses are taken after the exchange; from then on mPackItems must not grow or shrink, or
    // the cells' pointers dangle.
    for (ItemInfo& item : mPackItems) shown.push_back(&item);
    UpdateList(shown, LEC::UpdatePackList);
    // Lets the next click on the same backpack half through OnSelectCategoryItem, which would
    // otherwise drop it as the same selection; it then asks the server again.
    mForceSelect = true;
}

template <class T>
void CategoryLogic::UpdateList(const std::vector<T*>& items, int32_t code) {
    TV_PROFILE();
    mPageCount = std::max(mPageCount, 0);
    // Pages run from 0 to count - 1: with 3 pages, page 5 becomes 2. With no pages the upper bound
    // is held at 0, because clamp needs its low bound not above its high one.
    mCurrPage = std::clamp(mCurrPage, 0, std::max(mPageCount - 1, 0));
    // The event gets the address of a local copy of the pointer list, so receivers must not keep
    // the vector itself; the records behind the pointers are not copied.
    std::vector<T*> page = items;
    Helper::SendEvent(EventType::Logic, code, &page, &mPageCount, &mCurrPage);
}

// ---- selection changes ----

void CategoryLogic::OnSelectPage(Event* event) {
    const int32_t* page = PointerParam<int32_t>(event->GetUserData());
    if (!page) {
        TV_LOG_ERROR("page is null ");
        return;
    }
    // A page equal to the current one is dropped, so this cannot be used to reload a list.
    if (*page == mCurrPage) {
        TV_LOG_DEBUG("same page " << TV_NV(mCurrPage));
        return;
    }
    // Set before the selection runs, because a cache miss and the backpack request both read the
    // page from here.
    mCurrPage = *page;
    SelectMaterialItems(mCurrCategoryId, mCurrSubCategoryId, mCurrPage);
}

void CategoryLogic::OnUISelectFilter(Event* event) {
    const int32_t* filter = PointerParam<int32_t>(event->GetUserData());
    if (!filter) {
        TV_LOG_ERROR("filter is null ");
        return;
    }
    mCurrFilter = *filter;
    // Only the aspect half of the backpack sends the filter to the server; for other lists the
    // same selection is simply run again.
    SelectMaterialItems(mCurrCategoryId, mCurrSubCategoryId, -1);
}

void CategoryLogic::OnClearCategoryCache(Event*) {
    // Emptying comes before the reselection, or it would be answered from the old pages. With
    // every category forgotten, page -1 then leads to a request for page 0 in the cached kinds.
    // While no kind is chosen, SelectMaterialItems logs and returns without asking.
    ClearListCaches();
    mFaceCache.Clear();
    SelectMaterialItems(mCurrCategoryId, mCurrSubCategoryId, -1);
}

void CategoryLogic::OnLoginStatusChange(Event* event) {
    LoginStatus::Enum status = LoginStatus::UnLogin;
    if (event->GetUserData().Get(status) && status == LoginStatus::Login) OnClearCategoryCache(event);
}

// Asks for the preview role's body type through a Logic event and reads the answer from a local
// variable as soon as SendEvent returns, so it relies on the receiver running within that call.
// The result stays 0 when nobody answers.
int32_t CategoryLogic::GetBodyType() {
    int32_t bodyType = 0;
    Helper::SendEvent(EventType::Logic, LEC::GetPreviewRoleBodyType, &bodyType);
    return bodyType;
}

}  // namespace tavlin
