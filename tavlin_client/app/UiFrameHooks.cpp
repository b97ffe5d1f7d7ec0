/*
 * Connects the client's window layer to the message pump, the logger, the string tables and the
 * error box. InstallUiFrameHooks sets process-wide callbacks and ClearUiFrameHooks empties them
 * again, while the registered resources and the view's runtime class stay registered. The listener
 * hands pumped messages to the windows' own pre-translation.
 */
#include "tavlin_client/app/UiFrameHooks.h"

#include "library/client/ui/HtmlView.h"
#include "library/common/Logger.h"
#include "library/common/RedirectUrl.h"
#include "platform/gdi/WindowDc.h"
#include "platform/ui/Log.h"
#include "library/common/HelperHooks.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/StringTable.h"
#include "platform/ui/Wnd.h"
#include "platform/win/Display.h"
#include "tavlin_client/resources/ProgramResources.h"

namespace tavlin {
namespace {

// True while the error box in Helper::Hooks() is the one set here, so that clearing leaves a box
// set by others alone.
bool gOwnMessageBox = false;

}  // namespace

bool UiPreTranslateListener::PreTranslateMsg(const win::MSG& message) {
    // The walk takes a changeable message, hence the copy. Its result is inverted: true from the
    // walk becomes false here.
    win::MSG copy = message;
    return !ui::WalkPreTranslateTree(&copy);
}

void InstallUiFrameHooks() {
    resources::RegisterProgramResources();
    HtmlView::RegisterRuntimeClass();
    gdi::InstallWindowDcHooks();
    Helper::SetStringResourceSource([](int32_t id) { return ui::LoadString(id); });
    ui::SetLogSink([](ui::LogLevel level, const std::string& text) {
        if (level == ui::LogLevel::Error) TV_LOG_ERROR(text);
        else TV_LOG_INFO(text);
    });
    win::SetDisplayLostNotice([](const std::string& why) { TV_LOG_ERROR(why); });
    if (!Helper::Hooks().messageBox) {  // a box set up before (a test's) stays
        Helper::Hooks().messageBox = [](const std::string& text, const std::string& caption) {
            ui::MessageBox(nullptr, text, caption, ui::MB_OK | ui::MB_ICONERROR);
        };
        gOwnMessageBox = true;
    }
}

void ClearUiFrameHooks() {
    win::SetDcHooks({});
    Helper::SetStringResourceSource({});
    ui::SetLogSink({});
    win::SetDisplayLostNotice({});
    if (gOwnMessageBox) Helper::Hooks().messageBox = nullptr;
    gOwnMessageBox = false;
}

}  // namespace tavlin
