// A 12-cell page flip of the studio's material grid (headless display, the sample skin, a picture
// of its own for every item, all loaded): the grid borrows its cells from the pool once and fills
// them again, against 12 cells made and destroyed for every page as the reference, interleaved on
// one core. Pages per second; the program prints the
// ratio of the two medians (goal: pooled at least 3 times faster).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "bench/BenchSupport.h"
#include "library/client/net/ItemInfo.h"
#include "library/client/net/NetworkEvent.h"
#include "library/client/studio/logic/ItemDragManager.h"
#include "library/client/studio/window/MaterialPanel.h"
#include "library/client/studio/window/ThumbnailWnd.h"
#include "library/client/ui/SkinArchive.h"
#include "library/client/ui/SkinManager.h"
#include "library/common/ApplicationBase.h"
#include "library/common/EventDispatcher.h"
#include "library/common/Helper.h"
#include "library/common/LEC.h"
#include "library/common/LayoutKeys.h"
#include "library/common/UEC.h"
#include "library/common/UsingType.h"
#include "platform/gdi/Image.h"
#include "platform/gdi/WindowDc.h"
#include "platform/skin/SkinLibrary.h"
#include "platform/win/Constants.h"
#include "platform/win/Display.h"
#include "platform/ui/StringTable.h"
#include "platform/win/Window.h"
#include "tavlin_client/resources/ProgramResources.h"

namespace {

constexpr int32_t kCells = 12;

// The sample skin, unpacked once for the whole run.
bool UseSampleSkin() {
    static const bool loaded = [] {
        std::error_code error;
        std::string folder = (std::filesystem::temp_directory_path(error) / "tavlin-pool-bench-XXXXXX").string();
        if (error || !::mkdtemp(folder.data())) return false;
        std::string reason;
        const bool ok = tavlin::UnpackSkinArchive(TAVLIN_SAMPLE_SKIN, folder + "/skin", reason) &&
                        skin::SkinLibrary::Instance().LoadSkin(folder + "/skin");
        if (!ok) std::fprintf(stderr, "no sample skin: %s\n", reason.c_str());
        std::filesystem::remove_all(folder, error);  // the library has read the pictures
        return ok;
    }();
    return loaded;
}

// The Helper's dispatcher and skin, the drag broker, the pool and the answers of the category and
// thumbnail logics: every asked picture comes at once.
class Studio : public tavlin::ApplicationBase, public tavlin::IEventHandler, public tavlin::IItemDragStrategy {
public:
    Studio() {
        SetInstance(this);
        // The program's texts, so the cells show their prices as they do in the program.
        tavlin::resources::RegisterProgramResources();
        ui::SetStringLanguage(ui::kLanguageChinese);
        tavlin::Helper::SetStringResourceSource([](int32_t id) { return ui::LoadString(id); });
        dispatcher.Register(tavlin::EventType::UserInterface, this);
        UseSampleSkin();
        for (int32_t page = 0; page < 2; ++page) {
            for (int32_t i = 0; i < kCells; ++i) {
                tavlin::ItemInfo item;
                item.id = page * kCells + i + 1;
                gdi::Image& picture = pictures[static_cast<size_t>(item.id - 1)];
                picture.Create(100, 75, 32);
                picture.GetBitmap()->Fill(0xFF000000u | static_cast<uint32_t>(item.id) * 0x0A0612u);
                item.name = "item " + std::to_string(item.id);
                item.imagePath = "/thumb/" + std::to_string(item.id) + ".png";
                item.price = 10;
                items[page].push_back(item);
            }
            for (tavlin::ItemInfo& item : items[page]) pages[page].push_back(&item);
        }
    }
    ~Studio() override {
        tavlin::Helper::SetStringResourceSource(nullptr);
        dispatcher.UnregisterAll(this);
        SetInstance(nullptr);
    }
    tavlin::EventDispatcher* GetEventDispatcher() override { return &dispatcher; }
    tavlin::SkinManager* GetSkinManager() override { return &skins; }
    void Start(int, const char* const*) override {}
    void Stop() override {}
    bool IsRunning() override { return true; }
    int32_t NewSeqId() override { return 1; }
    bool CanBeginDrag(tavlin::DragableWnd*, int32_t) override { return true; }
    bool CanDragMove(tavlin::DragableWnd*, int32_t, int32_t, int32_t) override { return true; }

