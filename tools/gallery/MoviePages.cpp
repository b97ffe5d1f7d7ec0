#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <cmath>

#include "library/client/export/MovieControlInfo.h"
#include "library/client/net/ItemInfo.h"
#include "library/client/resource/ImagePlus.h"
#include "library/client/resource/ResourceNode.h"
#include "library/client/resource/TextureNode.h"
#include "library/client/studio/logic/ItemDragManager.h"
#include "library/client/studio/movie/MovieWindows.h"
#include "library/client/studio/movie/TrackPanel.h"
#include "library/client/studio/window/ItemEditWnd.h"
#include "library/client/ui/WndMethod.h"
#include "library/common/Event.h"
#include "library/common/EventDispatcher.h"
#include "library/common/EventType.h"
#include "library/common/IEventHandler.h"
#include "library/common/Helper.h"
#include "library/common/HelperHooks.h"
#include "library/common/LEC.h"
#include "library/common/TrackUiData.h"
#include "library/common/UEC.h"
#include "platform/gdi/WindowDc.h"
#include "platform/ui/StringTable.h"
#include "platform/win/Constants.h"
#include "platform/win/Display.h"
#include "platform/win/Window.h"
#include "tools/gallery/GalleryPages.h"

namespace gallery {
namespace {

constexpr win::POINT kRowAt{20, 20};

// The sample motions whose pictures the page shows, with a subtitle each.
struct SampleMotion {
    const char* picture;
    const char* zh;
    const char* en;
    const char* nameZh;
    const char* nameEn;
};
const SampleMotion kMotions[] = {
    {"motion_idle.png", "大家好！", "Hi there!", "站立", "Stand"},
    {"motion_wave.png", "去公园玩吧", "To the park!", "挥手", "Wave hello"},
    {"motion_dance.png", "一起跳舞吧", "Let's dance", "跳舞", "Dance"},
};

// The folder of the sample resources: beside the sample skin's "res/skin".
std::string SampleResourceFolder() {
    const std::string skin = tavlin::build::kSampleSkin;
    const size_t at = skin.rfind("/res/skin/");
    return at == std::string::npos ? std::string() : skin.substr(0, at) + "/res/";
}

// The page's window: the row goes before the pictures it shows and the broker it is registered with.
class MovieHost : public ui::Wnd {
public:
    ~MovieHost() override {
        if (row && row->GetSafeHwnd()) row->DestroyWindow();
        row.reset();
        DestroyWindow();
    }
    std::string_view GetRuntimeClassName() const override { return "MovieHost"; }

