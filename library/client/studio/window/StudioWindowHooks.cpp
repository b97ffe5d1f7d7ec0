/*
 * Connects the session hooks and the Helper to the studio window through captureless lambdas that
 * look the studio up or receive it when called, so no pointer to it is kept here; the panel and
 * page classes are registered first so that tabs can make them by name.
 */
#include "library/client/studio/window/StudioWindowHooks.h"

#include "library/client/session/SessionHooks.h"
#include "library/client/studio/logic/TavlinWndLogic.h"
#include "library/client/studio/window/CastPanel.h"
#include "library/client/studio/window/MaterialPanel.h"
#include "library/client/studio/window/StudioPages.h"
#include "library/client/studio/window/TavlinWnd.h"
#include "library/common/Helper.h"
#include "library/common/HelperHooks.h"

namespace tavlin {

void InstallStudioWindowHooks() {
    InformationHtml::RegisterRuntimeClass();
    InstallMaterialWndPool();
    CastPanel::RegisterRuntimeClass();
    PackPanel::RegisterRuntimeClass();
    SessionHooks& session = GetSessionHooks();
    session.createStudio = []() -> win::HWND {
        TavlinWnd* studio = TavlinWnd::CreateInstance(nullptr);
        return studio ? studio->GetSafeHwnd() : nullptr;
    };
    // Stores nothing when no studio exists, so the studio must be made first; the next
    // ShowMainPanel reads and clears the argument.
    session.setStudioTabParam = [](const std::string& argument) {
        if (TavlinWnd* studio = Helper::GetTavlinWnd()) studio->mTabParam = argument;
    };
    Helper::Hooks().tavlinWndHandle = [](TavlinWnd& studio) { return studio.GetSafeHwnd(); };
}

void RemoveStudioWindowHooks() {
    SessionHooks& session = GetSessionHooks();
    session.createStudio = nullptr;
    session.setStudioTabParam = nullptr;
    Helper::Hooks().tavlinWndHandle = nullptr;
    GetMaterialWndPoolHooks() = MaterialWndPoolHooks();
}

}  // namespace tavlin