    void Handle(tavlin::Event* e) override {
        if (e->GetCode() == tavlin::UEC::GetMaterialIManager) {
            *tavlin::PointerParam<tavlin::MaterialWndManager*>(e->GetUserData()) = &pool;
        } else if (e->GetCode() == tavlin::UEC::GetCurrCategoryProproies) {
            if (int32_t* kind = tavlin::PointerParam<int32_t>(e->GetUserData())) *kind = tavlin::CategoryType::Aspect;
        } else if (e->GetCode() == tavlin::UEC::LoadThumbnail) {
            std::string key = *tavlin::PointerParam<std::string>(e->GetUserData());
            loaded.push_back(key);
        }
    }
    // The pictures asked for since the last call: key "thumb/N.png" is item N's.
    void DeliverPictures() {
        for (std::string& key : loaded) {
            const size_t index = static_cast<size_t>(std::atoi(key.c_str() + 6) - 1);
            if (index >= std::size(pictures)) continue;
            tavlin::Helper::SendEvent(tavlin::EventType::Logic, tavlin::LEC::ThumbnailLoaded, &key, tavlin::UserData(),
                                      &pictures[index]);
        }
        loaded.clear();
    }

    tavlin::SkinManager skins;
    tavlin::EventDispatcher dispatcher;
    tavlin::ItemDragManager dragManager{this};
    tavlin::MaterialWndManager pool{&dragManager};
    gdi::Image pictures[2 * kCells];
    std::vector<tavlin::ItemInfo> items[2];
    std::vector<tavlin::ItemInfo*> pages[2];
    std::vector<std::string> loaded;
};

void Pump() {
    win::MSG msg;
    while (win::PeekMessage(&msg, nullptr, 0, 0, win::PM_REMOVE)) {
        win::TranslateMessage(&msg);
        win::DispatchMessage(&msg);
    }
}

void SetRate(benchmark::State& state) {
    state.counters["pages/s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}

// The items panel flips between two full pages; its cells stay.
void PooledCells(benchmark::State& state) {
    win::UseDisplayBackend(win::CreateHeadlessBackend(1024, 768));
    gdi::InstallWindowDcHooks();
    Studio studio;
    ui::Wnd parent;
    parent.CreateEx(0, "", "", win::WS_POPUP | win::WS_VISIBLE, {0, 0, 400, 520}, nullptr, 0);
    auto panel = std::make_unique<tavlin::MaterialItemsPanel>();
    panel->Create({0, 0, 370, 473}, &parent, 2, 0, win::WS_CHILD | win::WS_VISIBLE);
    panel->mRows = 4;
    int32_t page = 0, pageCount = 2;
    for (auto _ : state) {
        tavlin::Helper::SendEvent(tavlin::EventType::Logic, tavlin::LEC::UpdateAspectList, &studio.pages[page & 1],
                                  &pageCount, &page);
        studio.DeliverPictures();
        Pump();
        ++page;
    }
    SetRate(state);
    panel->DestroyWindow();
    panel.reset();
    parent.DestroyWindow();
}

// The reference: a new window for every cell of every page, placed and filled the same way.
void NewCellsPerPage(benchmark::State& state) {
    win::UseDisplayBackend(win::CreateHeadlessBackend(1024, 768));
    gdi::InstallWindowDcHooks();
    Studio studio;
    ui::Wnd parent;
    parent.CreateEx(0, "", "", win::WS_POPUP | win::WS_VISIBLE, {0, 0, 400, 520}, nullptr, 0);
    const win::RECT cell = gLayout.THUMBNAIL_WND_RECT;
    const win::POINT offset = gLayout.THUMBNAIL_WND_OFFSET;
    int32_t page = 0;
    for (auto _ : state) {
        std::vector<std::unique_ptr<tavlin::ThumbnailWnd>> cells;
        for (int32_t i = 0; i < kCells; ++i) {
            auto thumbnail = std::make_unique<tavlin::ThumbnailWnd>(&studio.dragManager);
            const int32_t x = offset.x + (i % 3) * cell.Width(), y = offset.y + (i / 3) * cell.Height();
            thumbnail->Create(tavlin::ThumbnailWnd::ShopAspect, {x, y, x + cell.Width(), y + cell.Height()}, &parent,
                              static_cast<win::UINT>(i), 22);
            thumbnail->ShowWindow(win::SW_SHOW);
            thumbnail->SetItem(studio.pages[page & 1][static_cast<size_t>(i)]);
            cells.push_back(std::move(thumbnail));
        }
        studio.DeliverPictures();
        Pump();
        for (auto& thumbnail : cells) thumbnail->DestroyWindow();
        ++page;
    }
    SetRate(state);
    parent.DestroyWindow();
}

constexpr int kRuns = 9;

}  // namespace

int main(int argc, char** argv) {
    const int core = bench::PinToOneCore();
    benchmark::Initialize(&argc, argv);
    bench::RegisterInterleaved("", {{"NewCellsPerPage", NewCellsPerPage}, {"PooledCells", PooledCells}}, kRuns, 200);
    bench::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf("\npinned to core %d; medians of interleaved runs, CPU time of the process\n", core);
    bench::PrintComparison(reporter, "12-cell page flip", "NewCellsPerPage", "PooledCells", "at least 3");
    benchmark::Shutdown();
    return 0;
}
