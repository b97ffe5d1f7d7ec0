/*
 * Builds the main panels of the shop and the backpack and switches them by category events.
 * CreatePanels makes the bar, the material panel and the preview, and PackPanel differs by the
 * flag it passes. A default selection event picks a section in the bar; a selection event then
 * makes the material panel add or remove the face adjust panel, while the preview asks for the
 * current kind and changes its button skins. Child windows are made in CreateChildren and
 * destroyed in DestroyChildren, while the objects behind them still exist.
 */
#include "library/client/studio/window/CastPanel.h"

#include "library/client/items/BuyItemProcessor.h"
#include "library/client/ui/WndMethod.h"
#include "library/common/Assert.h"
#include "library/common/Event.h"
#include "library/common/EventDispatcher.h"
#include "library/common/Helper.h"
#include "library/common/LEC.h"
#include "library/common/LayoutKeys.h"
#include "library/common/UEC.h"
#include "library/common/UsingType.h"
#include "platform/ui/Constants.h"
#include "platform/ui/RuntimeClass.h"
#include "platform/win/Constants.h"

namespace tavlin {

namespace {


// The save and revert skins of each kind.
struct ButtonSkins {
    int32_t kind;
    int32_t save;
    int32_t revert;
};
// A kind without a row, Pack among them, leaves the buttons with the skins they had.
constexpr ButtonSkins kButtonSkins[] = {
    {CategoryType::Aspect, 109, 110}, {CategoryType::BodyCard, 77, 78}, {CategoryType::Face, 132, 130}};

}  // namespace

// ---- material panel ----

CastMaterialPanel::~CastMaterialPanel() { mFaceAdjustPanel.reset(); }

void CastMaterialPanel::CreateChildren() {
    // The base call comes first, so that the page buttons are moved after the base class has set
    // up its children.
    MaterialPanel::CreateChildren();
    MovePageButtonPanel(gLayout.CAST_PAGE_BUTTON_PANEL_RECT);
}

void CastMaterialPanel::DestroyChildren() {
    MaterialPanel::DestroyChildren();
    if (!mFaceAdjustPanel) return;
    // The window goes before the object that wraps it. Null is normal here, since the panel exists
    // in face mode only.
    if (mFaceAdjustPanel->GetSafeHwnd()) mFaceAdjustPanel->DestroyWindow();
    mFaceAdjustPanel.reset();
}

// Switches the layout both ways. Hiding sets the plain grid of 4 by 3, 12 cells, and works without
// a face panel, so CreatePanels uses it for the first layout; showing leaves 2 by 3, 6 cells. The
// thumbnail panel ends up hidden in both cases.
void CastMaterialPanel::ShowFaceAdjustPanel(bool show) {
    PanelWnd* cells = GetItemsPanel().GetThumbnailPanel();
    if (!show) {
        MoveItemsPanel(gLayout.CAST_MATERIAL_ITEMS_PANEL_RECT);
        SetItemsGrid(4, 3);
        if (cells && cells->GetSafeHwnd()) cells->ShowWindow(win::SW_HIDE);
        if (mFaceAdjustPanel) {
            if (mFaceAdjustPanel->GetSafeHwnd()) mFaceAdjustPanel->DestroyWindow();
            mFaceAdjustPanel.reset();
        }
        return;
    }
    TV_ASSERT(mFaceAdjustPanel == 0);
    // If a panel is still there, its window is destroyed before the assignment below replaces the
    // object.
    if (mFaceAdjustPanel && mFaceAdjustPanel->GetSafeHwnd()) mFaceAdjustPanel->DestroyWindow();
    mFaceAdjustPanel = std::make_unique<FaceAdjustPanel>();
    if (mFaceAdjustPanel->Create(gLayout.FACE_ADJUST_PANEL_RECT, this, kFaceAdjustPanelId, kFaceAdjustSkinId,
                                 win::WS_CHILD)) {
        // The panel is created without the visible style, so it stays hidden until this call.
        mFaceAdjustPanel->ShowWindow(win::SW_SHOW);
    }
    if (cells && cells->GetSafeHwnd()) cells->ShowWindow(win::SW_HIDE);
    MoveItemsPanel(gLayout.FACE_MATERIAL_ITEMS_PANEL_RECT);
    SetItemsGrid(2, 3);
}

// ---- preview panel ----

CastPreviewPanel::CastPreviewPanel() : mIntroPanel(std::make_unique<IntroPanel>()) {}

CastPreviewPanel::~CastPreviewPanel() { mIntroPanel.reset(); }

void CastPreviewPanel::CreateChildren() {
    PreviewPanel::CreateChildren();
    // Neither button gets the visible style; SetButtonKind shows them when the first kind arrives,
    // which differs from the initial -1.
    WndMethod::CreateButton(mSaveBtn, gLayout.SAVE_CAST_BTN_RECT, this, kSaveId, 0, 0, false, win::WS_CHILD);
    WndMethod::CreateButton(mRevertBtn, gLayout.REVERT_CAST_BTN_RECT, this, kRevertId, 0, 0, false, win::WS_CHILD);
    mIntroPanel->Create(gLayout.INTRO_PANEL_RECT, this, kIntroId, kIntroSkinId, win::WS_CHILD | win::WS_VISIBLE);
}

void CastPreviewPanel::DestroyChildren() {
    PreviewPanel::DestroyChildren();
    // The buttons are members and the intro panel keeps its object, so only windows are destroyed
    // here.
    for (ui::Wnd* child : {static_cast<ui::Wnd*>(&mSaveBtn), static_cast<ui::Wnd*>(&mRevertBtn)}) {
        if (child->GetSafeHwnd()) child->DestroyWindow();
    }
    if (mIntroPanel && mIntroPanel->GetSafeHwnd()) mIntroPanel->DestroyWindow();
}

void CastPreviewPanel::Handle(Event* event) {
    // The base class sees the event first. The codes below may repeat without cost to the skins,
    // because SetButtonKind returns early for an unchanged kind.
    PreviewPanel::Handle(event);
    if (event->GetType() != EventType::Logic) return;
    switch (event->GetCode()) {
        case LEC::SelectCategoryType:
        case LEC::SelectCategoryItem:
        case LEC::ActiveCast:
        case LEC::RevertUserAction:
        case LEC::UserAction: RefreshCastButtons(); return;
        default: return;
    }
}

void CastPreviewPanel::RefreshCastButtons() {
    int32_t kind = 0;
    int32_t category = 0;
    // The answer comes back through the two pointers; if nobody answers, both stay 0.
    Helper::SendEvent(EventType::UserInterface, UEC::GetCurrCategoryProproies, &kind, &category);
    // Pack has no skins of its own, so in the backpack the category inside it decides: Pack with
    // BodyCard gives skins 77 and 78.
    SetButtonKind(kind == CategoryType::Pack ? category : kind);
    if (mSaveBtn.GetSafeHwnd()) mSaveBtn.EnableWindow(true);
}

void CastPreviewPanel::SetButtonKind(int32_t kind) {
    if (kind == mButtonKind) return;
    const ButtonSkins* skins = nullptr;
    for (const ButtonSkins& row : kButtonSkins) {
        if (row.kind == kind) skins = &row;
    }
    // Both buttons are hidden while the skins change, so that no mixed pair is seen, and shown
    // again below whether or not the kind has a row.
    for (CursorButton* button : {&mSaveBtn, &mRevertBtn}) {
        if (button->GetSafeHwnd() && button->IsWindowVisible()) button->ShowWindow(win::SW_HIDE);
    }
    if (skins) {
        WndMethod::SkinButton(mSaveBtn.GetSafeHwnd(), skins->save);
        WndMethod::SkinButton(mRevertBtn.GetSafeHwnd(), skins->revert);
        mSaveBtn.mSkinId = skins->save;
        mRevertBtn.mSkinId = skins->revert;
    }
    for (CursorButton* button : {&mSaveBtn, &mRevertBtn}) {
        if (button->GetSafeHwnd()) button->ShowWindow(win::SW_SHOW);
    }
    mButtonKind = kind;
}

bool CastPreviewPanel::OnCommand(win::WPARAM wParam, win::LPARAM lParam) {
    switch (win::LOWORD(wParam)) {
        case kSaveId: {
            // Saving goes through BuyItemProcessor, which is given the finished event to start
            // with; reverting is sent directly.
            Event* event = Event::Acquire();
            event->SetType(EventType::UserInterface);
            event->SetCode(UEC::SaveCast);
            BuyItemProcessor::Start(event);
            return true;
        }
        case kRevertId: Helper::SendEvent(EventType::UserInterface, UEC::RestoreCast); return true;
        default: return PreviewPanel::OnCommand(wParam, lParam);
    }
}

// ---- main panels ----

CastPanel::CastPanel()
    : mBarPanel(std::make_unique<ControllerBarPanel>()),
      mMaterialPanel(std::make_unique<CastMaterialPanel>()),
      mPreviewPanel(std::make_unique<CastPreviewPanel>()) {
    // The panels are made in the initialiser list, so they exist as objects before the first event
    // can arrive, though their windows may not.
    if (EventDispatcher* dispatcher = Helper::GetEventDispatcher()) dispatcher->Register(EventType::Logic, this);
}

CastPanel::~CastPanel() {
    mBarPanel.reset();
    mMaterialPanel.reset();
    mPreviewPanel.reset();
    if (EventDispatcher* dispatcher = Helper::GetEventDispatcher()) dispatcher->UnregisterAll(this);
}

void CastPanel::RegisterRuntimeClass() {
    ui::RegisterRuntimeClass("CastPanel", [] { return std::make_unique<CastPanel>(); });
}

void PackPanel::RegisterRuntimeClass() {
    ui::RegisterRuntimeClass("PackPanel", [] { return std::make_unique<PackPanel>(); });
}

void CastPanel::CreatePanels(bool backpack) {
    const win::DWORD style = win::WS_CHILD | win::WS_VISIBLE;
    // The sections are added only to a bar whose window was created.
    if (mBarPanel->Create(gLayout.CAST_CONTROLL_BAR_RECT, this, kBarId, 0, style)) {
        if (backpack) mBarPanel->AddPackTree();
        else mBarPanel->AddCastTrees();
    }
    // Set before Create, so that the flag is in place when the panel makes its children.
    mMaterialPanel->mWithFilterBtn = backpack;
    // The shop adds WS_CLIPCHILDREN, which keeps the panel's own painting off the areas of its
    // child windows.
    mMaterialPanel->Create(gLayout.CAST_MATERIAL_PANEL_RECT, this, kMaterialId, 0,
                           backpack ? style : style | win::WS_CLIPCHILDREN);
    mMaterialPanel->ShowFaceAdjustPanel(false);
    mPreviewPanel->Create(gLayout.CAST_PREVIEW_PANEL_RECT, this, kPreviewId, kPreviewSkinId, style);
}

void CastPanel::CreateChildren() { CreatePanels(false); }

void PackPanel::CreateChildren() { CreatePanels(true); }

void CastPanel::DestroyChildren() {
    // The casts give the list one element type; the panel objects themselves stay until the
    // destructor.
    for (ui::Wnd* panel : {static_cast<ui::Wnd*>(mBarPanel.get()), static_cast<ui::Wnd*>(mMaterialPanel.get()),
                           static_cast<ui::Wnd*>(mPreviewPanel.get())}) {
        if (panel->GetSafeHwnd()) panel->DestroyWindow();
    }
}

void CastPanel::Handle(Event* event) {
    if (event->GetType() != EventType::Logic) return;
    CategoryType::Enum kind{};
    if (event->GetCode() == LEC::DefaultSelectCategoryType) {
        TV_LOG_EVENT_BEGIN(LEC::DefaultSelectCategoryType);
        // Get fails when the payload holds another type, and then the selection stays as it was.
        if (event->GetUserData().Get(kind)) mBarPanel->SelectCategoryType(kind);
        TV_LOG_EVENT_END(LEC::DefaultSelectCategoryType);
    } else if (event->GetCode() == LEC::SelectCategoryType) {
        // A kind other than Face removes the face adjust panel, so leaving face mode restores the
        // full grid.
        if (event->GetUserData().Get(kind)) mMaterialPanel->ShowFaceAdjustPanel(kind == CategoryType::Face);
    }
}

}  // namespace tavlin
