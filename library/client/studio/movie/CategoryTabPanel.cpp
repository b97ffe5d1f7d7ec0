/*
 * Holds what the tabs with a category bar, a material browser and a preview share. The constructor
 * makes the panel objects, with the preview handed in by the derived class, which also creates
 * their windows. Logic events arrive through the dispatcher from construction to destruction, and
 * one of them is passed on to the bar.
 */
#include "library/client/studio/movie/CategoryTabPanel.h"

#include <utility>

#include "library/common/Event.h"
#include "library/common/EventDispatcher.h"
#include "library/common/EventType.h"
#include "library/common/Helper.h"
#include "library/common/LEC.h"
#include "library/common/Logger.h"
#include "library/common/UsingType.h"

namespace tavlin {

CategoryTabPanel::CategoryTabPanel(std::unique_ptr<PreviewPanel> preview)
    : mBarPanel(std::make_unique<ControllerBarPanel>()),
      mMaterialPanel(std::make_unique<MaterialPanel>()),
      mPreviewPanel(std::move(preview)) {
    if (EventDispatcher* dispatcher = Helper::GetEventDispatcher()) dispatcher->Register(EventType::Logic, this);
}

CategoryTabPanel::~CategoryTabPanel() {
    // The window must go before the resets, because DestroyChildren dereferences all three panels
    // without a null check.
    if (GetSafeHwnd()) DestroyWindow();
    mBarPanel.reset();
    mMaterialPanel.reset();
    mPreviewPanel.reset();
    if (EventDispatcher* dispatcher = Helper::GetEventDispatcher()) dispatcher->UnregisterAll(this);
}

void CategoryTabPanel::DestroyChildren() {
    for (ui::Wnd* panel : {static_cast<ui::Wnd*>(mBarPanel.get()), static_cast<ui::Wnd*>(mMaterialPanel.get()),
                           static_cast<ui::Wnd*>(mPreviewPanel.get())}) {
        if (panel->GetSafeHwnd()) panel->DestroyWindow();
    }
}

void CategoryTabPanel::Handle(Event* event) {
    if (event->GetType() != EventType::Logic || event->GetCode() != LEC::DefaultSelectCategoryType) return;
    TV_LOG_EVENT_BEGIN(LEC::DefaultSelectCategoryType);
    CategoryType::Enum kind{};
    // A payload of another type makes Get fail, and the bar keeps its selection.
    if (event->GetUserData().Get(kind)) mBarPanel->SelectCategoryType(kind);
    TV_LOG_EVENT_END(LEC::DefaultSelectCategoryType);
}

bool IsSaveAllowed(int32_t askCode, win::HWND promptParent) {
    uint32_t refusal = 0;
    // Starting from false makes an unanswered question count as a refusal, so the prompt is shown
    // then too.
    bool allowed = false;
    Helper::SendEvent(EventType::UserInterface, askCode, &refusal, &allowed);
    if (!allowed) {
        const std::string text = Helper::LoadResourceString(static_cast<int32_t>(refusal));
        Helper::ShowPromptBox(text, promptParent, true, Helper::NoteMilliseconds(text));
    }
    return allowed;
}

}  // namespace tavlin
