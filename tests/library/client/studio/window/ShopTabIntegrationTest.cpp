#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "library/client/resource/Model2dLoader.h"
#include "library/client/resource/ResourceManager.h"
#include "library/client/studio/logic/CategoryLogic.h"
#include "library/client/studio/logic/IntroLogic.h"
#include "library/client/studio/logic/TabLogicFactory.h"
#include "library/client/studio/logic/ThumbnailLogic.h"
#include "library/client/studio/window/CastPanel.h"
#include "library/client/studio/window/IntroPanel.h"
#include "library/client/studio/window/PageButtonPanel.h"
#include "library/client/studio/window/ThumbnailWnd.h"
#include "library/client/ui/DynamicImage.h"
#include "library/common/IniConfig.h"
#include "library/common/LEC.h"
#include "library/common/UEC.h"
#include "platform/gdi/ScreenShot.h"
#include "platform/ui/Constants.h"
#include "tests/library/client/resource/ResourceTestSupport.h"
#include "tests/library/client/studio/window/StudioIntegrationSupport.h"
#include "tests/platform/win/Xvfb.h"
#include "tools/samplegen/SampleItems.h"
#include "tools/samplegen/SampleSet.h"
#include "tools/samplegen/SampleThumbnails.h"
#include "tools/testservice/DemoCatalogue.h"

// Xlib's macros clash with GoogleTest's names: included last.
#include "tests/platform/web/webkit/ScreenCapture.h"

namespace tavlin::test {
namespace {

constexpr uint32_t kTopBlue = 0x2F6FD0;  // the striped top's picture
constexpr uint32_t kHatRed = 0xD03A3A;   // the hat's

// The shop's and the backpack's tab logic as the dress-up logics will set it up: the real category,
// thumbnail and introduction logics; the shop asks for its categories and names the kind the
// studio was opened with.
class CategoryTabLogic : public TabLogicBase {
public:
    explicit CategoryTabLogic(int32_t usingType) : mUsingType(usingType) {}
    ~CategoryTabLogic() override { mCategories.Unregister(); }
    void Enter() override { mCategories.Register(); }
    void Activate() override {
        if (mUsingType == UsingType::Pack) {
            mCategories.SetPackCategories();
            Helper::SendEvent(EventType::Logic, LEC::DefaultSelectCategoryType, CategoryType::Pack);
            return;
        }
        mCategories.RequestCastCategories();
        int32_t kind = 0;
        Helper::SendEvent(EventType::Logic, LEC::GetNeedSelectCategoryType, &kind);
        if (kind != 0) Helper::SendEvent(EventType::Logic, LEC::DefaultSelectCategoryType, CategoryType::Enum(kind));
    }
    void Detach() override { mCategories.Unregister(); }

private:
    int32_t mUsingType;
    CategoryLogic mCategories;
    ThumbnailLogic mThumbnails;
    IntroLogic mIntros;
};

// Another shop record like one of the sample catalogue's, under another name, price and picture.
testservice::CatalogueItem Listed(const testservice::PresenceCatalogue& catalogue, const std::string& like,
                                  int32_t categoryId, const std::string& name, const std::string& imagePath) {
    for (const testservice::CatalogueItem& entry : catalogue.items) {
        if (entry.item.resName != like) continue;
        testservice::CatalogueItem copy = entry;
        copy.categoryId = categoryId;
        copy.subCategoryId = 0;
        copy.item.name = name;
        copy.item.templateId = 9000 + static_cast<int32_t>(catalogue.items.size());  // a record of its own
        copy.item.price += 5;
        copy.item.imagePath = imagePath;
        return copy;
    }
    ADD_FAILURE() << like;
    return {};
}

// The studio's shop and backpack tabs over the sample catalogue of the stand-in presence server;
// the material pictures and the introductions' pictures come from the stand-in web host, which
// serves the sample set under its web paths. Headless, or on an X server of its own.
class ShopTabTest : public StudioIntegrationTest {
protected:
    explicit ShopTabTest(bool onX = false) : mOnX(onX) {}

