/*
 * Shows a material tab's categories as a bar of captioned sections, one per kind, with a category
 * tree in each. The kind number ties everything together: it is the control id of a section's
 * caption and of its panel, so clicks, events and lookups all find a section by it. Category lists
 * arrive as logic events at the panel, which passes each to the tree of its kind. A caption click
 * goes through the bar instead, which asks the category logic, may wait for the confirm box, and
 * then opens the section and announces the kind. Sections can be added only once the bar has its
 * window.
 */
#include "library/client/studio/window/ControllerBarPanel.h"

#include "library/client/net/NetworkEvent.h"
#include "library/client/studio/logic/CategoryKinds.h"
#include "library/client/studio/window/ConfirmBox.h"
#include "library/common/Event.h"
#include "library/common/EventDispatcher.h"
#include "library/common/Helper.h"
#include "library/common/LEC.h"
#include "library/common/PerformanceMonitor.h"
#include "library/common/UEC.h"
#include "library/common/UsingType.h"
#include "library/client/ui/WndMethod.h"
#include "platform/win/Constants.h"

namespace tavlin {

namespace {

// The sections of each tab: kind and caption skin, from the top.
struct SectionRow {
    // Becomes the control id of the section's caption and panel, so a kind can have one section in
    // a bar.
    int32_t kind;
    int32_t skinId;
};
constexpr SectionRow kMovieSections[] = {
    {CategoryType::Animation, 7}, {CategoryType::Background, 8}, {CategoryType::Script, 9}};
constexpr SectionRow kCastSections[] = {{CategoryType::Face, 70}, {CategoryType::Aspect, 72}, {CategoryType::BodyCard, 71}};
constexpr SectionRow kPackSections[] = {{CategoryType::Pack, 73}};
constexpr SectionRow kExpressionSections[] = {{CategoryType::Expression, 7}};

// The category events and their kinds.
struct CategoriesRow {
    int32_t code;
    int32_t kind;
};
// A kind's tree is filled only if its event has a row here; codes without a row are ignored by the
// panel's Handle.
constexpr CategoriesRow kCategoryEvents[] = {
    {LEC::UpdateScriptCategories, CategoryType::Script},         {LEC::UpdateAnimationCategories, CategoryType::Animation},
    {LEC::UpdateExpressionCategories, CategoryType::Expression}, {LEC::UpdateAspectCategories, CategoryType::Aspect},
    {LEC::UpdateBodyCardCategories, CategoryType::BodyCard},     {LEC::UpdateBackgroundCategories, CategoryType::Background},
    {LEC::UpdatePackCategories, CategoryType::Pack},             {LEC::UpdataFaceCategories, CategoryType::Face},
};

}  // namespace

// ---- the bar ----

CategoryControlBar::CategoryControlBar() {
    if (EventDispatcher* dispatcher = Helper::GetEventDispatcher()) {
        dispatcher->Register(EventType::Logic, this);
        dispatcher->Register(EventType::UserInterface, this);
    }
}

// Unregistering comes first, so the dispatcher holds no pointer to a bar that is being taken
// apart.
CategoryControlBar::~CategoryControlBar() {
    if (EventDispatcher* dispatcher = Helper::GetEventDispatcher()) dispatcher->UnregisterAll(this);
}

// Matches the content's control id; null also when the content with that id is not a TreeBarPanel.
TreeBarPanel* CategoryControlBar::GetSectionPanel(int32_t kind) const {
    for (const Section& section : GetSections()) {
        if (section.content && section.content->GetDlgCtrlID() == kind) {
            return dynamic_cast<TreeBarPanel*>(section.content.get());
        }
    }
    return nullptr;
}

void CategoryControlBar::Handle(Event* event) {
    const int32_t code = event->GetCode();
    if (event->GetType() == EventType::Logic) {
        if (code == LEC::SelectCategoryTreeItem) {
            TV_LOG_EVENT_BEGIN(LEC::SelectCategoryTreeItem);
            OnSelectCategoryTreeItem(event);
            TV_LOG_EVENT_END(LEC::SelectCategoryTreeItem);
        } else if (code == LEC::SelectCategoryType) {
            TV_LOG_EVENT_BEGIN(LEC::SelectCategoryType);
            TV_LOG_EVENT_END(LEC::SelectCategoryType);
        }
    } else if (event->GetType() == EventType::UserInterface && code == UEC::ConfirmChangeCategoryType) {
        TV_LOG_EVENT_BEGIN(UEC::ConfirmChangeCategoryType);
        int32_t kind = 0;
        // The held event from ConfirmChangeType comes back here when the user presses OK, carrying
        // the requested kind. No second question is asked.
        if (event->GetUserData().Get(kind)) SelectType(kind);
        TV_LOG_EVENT_END(UEC::ConfirmChangeCategoryType);
    }
}

void CategoryControlBar::OnSelectCategoryTreeItem(Event* event) {
    CategoryType::Enum kind{};
    int32_t categoryId = 0;
    if (!event->GetUserData().Get(kind)) return;
    event->GetPayload3().Get(categoryId);
    // Only the tree's selection is touched; which section is open stays as it was.
    if (TreeBarPanel* panel = GetSectionPanel(kind)) panel->SelectCategory(categoryId);
}

bool CategoryControlBar::OnCommand(win::WPARAM wParam, win::LPARAM lParam) {
    // The low word of a WM_COMMAND is the control id, which for a caption is the kind.
    const int32_t id = win::LOWORD(wParam);
    bool change = false;
    // Whoever handles the event answers through the pointer before SendEvent returns. With no
    // answer, change stays false and the message goes on as an ordinary command.
    Helper::SendEvent(EventType::UserInterface, UEC::NeedChangeCategoryType, id, &change);
    // The base bar's own switching is not used: the kind decides the open section.
    if (!change) return ui::Wnd::OnCommand(wParam, lParam);
    if (!ConfirmChangeType(id)) SelectType(id);
    return true;
}

bool CategoryControlBar::ConfirmChangeType(int32_t type) {
    bool unsaved = false;
    Helper::SendEvent(EventType::UserInterface, UEC::NeedConfirmChangeCategoryType, &unsaved);
    if (!unsaved) return false;
    Event* held = Event::Acquire();
    // This event is what SelectType will later run from: type and code bring it back to Handle,
    // and the user data holds the new kind.
    held->SetType(EventType::UserInterface);
    held->SetCode(UEC::ConfirmChangeCategoryType);
    held->SetUserData(type);
    int32_t current = 0;
    Helper::SendEvent(EventType::UserInterface, UEC::GetCurrCategoryProproies, &current);
    // The box names the kind being left, not the one asked for. It takes over the held event, so
    // held must not be used after this call.
    ConfirmBox::ShowChangeUsingTab(GetCategoryCaption(current), held);
    return true;
}

// Looks the kind up by the caption's id. The section is opened before the announcement, so
// listeners already find it switched; a kind without a section sends nothing.
void CategoryControlBar::SelectType(int32_t type) {
    for (const Section& section : GetSections()) {
        if (!section.header || section.header->GetDlgCtrlID() != type) continue;
        SelectSection(section);
        Helper::SendEvent(EventType::UserInterface, UEC::SelectCategoryType, type);
        return;
    }
}

// ---- one section ----

void TreeBarPanel::CreateChildren() {
    // Created empty in size, since OnSize stretches it over the whole panel. The tree shares the
    // panel's control id, the kind.
    mCategoryTree.Create({0, 0, 0, 0}, this, static_cast<win::UINT>(GetDlgCtrlID()), kTreeSkinId);
    WndMethod::NoSkinWindow(GetSafeHwnd());
}

void TreeBarPanel::DestroyChildren() {
    if (mCategoryTree.GetSafeHwnd()) mCategoryTree.DestroyWindow();
}

void TreeBarPanel::OnSize(win::UINT type, int cx, int cy) {
    PanelWnd::OnSize(type, cx, cy);
    // A size message can come while the tree has no window, hence the check.
    if (mCategoryTree.GetSafeHwnd()) mCategoryTree.MoveWindow({0, 0, cx, cy}, true);
}

// Nothing is cleared first: categories are added to those already in the tree, and the ones added
// before a refusal stay.
bool TreeBarPanel::UpdateCategories(const std::vector<CategoryData>& categories) {
    for (const CategoryData& category : categories) {
        if (!mCategoryTree.AddTree(category)) {
            TV_LOG_ERROR("fail add tree" << category.name);
            return false;
        }
    }
    return true;
}

void TreeBarPanel::SelectCategory(int32_t categoryId) { mCategoryTree.SelectCategoryById(categoryId); }

// ---- the panel ----

ControllerBarPanel::ControllerBarPanel() : mBar(std::make_unique<CategoryControlBar>()) {
    if (EventDispatcher* dispatcher = Helper::GetEventDispatcher()) dispatcher->Register(EventType::Logic, this);
}

// Events must stop before the bar goes, because Handle reaches through mBar without a null check.
ControllerBarPanel::~ControllerBarPanel() {
    if (EventDispatcher* dispatcher = Helper::GetEventDispatcher()) dispatcher->UnregisterAll(this);
    mBar.reset();
}

void ControllerBarPanel::CreateChildren() {
    // Set before Create so that any layout during creation already uses these values.
    mBar->mHeaderHeight = kCaptionHeight;
    mBar->mGap = 0;
    mBar->Create(GetClientRect(), this, kBarId);
}

void ControllerBarPanel::DestroyChildren() {
    if (mBar->GetSafeHwnd()) mBar->DestroyWindow();
}

int32_t ControllerBarPanel::AddCategoryTree(int32_t kind, int32_t skinId) {
    if (!mBar->GetSafeHwnd()) return -1;
    auto panel = std::make_unique<TreeBarPanel>();
    if (!panel->Create({0, 0, 0, 0}, mBar.get(), static_cast<win::UINT>(kind), 0, win::WS_CHILD | win::WS_VISIBLE)) {
        return -1;
    }
    // AddSection's index alone does not tell a new section from an existing one, so the count is
    // compared. With three sections, adding a fourth kind gives 4 against 3 and the bar keeps the
    // panel; repeating a kind leaves 3 and the panel is deleted below.
    const size_t before = mBar->GetSections().size();
    // Kept because release() empties the unique_ptr, and the panel may still have to be deleted
    // here.
    TreeBarPanel* added = panel.get();
    const int32_t index = mBar->AddSection(panel.release(), std::string(), 0, static_cast<win::UINT>(kind), skinId);
    // A kind added before keeps its section; the new panel stays ours then.
    if (index >= 0 && mBar->GetSections().size() == before) {
        added->DestroyWindow();
        delete added;
    }
    return index;
}

void ControllerBarPanel::AddMovieTrees() {
    for (const SectionRow& row : kMovieSections) AddCategoryTree(row.kind, row.skinId);
}

void ControllerBarPanel::AddCastTrees() {
    for (const SectionRow& row : kCastSections) AddCategoryTree(row.kind, row.skinId);
}

void ControllerBarPanel::AddPackTree() {
    for (const SectionRow& row : kPackSections) AddCategoryTree(row.kind, row.skinId);
}

void ControllerBarPanel::AddExpressionTree() {
    for (const SectionRow& row : kExpressionSections) AddCategoryTree(row.kind, row.skinId);
}

void ControllerBarPanel::SelectCategoryType(int32_t kind) {
    // Takes the same path as a click, OnCommand included, so the call can return with the change
    // still waiting in the confirm box.
    if (mBar->GetSafeHwnd()) mBar->SendMessage(win::WM_COMMAND, static_cast<win::WPARAM>(kind), 0);
}

void ControllerBarPanel::UpdateCategories(int32_t kind, Event* event) {
    TV_PROFILE();
    TreeBarPanel* panel = mBar->GetSectionPanel(kind);
    // Events for kinds this tab does not show end here quietly. A pack tab, for example, gets the
    // script categories too but has no section for them.
    if (!panel) return;
    const auto* categories = PointerParam<std::vector<CategoryData>>(event->GetUserData());
    if (!categories) {
        TV_LOG_ERROR("categoryDatas " << "is null ");
        return;
    }
    panel->UpdateCategories(*categories);
}

void ControllerBarPanel::Handle(Event* event) {
    if (event->GetType() != EventType::Logic) return;
    for (const CategoriesRow& row : kCategoryEvents) {
        if (row.code == event->GetCode()) {
            UpdateCategories(row.kind, event);
            return;
        }
    }
}

}  // namespace tavlin
