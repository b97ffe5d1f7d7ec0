/*
 * Turns clicks on the preview panel's buttons into UserInterface events and switches the buttons'
 * look when the matching Logic events come back, so a click does not change the look by itself.
 * The compose panel asks for the studio's ItemDragManager through an event, then builds the
 * animation row and the track panel below the preview. MovieMakerPanel is created through its
 * registered class name and lays out the bar, material, preview and compose panels. The compose
 * and main panels destroy a remaining window first in their destructors, because DestroyChildren
 * still uses the members freed afterwards.
 */
#include "library/client/studio/movie/MoviePanels.h"

#include <string>

#include "library/client/export/MovieControlInfo.h"
#include "library/client/studio/exportflow/ExportAnimationWnd.h"
#include "library/client/studio/logic/ItemDragManager.h"
#include "library/client/studio/movie/TrackPanel.h"
#include "library/client/studio/window/ItemEditWnd.h"
#include "library/client/studio/window/TavlinWnd.h"
#include "library/client/ui/WndMethod.h"
#include "library/common/ConfigInstance.h"
#include "library/common/Event.h"
#include "library/common/EventDispatcher.h"
#include "library/common/EventType.h"
#include "library/common/Helper.h"
#include "library/common/LEC.h"
#include "library/common/LayoutKeys.h"
#include "library/common/Logger.h"
#include "library/common/UEC.h"
#include "library/common/UsingType.h"
#include "platform/ui/Constants.h"
#include "platform/ui/FileDialog.h"
#include "platform/ui/RuntimeClass.h"
#include "platform/win/Constants.h"