    void SetUp() override {
        if (mOnX && XDisplay().empty()) GTEST_SKIP() << "Xvfb is not available";
        if (mOnX) ::setenv("DISPLAY", XDisplay().c_str(), 1);
        static const bool served = samplegen::WriteSampleSet(TheStudioHosts().folder + "/", true);
        ASSERT_TRUE(served);
        StudioIntegrationTest::SetUp();
        if (HasFatalFailure()) return;
        ASSERT_TRUE(mApp.clock.Start());
        if (mOnX) mScreen = std::make_unique<web::Screen>(XDisplay());
        mMark = RequestMark();
        mServices = std::make_unique<TestServices>(ConfigInstance::GetInstance()->GetAppDirectory());
        mResources = ResourceManager::Create(*mServices, ResourceSettings{false, false, 5, 40});
        mServices->forward = [this](const std::string& webPath, const std::string& localPath,
                                   DownloadCallbackListener& listener) {
            mApp.transfers->DownloadResource(webPath, localPath, &listener);
            return true;
        };
        mResources->SetLoader(LoaderKind::Image, std::make_unique<ImageLoader>(mResources->GetPromisee(), *mResources));
        mResources->Init();
        mApp.resources = mResources.get();
        for (int32_t kind : {UsingType::Cast, UsingType::Pack}) {
            TabLogicFactory::Register(kind, [kind] { return std::make_unique<CategoryTabLogic>(kind); });
        }
    }
    void TearDown() override {
        if (IsSkipped()) return;
        for (win::HWND hwnd : win::GetTopLevelWindows()) win::DestroyWindow(hwnd);
        PumpMessages();
        mApp.dispatcher.DispatchAll();
        TabLogicFactory::Clear();
        StudioIntegrationTest::TearDown();
        mApp.resources = nullptr;
        if (mResources) mResources->Exit();
        mResources.reset();
        mServices.reset();
        mScreen.reset();
        if (mOnX) win::UseDisplayBackend(win::CreateHeadlessBackend(1024, 768));  // the X server may end first
    }
    bool UseDisplay() override {
        if (!mOnX) return StudioTest::UseDisplay();
        return win::UseDisplayBackend(win::CreateX11Backend(XDisplay()));
    }
    // One X server of 1024 x 768 for the program; empty when Xvfb cannot start.
    static const std::string& XDisplay() {
        static Xvfb server("1024x768x24");
        return server.Name();
    }

    // The sample catalogue with four more tops, skirts and accessories among the tops, so the shop's
    // dress-up items fill more than a page, and three trousers whose picture paths are hostile.
    testservice::PresenceScript Script() override {
        testservice::PresenceScript script = MemberScript();
        const IniConfig items(AssetsFolder() + "sample/items.ini");
        script.catalogue = testservice::ReadDemoCatalogue(IniConfig(AssetsFolder() + "sample/catalogue.ini"),
                                                          samplegen::ReadSampleItems(items));
        auto& listed = script.catalogue.items;
        const auto& c = script.catalogue;
        listed.push_back(Listed(c, "top01", 1, "蓝白条纹衫", samplegen::ThumbnailImagePath("top01")));
        listed.push_back(Listed(c, "hat01", 1, "红色礼帽", samplegen::ThumbnailImagePath("hat01")));
        listed.push_back(Listed(c, "skirt01", 1, "粉色格子裙", samplegen::ThumbnailImagePath("skirt01")));
        listed.push_back(Listed(c, "glasses01", 1, "圆框眼镜", samplegen::ThumbnailImagePath("glasses01")));
        listed.push_back(Listed(c, "trousers01", 2, "外面的图", "1/etc/passwd"));
        listed.push_back(Listed(c, "trousers01", 2, "上一层的图", "1res/image/../../../secret.png"));
        listed.push_back(Listed(c, "trousers01", 2, "很长的图", "1res/image/" + std::string(5000, 'a') + ".png"));
        return script;
    }

    // Frames of the program until done, within a generous bound: the network, window messages,
    // tasks, transfers, loads and queued events.
    bool RunUntil(const std::function<bool()>& done) {
        return PumpUntil(mApp.dispatcher, [&] {
            TickWhenDelivered(mLink, 1);
            mApp.transfers->DeliverResults();
            mServices->Tick();
            mApp.Tick(33);
            return done();
        });
    }
    void RunFrames(int frames) {
        int left = frames;
        RunUntil([&] { return --left <= 0; });
    }