    tavlin::ItemDragManager broker{nullptr};
    std::vector<std::unique_ptr<tavlin::ResourceNode>> pictures;
    std::vector<tavlin::ItemInfo> items;
    std::unique_ptr<tavlin::ItemEditWnd> row;
};

// The timeline's page window: the panel goes before the window.
class TimelineHost : public ui::Wnd {
public:
    ~TimelineHost() override {
        if (panel && panel->GetSafeHwnd()) panel->DestroyWindow();
        panel.reset();
        DestroyWindow();
    }
    std::string_view GetRuntimeClassName() const override { return "TimelineHost"; }
    std::unique_ptr<tavlin::TrackPanel> panel;
};

// A waveform's preview bytes (signed 8-bit amplitudes), one every 50 ms: music swells in bars, the
// voice comes in phrases with pauses.
std::vector<unsigned char> Waveform(int32_t milliseconds, bool voice) {
    std::vector<unsigned char> bytes;
    for (int32_t i = 0; i < milliseconds / 50; ++i) {
        const double t = i * 0.05;
        double level = voice ? (std::fmod(t, 1.6) < 1.1 ? 0.35 + 0.45 * std::fabs(std::sin(t * 7.0)) : 0.03)
                             : 0.3 + 0.25 * std::sin(t * 1.3) + 0.2 * std::fabs(std::sin(t * 9.0));
        const int32_t sign = i % 2 ? -1 : 1;
        bytes.push_back(static_cast<unsigned char>(static_cast<int8_t>(sign * std::lround(level * 127))));
    }
    return bytes;
}

// The movie's row with three motions, the second selected under the mouse, a slot dragged.
std::unique_ptr<MovieHost> BuildAnimationRow();

}  // namespace

std::vector<std::unique_ptr<ui::Wnd>> OpenTimeline() {
    std::vector<std::unique_ptr<ui::Wnd>> windows;
    if (!UseSampleSkin()) return windows;
    gdi::InstallWindowDcHooks();
    // The rows' colours come from skin elements, as in the program.
    tavlin::Helper::Hooks().skinBackgroundColor = &tavlin::WndMethod::GetSkinBackgroundColor;
    auto host = std::make_unique<TimelineHost>();
    const std::string background = ui::AfxRegisterWndClass(0, 0, true, 0x00FFF5EC);
    if (!host->CreateEx(0, background, "Timeline", win::WS_POPUP | win::WS_VISIBLE,
                        {kRowAt.x, kRowAt.y, kRowAt.x + 801, kRowAt.y + 100}, nullptr, 0)) {
        return windows;
    }
    host->panel = std::make_unique<tavlin::TrackPanel>();
    if (!host->panel->Create({20, 20, 781, 80}, host.get())) return windows;
    using tavlin::EventType;
    using tavlin::LEC;
    // Three motions of 2.5, 3.5 and 3 seconds (with their blends), music from 1.5 s and 4 s of voice.
    std::vector<int> motions{2500, 3500, 3000};
    tavlin::TrackUiData<int> animation{&motions, 9000, 0, 0, 0};
    tavlin::Helper::SendEvent(EventType::Logic, LEC::UpdateAnimationTrack, &animation);
    std::vector<unsigned char> music = Waveform(7000, false);
    tavlin::TrackUiData<unsigned char> musicTrack{&music, 7000, 0, 7000, 1500};
    tavlin::Helper::SendEvent(EventType::Logic, LEC::UpdateMusicTrack, &musicTrack);
    std::vector<unsigned char> voice = Waveform(4000, true);
    tavlin::TrackUiData<unsigned char> voiceTrack{&voice, 4000, 0, 4000, 0};
    tavlin::Helper::SendEvent(EventType::Logic, LEC::UpdateVoiceTrack, &voiceTrack);
    // Playing, 5.2 seconds in.
    tavlin::MovieControlInfo playing;
    playing.currTime = 5200;
    tavlin::Helper::SendEvent(EventType::Logic, LEC::Playing, &playing, tavlin::PlayStatus::Normal);
    tavlin::Helper::SendEvent(EventType::Logic, LEC::StopPlaying, 0, tavlin::PlayStatus::Normal,
                              tavlin::StopStatus::Request);
    win::RedrawWindow(host->GetSafeHwnd(), nullptr,
                      win::RDW_INVALIDATE | win::RDW_ERASE | win::RDW_ALLCHILDREN | win::RDW_UPDATENOW);
    PumpUntil([rounds = 0]() mutable { return ++rounds > 5; });
    windows.push_back(std::move(host));
    return windows;
}

std::vector<std::unique_ptr<ui::Wnd>> OpenAnimationRow() {
    std::vector<std::unique_ptr<ui::Wnd>> windows;
    if (!UseSampleSkin()) return windows;
    if (auto host = BuildAnimationRow()) windows.push_back(std::move(host));
    return windows;
}

namespace {

std::unique_ptr<MovieHost> BuildAnimationRow() {
    gdi::InstallWindowDcHooks();
    const bool english = ui::GetStringLanguage() == ui::kLanguageEnglish;
    auto host = std::make_unique<MovieHost>();
    const std::string background = ui::AfxRegisterWndClass(0, 0, true, 0x00FFF5EC);
    if (!host->CreateEx(0, background, "Movie", win::WS_POPUP | win::WS_VISIBLE,
                        {kRowAt.x, kRowAt.y, kRowAt.x + 801, kRowAt.y + 117}, nullptr, 0)) {
        return nullptr;
    }
    host->row = std::make_unique<tavlin::ItemEditWnd>();
    if (!host->row->Create({20, 20, 781, 97}, host.get(), &host->broker)) return nullptr;

    // Three animations of the movie with their pictures and subtitles, as the movie controller fills them.
    const std::string folder = SampleResourceFolder() + "image/";
    host->items.resize(std::size(kMotions));
    for (size_t i = 0; i < std::size(kMotions); ++i) {
        tavlin::ItemInfo& item = host->items[i];
        item.itemType = 3;
        item.name = english ? kMotions[i].nameEn : kMotions[i].nameZh;
        std::pair<int32_t, tavlin::ItemInfo*> added(static_cast<int32_t>(i), &item);
        tavlin::Helper::SendEvent(tavlin::EventType::Logic, tavlin::LEC::AnimationAdded, &added);
        auto node = std::make_unique<tavlin::ResourceNode>();
        auto image = std::make_shared<tavlin::ImageNode>();
        image->image = std::make_unique<ImagePlus>();
        if (image->image->Load(folder + kMotions[i].picture) != ImagePlus::S_OK) continue;
        node->SetImageNode(image);
        if (tavlin::ItemEditCtrl* slot = host->row->GetSlot(static_cast<int32_t>(i))) slot->SetItem(&item, node.get(), false);
        host->pictures.push_back(std::move(node));
        std::pair<int32_t, std::string> subtitle(static_cast<int32_t>(i), english ? kMotions[i].en : kMotions[i].zh);
        tavlin::Helper::SendEvent(tavlin::EventType::Logic, tavlin::LEC::AnimationSubtitleChanged, &subtitle);
    }
    // The second one selected by the member, a slot dragged towards the place after the last one.
    if (tavlin::ItemEditCtrl* second = host->row->GetSlot(1)) {
        tavlin::Helper::SendEvent(tavlin::EventType::UserInterface, tavlin::UEC::ItemEditCtrlSelect, second);
    }
    const win::RECT row = host->row->GetWindowRect();
    const std::vector<int32_t>& centres = host->row->GetCentres();
    if (centres.size() > 3) {
        host->row->OnDragOver(host->row->GetSlot(0), row.left + (centres[2] + centres[3]) / 2, row.top + 30,
                              tavlin::ItemEditCtrl::kDragType);
    }
    // The mouse over the selected slot's picture, which shows its close and info buttons.
    if (tavlin::ItemEditCtrl* second = host->row->GetSlot(1)) {
        const win::RECT slot = second->GetWindowRect();
        win::InjectMouseMove({slot.left + 30, slot.top + 30});
    }
    // The page drawn whole, the window's own background first.
    win::RedrawWindow(host->GetSafeHwnd(), nullptr,
                      win::RDW_INVALIDATE | win::RDW_ERASE | win::RDW_ALLCHILDREN | win::RDW_UPDATENOW);
    PumpUntil([rounds = 0]() mutable { return ++rounds > 5; });
    return host;
}

// Answers the information box's questions as the movie controller and the category logic would.
class InfoAnswers : public tavlin::IEventHandler {
public:
    InfoAnswers() { tavlin::Helper::GetEventDispatcher()->Register(tavlin::EventType::UserInterface, this); }
    ~InfoAnswers() override { tavlin::Helper::GetEventDispatcher()->UnregisterAll(this); }
    void Handle(tavlin::Event* event) override {
        if (event->GetCode() == tavlin::UEC::GetAnimationLength) {
            if (int32_t* const* length = event->GetPayload3().Get<int32_t*>(); length && *length) **length = 4800;
        } else if (event->GetCode() == tavlin::UEC::GetAnimationCategoryName) {
            std::string* const* name = event->GetPayload3().Get<std::string*>();
            if (name && *name) **name = ui::GetStringLanguage() == ui::kLanguageEnglish ? "Greetings" : "打招呼";
        }
    }
};

}  // namespace

std::vector<std::unique_ptr<ui::Wnd>> OpenAnimationInfo() {
    std::vector<std::unique_ptr<ui::Wnd>> windows;
    if (!UseSampleSkin()) return windows;
    tavlin::InstallMovieWindows();
    std::unique_ptr<MovieHost> host = BuildAnimationRow();
    if (!host) return windows;
    static InfoAnswers answers;
    // Lower on the screen, room for the box above the row; the selected second motion's info button
    // was clicked.
    host->MoveWindow({kRowAt.x, kRowAt.y + 120, kRowAt.x + 801, kRowAt.y + 237});
    if (tavlin::ItemEditCtrl* second = host->row->GetSlot(1)) {
        const win::RECT button = second->GetInfoButton().GetWindowRect();
        host->row->ShowItemInfo(button.left, button.top, second);
    }
    PumpUntil([rounds = 0]() mutable { return ++rounds > 5; });
    windows.push_back(std::move(host));
    return windows;
}

}  // namespace gallery
