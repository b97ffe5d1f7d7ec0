#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "library/client/net/ItemInfo.h"
#include "library/client/resource/ImagePlus.h"
#include "library/client/resource/ResourceNode.h"
#include "library/client/resource/TextureNode.h"
#include "library/client/studio/logic/ItemDragManager.h"
#include "library/client/studio/window/ItemEditWnd.h"
#include "library/common/EventType.h"
#include "library/common/Helper.h"
#include "library/common/LEC.h"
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
};
const SampleMotion kMotions[] = {
    {"motion_idle.png", "大家好！", "Hi there!"},
    {"motion_wave.png", "去公园玩吧", "To the park!"},
    {"motion_dance.png", "一起跳舞吧", "Let's dance"},
};

// The folder of the sample resources: beside the sample skin's "res/skin".
std::string SampleResourceFolder() {
    const std::string skin = TAVLIN_SAMPLE_SKIN;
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

}  // namespace

std::vector<std::unique_ptr<ui::Wnd>> OpenAnimationRow() {
    std::vector<std::unique_ptr<ui::Wnd>> windows;
    if (!UseSampleSkin()) return windows;
    gdi::InstallWindowDcHooks();
    const bool english = ui::GetStringLanguage() == ui::kLanguageEnglish;
    auto host = std::make_unique<MovieHost>();
    const std::string background = ui::AfxRegisterWndClass(0, 0, true, 0x00FFF5EC);
    if (!host->CreateEx(0, background, "Movie", win::WS_POPUP | win::WS_VISIBLE,
                        {kRowAt.x, kRowAt.y, kRowAt.x + 801, kRowAt.y + 117}, nullptr, 0)) {
        return windows;
    }
    host->row = std::make_unique<tavlin::ItemEditWnd>();
    if (!host->row->Create({20, 20, 781, 97}, host.get(), &host->broker)) return windows;

    // Three animations of the movie with their pictures and subtitles, as the movie controller fills them.
    const std::string folder = SampleResourceFolder() + "image/";
    host->items.resize(std::size(kMotions));
    for (size_t i = 0; i < std::size(kMotions); ++i) {
        tavlin::ItemInfo& item = host->items[i];
        item.itemType = 3;
        item.name = kMotions[i].picture;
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
    windows.push_back(std::move(host));
    return windows;
}

}  // namespace gallery