    CastPanel* Shop() {
        TavlinWnd* studio = Helper::GetTavlinWnd();
        return studio ? dynamic_cast<CastPanel*>(studio->GetActivePanel()) : nullptr;
    }
    std::vector<ThumbnailWnd*> ShownCells() {
        std::vector<ThumbnailWnd*> shown;
        for (ThumbnailWnd* cell : Shop()->GetMaterialPanel().GetItemsPanel().GetThumbnailWnds()) {
            if (cell->IsWindowVisible()) shown.push_back(cell);
        }
        return shown;
    }
    // The shown cells' captions, with "+" after those that have their picture.
    std::vector<std::string> Captions() {
        std::vector<std::string> captions;
        for (ThumbnailWnd* cell : ShownCells()) {
            captions.push_back(cell->GetCaption().GetWindowText() + (cell->GetStrategy()->HasImage() ? "+" : ""));
        }
        return captions;
    }
    ThumbnailWnd* CellOf(const std::string& caption) {
        for (ThumbnailWnd* cell : ShownCells()) {
            if (cell->GetCaption().GetWindowText() == caption) return cell;
        }
        return nullptr;
    }
    std::vector<int32_t> SectionKinds() {
        std::vector<std::pair<int32_t, int32_t>> byTop;
        for (const auto& section : Shop()->GetBarPanel().GetBar().GetSections()) {
            byTop.emplace_back(section.header->GetWindowRect().top, section.header->GetDlgCtrlID());
        }
        std::sort(byTop.begin(), byTop.end());
        std::vector<int32_t> kinds;
        for (const auto& [top, id] : byTop) kinds.push_back(id);
        return kinds;
    }
    // The web host's requests for the path since the test began.
    int Requests(const std::string& path) {
        const auto requests = TheStudioHosts().web.GetRequests();
        int count = 0;
        for (size_t i = mMark; i < requests.size(); ++i) count += requests[i].path == path;
        return count;
    }
    bool RequestedContaining(const std::string& part) {
        for (const std::string& target : RequestsSince(mMark)) {
            if (target.find(part) != std::string::npos) return true;
        }
        return false;
    }
    // The share of the screen's pixels in the window's client area near the colour (0xRRGGBB).
    double Share(const ui::Wnd& window, uint32_t colour) {
        const win::RECT rect = window.GetWindowRect();
        if (mOnX) {
            mScreen->Capture();
            return mScreen->Share(rect, colour);
        }
        const std::vector<uint32_t> screen = win::ComposeScreen({1024, 768});
        int near = 0;
        for (int32_t y = rect.top; y < rect.bottom; ++y) {
            for (int32_t x = rect.left; x < rect.right; ++x) {
                const uint32_t pixel = screen[static_cast<size_t>(y) * 1024 + x];
                bool close = true;
                for (int shift = 0; shift < 24; shift += 8) {
                    close = close && std::abs(static_cast<int>((pixel >> shift) & 0xFF) -
                                              static_cast<int>((colour >> shift) & 0xFF)) <= 24;
                }
                near += close;
            }
        }
        return static_cast<double>(near) / (rect.Width() * rect.Height());
    }
    void WriteScreen(const std::string& name) {
        PumpMessages();
        if (mOnX) {
            mScreen->Capture();
            mScreen->WritePng(PicturePath(name));
        } else {
            EXPECT_TRUE(gdi::WriteScreenPng(PicturePath(name)));
        }
    }