namespace tavlin {

namespace {

// The main panel's four child panels are visible from creation. The preview's buttons get WS_CHILD
// alone, since their visibility comes from a separate flag and then from SetLook.
constexpr win::DWORD kShown = win::WS_CHILD | win::WS_VISIBLE;

// Each button's place and whether it shows before the first look is set.
struct ButtonRow {
    win::UINT id;
    // A function instead of a stored rectangle, so gLayout is read when the buttons are created
    // and not when this table is initialised.
    const win::RECT& (*rect)();
    bool shown;
};
// Play and stop share one rectangle, and so do record and stop-record. Each look in kLooks
// therefore has to show exactly one button of each pair.
const ButtonRow kButtons[] = {
    {MoviePreviewPanel::kPlayId, []() -> const win::RECT& { return gLayout.PLAY_BTN_RECT; }, false},
    {MoviePreviewPanel::kStopId, []() -> const win::RECT& { return gLayout.PLAY_BTN_RECT; }, false},
    {MoviePreviewPanel::kExportId, []() -> const win::RECT& { return gLayout.SAVE_ANIMATION_BTN_RECT; }, true},
    {MoviePreviewPanel::kClearId, []() -> const win::RECT& { return gLayout.CLEAR_ANIMATION_BTN_RECT; }, true},
    {MoviePreviewPanel::kMusicId, []() -> const win::RECT& { return gLayout.SELECT_MUSIC_RECT; }, true},
    {MoviePreviewPanel::kRecordId, []() -> const win::RECT& { return gLayout.START_RECORD_BTN_RECT; }, false},
    {MoviePreviewPanel::kStopRecordId, []() -> const win::RECT& { return gLayout.START_RECORD_BTN_RECT; }, false},
};

// One look: per button of ids 10 .. 16 whether it shows and whether it takes clicks.
struct LookRow {
    MoviePreviewPanel::Look look;
    bool shown[7];
    bool enabled[7];
};
// The columns follow the button ids, so column i belongs to mButtons[i]. While playing only stop
// takes clicks, and while recording only stop-record does; the other visible buttons stay in place
// but disabled.
constexpr LookRow kLooks[] = {
    //                                 play   stop   export clear  music  record stop-record
    {MoviePreviewPanel::Look::Idle, {true, false, true, true, true, true, false}, {true, false, true, true, true, true, false}},
    {MoviePreviewPanel::Look::Playing, {false, true, true, true, true, true, false},
     {false, true, false, false, false, false, false}},
    {MoviePreviewPanel::Look::Recording, {true, false, true, true, true, false, true},
     {false, false, false, false, false, false, true}},
};

}  // namespace

// ---- preview panel ----

MoviePreviewPanel::MoviePreviewPanel() = default;

// A click pause may still be pending, and its task would call Execute on a panel that no longer
// exists.
MoviePreviewPanel::~MoviePreviewPanel() { Helper::TerminateTask(mClickTaskId); }

// Returns null for an id outside 10 to 16. Inside the range the id minus 10 is the index, so
// kClearId, 13, gives mButtons[3].
CursorButton* MoviePreviewPanel::GetButton(win::UINT id) {
    return id >= kPlayId && id <= kStopRecordId ? &mButtons[id - kPlayId] : nullptr;
}

void MoviePreviewPanel::CreateChildren() {
    PreviewPanel::CreateChildren();
    // GetButton is dereferenced without a check, so each id in kButtons must lie between kPlayId
    // and kStopRecordId.
    for (const ButtonRow& row : kButtons) {
        WndMethod::CreateButton(*GetButton(row.id), row.rect(), this, row.id, 0, static_cast<int32_t>(row.id), row.shown,
                                win::WS_CHILD);
    }
    mInfoWnd.Create(&gLayout.INFO_WND_RECT, this, 0xFFFF);
    // Has to come after the buttons exist, because SetLook skips a button without a window. It
    // also replaces the visibility given in kButtons: play and record appear here.
    SetLook(Look::Idle);
}

// Only the windows go. The buttons and the info window are members and remain as objects, which is
// why each handle is checked first.
void MoviePreviewPanel::DestroyChildren() {
    PreviewPanel::DestroyChildren();
    for (CursorButton& button : mButtons) {
        if (button.GetSafeHwnd()) button.DestroyWindow();
    }
    if (mInfoWnd.GetSafeHwnd()) mInfoWnd.DestroyWindow();
}

// The look is applied but not stored, so panels whose children are created again start from Idle.
// Logic events may arrive while there are no windows; those buttons are passed over.
void MoviePreviewPanel::SetLook(Look look) {
    for (const LookRow& row : kLooks) {
        if (row.look != look) continue;
        for (size_t i = 0; i < std::size(mButtons); ++i) {
            if (!mButtons[i].GetSafeHwnd()) continue;
            mButtons[i].EnableWindow(row.enabled[i]);
            mButtons[i].ShowWindow(row.shown[i] ? win::SW_SHOW : win::SW_HIDE);
        }
    }
}

bool MoviePreviewPanel::OnCommand(win::WPARAM wParam, win::LPARAM lParam) {
    const win::UINT id = win::LOWORD(wParam);
    // A nonzero task id means the pause after the last click is still running. Such clicks, and
    // ids that are not the panel's own, go to the base class.
    if (mClickTaskId != 0 || id < kPlayId || id > kStopRecordId) return PreviewPanel::OnCommand(wParam, lParam);
    // The panel may go while an event is delivered (a new tab).
    ui::Wnd::KeepAlive alive(*this);
    switch (id) {
        case kPlayId: Helper::SendEvent(EventType::UserInterface, UEC::PlayAnimation); break;
        case kStopId: Helper::SendEvent(EventType::UserInterface, UEC::StopAnimation); break;
        case kExportId: Export(); break;
        case kClearId: Helper::SendEvent(EventType::UserInterface, UEC::ClearAnimaiton); break;
        case kMusicId: ChooseMusic(); break;
        case kRecordId: Helper::SendEvent(EventType::UserInterface, UEC::StartRecord); break;
        case kStopRecordId: Helper::SendEvent(EventType::UserInterface, UEC::StopRecord); break;
        default: break;
    }
    // Writing the member is allowed only if the panel survived the event. The pause counts from
    // the end of the action, so after the music dialog it starts when the dialog has closed.
    if (alive.Alive()) mClickTaskId = Helper::ScheduleTimeTaskOnce(this, 0, kClickPause);
    return true;
}

// The once-task has fired, so its id is dropped; this reopens OnCommand for clicks and leaves the
// destructor no finished task to cancel.
int32_t MoviePreviewPanel::Execute(int32_t, uint32_t, uint32_t, int32_t) {
    mClickTaskId = 0;
    return 0;
}

// The stop event goes out before the permission check, so it is sent even when the export is then
// refused.
void MoviePreviewPanel::Export() {
    Helper::SendEvent(EventType::UserInterface, UEC::StopAnimation);
    if (!IsSaveAllowed(UEC::CanSaveAnimation, GetSafeHwnd())) return;
    TavlinWnd* studio = Helper::GetTavlinWnd();
    auto* window = new ExportAnimationWnd(studio);  // frees itself with its window
    if (!window->Create(studio)) {
        // Without a window nothing would free the object later, so it is deleted here. If a window
        // exists, the object belongs to it and must not be deleted twice.
        if (!window->GetSafeHwnd()) delete window;
        return;
    }
    window->ShowWindow(win::SW_SHOW);
}

void MoviePreviewPanel::ChooseMusic() {
    // The dialog starts in the program's music folder; the process's folder is left alone.
    ui::FileDialog dialog(true, "", "", ui::OFN_HIDEREADONLY | ui::OFN_OVERWRITEPROMPT,
                          Helper::LoadResourceString(kMusicFilterStringId), GetSafeHwnd());
    dialog.SetInitialFolder(ConfigInstance::GetInstance()->GetAppDirectory() + "res/voice");
    // Leaving the dialog without OK sends no event, so the current music choice is not touched
    // from here.
    if (dialog.DoModal() != ui::IDOK) return;
    std::string path = dialog.GetPathName();
    Helper::SendEvent(EventType::UserInterface, UEC::SelectMusic, &path);
}

void MoviePreviewPanel::Handle(Event* event) {
    PreviewPanel::Handle(event);
    if (event->GetType() != EventType::Logic) return;
    // True when the event concerns the movie itself. An event without a status counts as Normal;
    // another status leaves the buttons as they are. The recording events are not filtered this
    // way.
    auto ofMovie = [event] {
        const PlayStatus::Enum* status = event->GetPayload3().Get<PlayStatus::Enum>();
        return !status || *status == PlayStatus::Normal;
    };
    switch (event->GetCode()) {
        TV_CASE(LEC::StartPlaying, if (ofMovie()) SetLook(Look::Playing));
        TV_CASE(LEC::StopPlaying, if (ofMovie()) SetLook(Look::Idle));
        TV_CASE(LEC::StartRecording, SetLook(Look::Recording));
        TV_CASE(LEC::StopRecording, SetLook(Look::Idle));
        default: return;
    }
}

// ---- compose panel ----

MovieComposePanel::MovieComposePanel() : mItemEditWnd(std::make_unique<ItemEditWnd>()) {
    if (EventDispatcher* dispatcher = Helper::GetEventDispatcher()) dispatcher->Register(EventType::Logic, this);
}

// The window goes first, while DestroyChildren can still dereference mItemEditWnd and while this
// class's overrides are still in force. In a base class destructor a virtual call would no longer
// reach them.
MovieComposePanel::~MovieComposePanel() {
    if (GetSafeHwnd()) DestroyWindow();
    mItemEditWnd.reset();
    mTrackPanel.reset();
    if (EventDispatcher* dispatcher = Helper::GetEventDispatcher()) dispatcher->UnregisterAll(this);
}

void MovieComposePanel::CreateChildren() {
    // The event works as a question: it carries the address of mItemDragManager for the answer to
    // be written into. If the pointer is null afterwards, the item row gets no window, but the
    // track panel is still created.
    Helper::SendEvent(EventType::UserInterface, UEC::GetItemDragManager, &mItemDragManager);
    if (mItemDragManager) mItemEditWnd->Create(gLayout.ITEM_EDIT_WND_RECT, this, mItemDragManager);
    mTrackPanel = std::make_unique<TrackPanel>();
    mTrackPanel->Create(gLayout.TRACK_WND_RECT, this);
}

void MovieComposePanel::DestroyChildren() {
    if (mItemEditWnd->GetSafeHwnd()) mItemEditWnd->DestroyWindow();
    if (mTrackPanel && mTrackPanel->GetSafeHwnd()) mTrackPanel->DestroyWindow();
    // CreateChildren makes a new TrackPanel each time, whereas the item edit object comes from the
    // constructor and is kept for the next creation.
    mTrackPanel.reset();
}

void MovieComposePanel::Handle(Event* event) {
    if (event->GetType() != EventType::Logic || event->GetCode() != LEC::UpdateItemDragManager) return;
    ItemDragManager* const* manager = event->GetUserData().Get<ItemDragManager*>();
    // An event without a manager clears the pointer, so no earlier one is kept. The pointer is not
    // owned and is never deleted here.
    mItemDragManager = manager ? *manager : nullptr;
    if (!mItemDragManager) TV_LOG_ERROR("mItemDragManager is null ");
}

// ---- main panel ----

MovieMakerPanel::MovieMakerPanel()
    : CategoryTabPanel(std::make_unique<MoviePreviewPanel>()), mComposePanel(std::make_unique<MovieComposePanel>()) {}

MovieMakerPanel::~MovieMakerPanel() {
    // DestroyChildren reads mComposePanel without a null check, so the window has to go before the
    // reset.
    if (GetSafeHwnd()) DestroyWindow();
    mComposePanel.reset();
}

// The registered name is the same string that GetRuntimeClassName returns; keep the two equal.
void MovieMakerPanel::RegisterRuntimeClass() {
    ui::RegisterRuntimeClass("MovieMakerPanel", [] { return std::make_unique<MovieMakerPanel>(); });
}

void MovieMakerPanel::CreateChildren() {
    // The movie trees are added only when the bar has been created. A failure here does not keep
    // the other three panels from being created.
    if (mBarPanel->Create(gLayout.CONTROLLER_BAR_PANEL_RECT, this, kBarId, 0, kShown)) mBarPanel->AddMovieTrees();
    mMaterialPanel->Create(gLayout.MATERIAL_PANEL_RECT, this, kMaterialId, 0, kShown);
    mPreviewPanel->Create(gLayout.PREVIEW_PANEL_RECT, this, kPreviewId, kPreviewSkinId, kShown);
    mComposePanel->Create(gLayout.MOVIE_COMPOSE_PANEL_RECT, this, kComposeId, 0, kShown);
}

// The base class handles its own panels; the compose panel is this class's addition and is closed
// here, while its object stays until the destructor.
void MovieMakerPanel::DestroyChildren() {
    CategoryTabPanel::DestroyChildren();
    if (mComposePanel->GetSafeHwnd()) mComposePanel->DestroyWindow();
}

}  // namespace tavlin