    // The road a member takes through the shop: the dress-up items' first page with their pictures,
    // the second page, a category with its introduction, then the backpack.
    void BrowseTheShop(const std::string& picture) {
        SignIn();
        ASSERT_NE(OpenStudio(UsingType::Cast, "", CategoryType::Aspect), nullptr);
        ASSERT_NE(Shop(), nullptr);
        EXPECT_EQ(SectionKinds(), (std::vector<int32_t>{CategoryType::Face, CategoryType::Aspect, CategoryType::BodyCard}));
        // All dress-up items: the first page of 12, each with its picture from the web host.
        ASSERT_TRUE(RunUntil([&] {
            const auto captions = Captions();
            return captions.size() == 12 && std::all_of(captions.begin(), captions.end(),
                                                        [](const std::string& c) { return c.ends_with("+"); });
        })) << testing::PrintToString(Captions());
        EXPECT_EQ(Requests("/" + samplegen::ThumbnailPath("top01")), 1);
        EXPECT_EQ(Shop()->GetMaterialPanel().GetPageButtonPanel().GetPageText().GetWindowText(), "第1/2页");
        ASSERT_NE(CellOf("条纹上衣"), nullptr) << testing::PrintToString(Captions());
        EXPECT_GT(Share(*CellOf("条纹上衣")->GetPicture(), kTopBlue), 0.15);
        EXPECT_GT(Share(*CellOf("红帽子")->GetPicture(), kHatRed), 0.15);
        // Both tops show the one picture.
        EXPECT_GT(Share(*CellOf("蓝白条纹衫")->GetPicture(), kTopBlue), 0.15);

        // The next page: one more top and the three hostile paths, which show their captions only.
        PageButtonPanel& pages = Shop()->GetMaterialPanel().GetPageButtonPanel();
        pages.SendMessage(win::WM_COMMAND, static_cast<win::WPARAM>(PageButtonPanel::kNextId | (ui::BN_CLICKED << 16)), 0);
        ASSERT_TRUE(RunUntil([&] {
            const auto captions = Captions();
            return pages.GetPageText().GetWindowText() == "第2/2页" && captions.size() == 4 && captions[0] == "圆框眼镜+";
        })) << testing::PrintToString(Captions());
        RunFrames(30);
        EXPECT_EQ(Captions(), (std::vector<std::string>{"圆框眼镜+", "外面的图", "上一层的图", "很长的图"}));
        for (const char* caption : {"外面的图", "上一层的图", "很长的图"}) {
            ThumbnailWnd* cell = CellOf(caption);
            ASSERT_NE(cell, nullptr);
            EXPECT_TRUE(cell->GetCaption().IsWindowVisible()) << caption;
        }
        EXPECT_FALSE(RequestedContaining("passwd"));
        EXPECT_FALSE(RequestedContaining("secret"));

        // The tops, with their introduction's name, text and picture beside the figure.
        CategoryTree& tree = Shop()->GetBarPanel().GetBar().GetSectionPanel(CategoryType::Aspect)->GetTree();
        tree.SelectCategoryById(1);
        IntroPanel& intro = *Shop()->GetPreviewPanel().GetIntroPanel();
        ASSERT_TRUE(RunUntil([&] {
            return intro.IsWindowVisible() && intro.GetName().GetWindowText() == "上装" && intro.GetPicture().HasImage() &&
                   Captions().size() == 7;
        })) << intro.GetName().GetWindowText();
        EXPECT_EQ(Requests("/" + samplegen::IntroPicturePath("top01")), 1);
        const std::vector<std::string> tops{"条纹上衣+", "绿色西装+", "西装上衣+", "蓝白条纹衫+", "红色礼帽+", "粉色格子裙+", "圆框眼镜+"};
        EXPECT_TRUE(RunUntil([&] { return Captions() == tops; })) << testing::PrintToString(Captions());
        EXPECT_GT(Share(intro.GetPicture(), kTopBlue), 0.1);
        WriteScreen(picture);

        // The backpack: its one section and the "show all" box over the member's items.
        TavlinWnd* studio = Helper::GetTavlinWnd();
        int32_t pack = UsingType::Pack;
        Send(EventType::UserInterface, UEC::SelectTab, &pack);
        mApp.dispatcher.DispatchAll();
        ASSERT_EQ(studio->GetWndLogic().GetUsingType(), UsingType::Pack);
        auto* backpack = dynamic_cast<PackPanel*>(studio->GetActivePanel());
        ASSERT_NE(backpack, nullptr);
        CursorButton* filter = backpack->GetMaterialPanel().GetCaptionPanel().GetFilterButton();
        ASSERT_NE(filter, nullptr);
        EXPECT_TRUE(RunUntil([&] { return filter->IsWindowVisible(); }));
    }

    bool mOnX;
    size_t mMark = 0;
    std::unique_ptr<web::Screen> mScreen;
    std::unique_ptr<TestServices> mServices;
    std::shared_ptr<ResourceManager> mResources;
};

TEST_F(ShopTabTest, AMemberBrowsesTheShopsPicturesPageByPageAndOpensTheBackpack) {
    BrowseTheShop("shop_tab.png");
}

class ShopTabOnXvfbTest : public ShopTabTest {
protected:
    ShopTabOnXvfbTest() : ShopTabTest(true) {}
};

TEST_F(ShopTabOnXvfbTest, TheSameRoadOnAnXServer) {
    ASSERT_TRUE(mScreen && mScreen->Open());
    BrowseTheShop("shop_tab_x11.png");
}

}  // namespace
}  // namespace tavlin::test
