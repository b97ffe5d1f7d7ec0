/*
 * Runs a member's dress-up purchases end to end on one machine: a presence server and a web host
 * on loopback, the client logic between them, and a composed screen whose pixels are checked. The
 * fixture's constructor installs process-wide hooks, SetUp starts the servers and the transfers,
 * SignIn brings up the desktop figure, and OpenShop then adds the tab with its preview. Nothing
 * advances by itself: Frame moves network, transfers, loads and rendering on by one step, and
 * RunUntil repeats it until a condition holds. Tests check both state (worn items, balance,
 * uploads) and the colours visible in captured rectangles.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "library/client/desktop/DesktopLogic.h"
#include "library/client/items/BuyItemProcessor.h"
#include "library/client/movie/ComposeSceneLogic.h"
#include "library/client/net/ItemInfoMap.h"
#include "library/client/net/PresenceLinkman.h"
#include "library/client/net/TvThreadManager.h"
#include "library/client/resource/Model2dLoader.h"
#include "library/client/resource/PreloadRegistry.h"
#include "library/client/resource/ResourcePreloader.h"
#include "library/client/scene/DesktopFigureLookup.h"
#include "library/client/scene/Role.h"
#include "library/client/scene/RoleSprite.h"
#include "library/client/scene/Scene.h"
#include "library/client/scene/SceneSprite.h"
#include "library/client/scene/Viewers.h"
#include "library/client/session/SessionHooks.h"
#include "library/client/studio/itemuse/UseFaceItemLogic.h"
#include "library/client/studio/logic/CategoryKinds.h"
#include "library/client/studio/logic/UploadSnapshotLogic.h"
#include "library/client/studio/tabs/CastLogic.h"
#include "library/client/studio/window/ConfirmBox.h"
#include "library/client/studio/window/FaceAdjustPanel.h"
#include "library/client/ui/DialogManager.h"
#include "library/client/ui/PiercedTargetWindow.h"
#include "library/client/ui/ResourceFormat.h"
#include "library/client/ui/WndZOrderManager.h"
#include "library/common/Event.h"
#include "library/common/Helper.h"
#include "library/common/IniConfig.h"
#include "library/common/InputManager.h"
#include "library/common/LEC.h"
#include "library/common/Random.h"
#include "library/common/UEC.h"
#include "library/common/UserInfo.h"
#include "platform/gdi/ScreenShot.h"
#include "platform/ui/StringTable.h"
#include "platform/win/Display.h"
#include "platform/win/Window.h"
#include "tavlin_client/resources/ProgramResources.h"
#include "tests/library/client/desktop/TestDesktop.h"
#include "tests/library/client/movie/PreviewAnnouncement.h"
#include "tests/library/client/net/LinkTestSupport.h"
#include "tests/library/client/resource/ResourceTestSupport.h"
#include "tests/library/client/scene/SampleSceneApp.h"
#include "tests/library/client/ui/ProgramHome.h"
#include "tests/support/MessagePump.h"
#include "tests/support/Pictures.h"
#include "tools/samplegen/SampleItems.h"
#include "tools/samplegen/SampleSet.h"
#include "tools/testservice/DemoCatalogue.h"
#include "tools/testservice/PresenceServer.h"
#include "tools/testservice/web/WebHost.h"

namespace tavlin::test {
namespace {

constexpr int32_t kMember = 1000;
constexpr const char* kSession = "demo-session";
constexpr int32_t kPoints = 1000;
constexpr int32_t kFaceTexture = 1900;
constexpr win::SIZE kScreen{1024, 768};
constexpr win::RECT kPreview{40, 40, 280, 220};      // the studio's preview window, 240 x 180
constexpr uint32_t kJacketColour = 0xFF2E7D52;        // the suit's green
constexpr uint32_t kPhotoSkin = 0xFFD69A6A;           // the face in the sample photo

// Compares the three low bytes separately and leaves out the top one, alpha. With tolerance 30
// against 0xFF2E7D52, the channel 0x2E (46) may lie between 16 and 76; a single channel outside
// its range is enough for false.
bool Near(uint32_t a, uint32_t b, int tolerance) {
    for (int shift : {0, 8, 16}) {
        if (std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF)) > tolerance) return false;
    }
    return true;
}

// A rectangle of the composed screen.
struct Shot {
    std::vector<uint32_t> pixels;
    win::RECT rect{};
    int Count(uint32_t colour, int tolerance) const {
        return static_cast<int>(std::count_if(pixels.begin(), pixels.end(), [&](uint32_t p) { return Near(p, colour, tolerance); }));
    }
    bool Write(const std::string& name) const {
        return gdi::WritePixelsPng(PicturePath(name), pixels, win::SIZE{rect.Width(), rect.Height()});
    }
};

// Composes the whole screen and copies the rectangle row by row, so pixels holds Width times
// Height entries, as Write needs. Pixel (40, 40), the preview's corner, is at 40 * 1024 + 40 =
// 41000. The rectangle must lie within the screen, as the copy does not clip; an empty one gives
// an empty shot whose counts are zero.
Shot Capture(const win::RECT& rect) {
    const std::vector<uint32_t> screen = win::ComposeScreen(kScreen);
    Shot shot;
    shot.rect = rect;
    for (int32_t y = rect.top; y < rect.bottom; ++y) {
        for (int32_t x = rect.left; x < rect.right; ++x) shot.pixels.push_back(screen[static_cast<size_t>(y) * kScreen.cx + x]);
    }
    return shot;
}

// The sample scene's frame on the 1024 x 768 screen with what the studio and the desktop figure
// use: input, random source, z-order groups, transfers and the snapshot uploader.
class StudioApp : public SceneIntegrationApp {
public:
    explicit StudioApp(const std::string& folder) : SceneIntegrationApp(folder, {1024, 768}) {
        engine->SetViewerFactory(&CreateSceneViewer);
        InstallPreloaders(*resources);
        resources->SetLoader(LoaderKind::Image, std::make_unique<ImageLoader>(resources->GetPromisee(), *resources));
        manager = std::make_unique<SpriteManager>(&input);
    }
    InputManager* GetInputManager() override { return &input; }
    Random* GetRandom() override { return &random; }
    WndZOrderManager* GetWndZOrderManager() override { return &zOrder; }
    TvThreadManager* GetThreadManager() override { return transfers; }
    UploadSnapshotLogic* GetUploadSnapshotLogic() override { return &snapshots; }

    InputManager input;
    // A fixed seed makes the sequence of random numbers the same in each run.
    Random random{7};
    WndZOrderManager zOrder;
    // Borrowed from the fixture, which sets it in SetUp and clears it before the manager is
    // destroyed; null outside that span.
    TvThreadManager* transfers = nullptr;
    UploadSnapshotLogic snapshots;
};

// The demo member signs in to the stand-in service with the sample set: the presence server keeps
// the member's shop (the first outfit on the default female body, the points), the web host holds
// the set under its web paths and sells the faces made from a photo. The shop's dress-up tab runs
// over the member's desktop figure with its preview in a window and the face adjust panel shown;
// the studio's buttons are the events they send. Headless.
class DressUpServiceTest : public LoopbackTest {
protected:
    DressUpServiceTest() {
        // The same set is written twice, in the local layout for the client and in the web layout
        // for the host, before anything below reads from either folder.
        EXPECT_TRUE(samplegen::WriteSampleSet(home.Path(), false));
        EXPECT_TRUE(samplegen::WriteSampleSet(webFolder.Path(), true));
        EXPECT_TRUE(app.engine->CreateDevice());
        app.clock.Start();
        InstallPiercedTargetWindows();
        // The hooks are process-wide and this lambda captures the fixture, so the destructor has
        // to clear it along with the others.
        Helper::Hooks().itemInfoMap = [this] { return &itemMap; };
        Helper::Hooks().skinBackgroundColor = [](int32_t) -> uint32_t { return 0x00FFF5ECu; };  // the skin's light blue
        PreloadRegistry::Install();
        resources::RegisterProgramResources();
        ui::SetStringLanguage(ui::kLanguageChinese);
        Helper::SetStringResourceSource([](int32_t id) { return ui::LoadString(id); });
        Helper::Hooks().promptBox = [this](const std::string& text, win::HWND, bool, uint32_t) { prompts.push_back(text); };
        ConfirmBox::InstallHooks();
        UserInfo& user = UserInfo::GetInstance();
        user.mSessionId = kSession;
        user.mGender = 1;
        DesktopLogic::ResetFirstLoadForTests();
        DesktopLogic::Instance()->Init();
    }
    ~DressUpServiceTest() override {
        // The probe's callback dereferences panel, so it goes first. The panel is a child of host
        // and is destroyed before its parent window, and the tab goes before the preview window it
        // was told about.
        panelProbe.reset();
        cast.reset();
        panel.reset();
        if (host.GetSafeHwnd()) host.DestroyWindow();
        if (preview) win::DestroyWindow(preview);
        ConfirmBox::DestroyInstance();
        DialogManager::GetInstance().DestroyAllDialogs();
        DesktopLogic::Fini();
        app.Tick(33);
        BuyItemProcessor::FreeFinished();
        Helper::Hooks().itemInfoMap = nullptr;
        Helper::Hooks().skinBackgroundColor = nullptr;
        Helper::Hooks().promptBox = nullptr;
        Helper::SetStringResourceSource(nullptr);
        PreloadRegistry::Clear();
        DesktopFigureLookup::Set(nullptr);
        SceneLogic::SetSelfRoleNameSource(nullptr);
        GetSessionHooks().isDefaultLoaded = nullptr;
        GetSessionHooks().defaultBodyCard = nullptr;
        UserInfo::GetInstance().mSessionId.clear();
        UserInfo::GetInstance().mTokens = 0;
        RemovePiercedTargetWindows();
    }
    void SetUp() override {
        LoopbackTest::SetUp();
        const IniConfig ini(home.Path() + "sample/items.ini");
        sample = samplegen::ReadSampleItems(ini);
        server = std::make_unique<testservice::PresenceServer>(MemberScript(ini));
        ASSERT_TRUE(server->Start());
        ASSERT_TRUE(web.Start());
        web.SetMember(kMember, kSession);
        testservice::FaceSale sale;
        sale.tokens = kPoints;
        sale.textureTemplateId = kFaceTexture;
        for (const char* face : {"fphotoface", "mphotoface"}) sale.prices[Sample(face).templateId] = Sample(face).price;
        web.SetFaceSale(sale);
        TransferSettings settings;
        settings.webHost = [this] { return web.GetHostOption(); };
        settings.nextRandom = [] { return 1; };
        settings.localFolder = home.Path();
        transfers = std::make_unique<TvThreadManager>(settings);
        app.transfers = transfers.get();
        // Downloads asked of the sample services go to the transfer manager and so to the web
        // host; Frame later brings the results in through DeliverResults.
        app.services.forward = [this](const std::string& webPath, const std::string& localPath,
                                      DownloadCallbackListener& listener) {
            transfers->DownloadResource(webPath, localPath, &listener);
            return true;
        };
    }
    void TearDown() override {
        // Users stop before what they use: the link ends before its server, the forwarder and the
        // app's raw pointer are cleared before the transfer manager goes, and the web host stops
        // after the manager is gone.
        link.Fini();
        server->Stop();
        app.services.forward = nullptr;
        app.transfers = nullptr;
        transfers.reset();
        web.Stop();
        LoopbackTest::TearDown();
    }

    testservice::PresenceScript MemberScript(const IniConfig& ini) {
        testservice::PresenceScript script;
        script.accountId = kMember;
        script.sessionId = kSession;
        script.role.userId = kMember;
        script.role.bodyType = 1;
        script.role.name = "demo";
        // The balance is read when the script is made, in SetUp, which runs after the
        // constructors; a derived fixture can therefore lower it in its constructor. The shop's
        // own points stay at kPoints, whatever the balance is.
        script.role.token = balance;
        script.token = balance;
        for (const auto& [id, item] : sample) script.items.push_back(item);
        script.usingItems = samplegen::ReadSampleOutfit(ini, "outfit1");
        for (const samplegen::SampleCard& card : samplegen::ReadSampleCards(ini)) {
            script.shop.cardContents[card.card.templateId] = card.content;
            // The contents of all cards go to the shop, while fcard alone is worn. The outfit and
            // owned lists are copied from usingItems after this loop, so they include it.
            if (card.card.name == "fcard") script.usingItems.push_back(card.card);
        }
        script.idleAnimations.basic = Sample("idle");
        script.shop.outfit = script.usingItems;
        script.shop.owned = script.usingItems;
        script.shop.points = kPoints;
        return script;
    }
    ItemInfo Sample(const std::string& name) const { return samplegen::FindSampleItem(sample, name); }
    // The catalogue's record of an item, as a shop thumbnail hands it over (not owned, the shop's name).
    ItemInfo Shop(const std::string& name) const {
        // The name is resolved to a template id in the sample set, then that id is searched for in
        // the catalogue. An item that is not listed marks the test as failed and yields an empty
        // record, so the caller still runs on.
        const testservice::PresenceCatalogue catalogue =
            testservice::ReadDemoCatalogue(IniConfig(home.Path() + "sample/catalogue.ini"), sample);
        for (const testservice::CatalogueItem& listed : catalogue.items) {
            if (listed.item.templateId == Sample(name).templateId) return listed.item;
        }
        ADD_FAILURE() << name << " is not sold";
        return {};
    }

    void SignIn() {
        int32_t port = server->Port();
        std::string host = "127.0.0.1";
        // Each request waits for a delivery before the next is sent, since login needs the
        // connection and the role request needs the login.
        SendLogic(app.dispatcher, LEC::ConnectPresenceServer, &port, {}, &host);
        ASSERT_TRUE(TickWhenDelivered(link, kWaitMs));
        LoginPresenceReq login{kMember, kSession};
        SendLogic(app.dispatcher, LEC::LoginPresence, &login);
        ASSERT_TRUE(TickWhenDelivered(link, kWaitMs));
        SendLogic(app.dispatcher, LEC::RoleInfoReq);
        // A loaded figure is not enough: the body card has to be on it too, because the tab builds
        // its edited figure from what the desktop figure wears.
        ASSERT_TRUE(RunUntil([&] { return Loaded(DesktopFigure()) && DesktopRole()->GetBodycardItem(); }));
    }
    // The shop's dress-up tab with its preview window and the face adjust panel.
    void OpenShop() {
        ASSERT_TRUE(host.CreateEx(0, "", "studio", win::WS_POPUP | win::WS_VISIBLE, {300, 40, 700, 300}, nullptr, 0));
        panel = std::make_unique<FaceAdjustPanel>();
        ASSERT_TRUE(panel->Create({0, 0, 370, 220}, &host, 10, 0, win::WS_CHILD | win::WS_VISIBLE));
        // The probe passes GetFaceAdjustPanel on to the panel and drops other codes. It is set up
        // before the tab enters, so the request can be answered from then on.
        panelProbe = std::make_unique<EventProbe>(app.dispatcher, EventType::Logic, [this](Event* e) {
            if (e->GetCode() == LEC::GetFaceAdjustPanel) panel->Handle(e);
        });
        cast = std::make_unique<CastLogic>();
        cast->Enter();
        preview = win::CreateWindowEx(0, "render_test_window", "preview", win::WS_POPUP, kPreview.left, kPreview.top,
                                      kPreview.Width(), kPreview.Height(), nullptr, 0, nullptr);
        win::ShowWindow(preview, win::SW_SHOWNOACTIVATE);
        AnnouncePreview(preview);
        ASSERT_TRUE(RunUntil([&] { return Loaded(EditedFigure()); }));
    }
    void SelectKind(CategoryType::Enum kind) {
        Helper::SendEvent(EventType::Logic, LEC::SelectCategoryType, kind);
        Frame();
    }
    // The save button: the purchase token step first.
    void PressSave() {
        // The event is handed to the processor instead of being sent, so the balance is fetched
        // before SaveCast is acted on; the outcome comes over later frames.
        Event* event = Event::Acquire();
        event->SetType(EventType::UserInterface);
        event->SetCode(UEC::SaveCast);
        ASSERT_TRUE(BuyItemProcessor::Start(event));
    }

    // One frame: the network's blocks, window messages, transfers, tasks, loads, sprites, the
    // preview and queued events.
    void Frame(uint32_t milliseconds = 33) {
        // The order carries data through in one frame: blocks and finished transfers come in
        // before the tasks and loads that use them, sprites are updated before they are rendered,
        // and events queued on the way are dispatched last.
        TickWhenDelivered(link, 2);
        PumpMessages();
        transfers->DeliverResults();
        app.Tick(milliseconds);
        app.services.Tick();
        app.manager->Update(33);
        app.manager->Render();
        if (cast) cast->GetSceneLogic()->Update(33, true);
        app.dispatcher.DispatchAll();
    }
    bool RunUntil(const std::function<bool()>& done, int frames = 900) {
        // The condition is tested before each frame, so one that already holds costs no frame, and
        // once more at the end. The default 900 frames of 33 ms are 29.7 seconds of simulated
        // time, after which a condition still unmet gives false.
        for (int frame = 0; frame < frames && !done(); ++frame) Frame();
        return done();
    }
    static bool Loaded(RoleSprite* figure) { return figure && !figure->IsLoading() && figure->GetRole(); }
    RoleSprite* DesktopFigure() { return DesktopLogic::Instance()->GetDefaultRoleSprite(); }
    Role* DesktopRole() { return DesktopFigure() ? DesktopFigure()->GetRole() : nullptr; }
    RoleSprite* EditedFigure() {
        SceneSprite* sprite = cast ? cast->GetSceneLogic()->GetSprite() : nullptr;
        return sprite ? sprite->GetFirstRoleSprite() : nullptr;
    }
    win::RECT DesktopWindow() {
        win::RECT rect{};
        SceneLogicAdapter* logic = DesktopLogic::Instance()->GetSceneLogic(kMember);
        // With no figure window the rectangle stays empty and a capture of it counts nothing.
        if (logic && logic->GetSprite()) win::GetWindowRect(logic->GetSprite()->GetHwnd(), &rect);
        return rect;
    }
    // The face: the middle of the upper half of the preview, where the head is.
    static win::RECT FaceArea() { return {kPreview.left + 90, kPreview.top + 10, kPreview.left + 150, kPreview.top + 70}; }
    // The face category, the face's head and mask, then the member's photo (a copy of the sample's).
    void PutOnPhotoFace(ItemInfo face) {
        SelectKind(CategoryType::Face);
        ASSERT_TRUE(RunUntil([&] { return Loaded(EditedFigure()); }));
        Helper::SendEvent(EventType::UserInterface, UEC::AddFaceItem, &face);
        ASSERT_TRUE(RunUntil([&] { return Loaded(EditedFigure()) && EditedFigure()->GetRole()->HasItem(face.templateId); }));
        // The photo is a copy in the home folder, so the sample file itself stays as it was; an
        // earlier copy is overwritten.
        std::string photo = home.Path() + "photo01.jpg";
        std::filesystem::copy_file(home.Path() + "sample/photo01.jpg", photo, std::filesystem::copy_options::overwrite_existing);
        Helper::SendEvent(EventType::UserInterface, UEC::SelectUserPhoto, &photo);
        // Loaded alone could hold at once with the face as it was before the photo, so the wait
        // also looks for the photo's skin colour. The area is x 130 to 190, y 50 to 110 on the
        // screen, 3600 pixels, of which more than 40 must match.
        ASSERT_TRUE(RunUntil([&] { return Loaded(EditedFigure()) && Capture(FaceArea()).Count(kPhotoSkin, 20) > 40; }));
    }
    int Snapshots() const {
        int count = 0;
        for (const auto& upload : web.GetUploads()) count += upload.path == "/client/user/save_snapshot";
        return count;
    }
    bool Settled() { return Loaded(EditedFigure()) && Loaded(DesktopFigure()) && cast->GetFaceLogic()->IsEmpty(); }

    int32_t balance = kPoints;  // what the token step brings
    // Declaration order matters from here on: app takes its folder from home, web from webFolder
    // and link its dispatcher from app, and destruction runs in reverse.
    ProgramHome home{kMember};
    TempFolder webFolder;
    StudioApp app{home.Path()};
    Desktop desktop{kScreen};
    ItemInfoMap itemMap;
    std::map<int32_t, ItemInfo> sample;
    std::unique_ptr<testservice::PresenceServer> server;
    testservice::WebHost web{webFolder.Path()};
    std::unique_ptr<TvThreadManager> transfers;
    PresenceLinkman link{app.dispatcher};
    std::vector<std::string> prompts;
    ui::Wnd host;
    std::unique_ptr<FaceAdjustPanel> panel;
    std::unique_ptr<EventProbe> panelProbe;
    win::HWND preview = nullptr;
    std::unique_ptr<CastLogic> cast;
};

// The member dresses the figure in the suit's jacket and saves it (token, cart, purchase, outfit:
// one snapshot pair), then puts on the face made from a photo, chooses the sample photo and buys
// the face: the preview before and after and the desktop figure in its new look are written as
// pictures, and both figures show the green jacket and the photo's face.
TEST_F(DressUpServiceTest, TheMemberDressesSavesAndSwapsTheFaceWithAPhoto) {
    SignIn();
    OpenShop();
    for (int frame = 0; frame < 5; ++frame) Frame();
    const Shot before = Capture(kPreview);
    EXPECT_TRUE(before.Write("dressup_preview_before.png"));
    // There is no green at the start, so the green counted at the end must come from the jacket.
    EXPECT_EQ(before.Count(kJacketColour, 30), 0);
    EXPECT_LT(Capture(FaceArea()).Count(kPhotoSkin, 20), 10);  // a few edge pixels at most

    // The jacket tried on, then saved through the token step and the cart's confirmation.
    SelectKind(CategoryType::Aspect);
    ItemInfo jacket = Shop("suit01top");
    Helper::SendEvent(EventType::UserInterface, UEC::AddAspectItem, &jacket);
    ASSERT_TRUE(RunUntil([&] { return Loaded(EditedFigure()) && EditedFigure()->GetRole()->HasItem(jacket.templateId); }));
    PressSave();
    ASSERT_TRUE(RunUntil([] { return ConfirmBox::IsShown(); })) << ::testing::PrintToString(prompts);
    ConfirmBox::GetInstance()->OnOK();
    // The save has two effects that arrive separately, the jacket on the desktop figure and one
    // snapshot upload, so the wait asks for both.
    ASSERT_TRUE(RunUntil([&] { return DesktopRole() && DesktopRole()->HasItem(jacket.templateId) && Snapshots() == 1; }))
        << ::testing::PrintToString(prompts);
    // Thirty more frames give a surplus upload time to show; the count must still be one.
    for (int frame = 0; frame < 30; ++frame) Frame();
    EXPECT_EQ(Snapshots(), 1);

    // The face from a photo, then the purchase.
    const ItemInfo face = Shop("fphotoface");
    PutOnPhotoFace(face);
    PressSave();
    ASSERT_TRUE(RunUntil([] { return ConfirmBox::IsShown(); })) << ::testing::PrintToString(prompts);
    EXPECT_EQ(UserInfo::GetInstance().mTokens, kPoints - jacket.price);  // the token step's balance, the jacket paid
    EXPECT_EQ(ConfirmBox::GetInstance()->GetText(),
              "确认使用：[" + face.name + "]脸型，\n需要支付" + std::to_string(face.price) + "积分。");
    EXPECT_TRUE(ConfirmBox::GetInstance()->IsOkEnabled());
    ConfirmBox::GetInstance()->OnOK();
    // Three results arrive at different times: the host's balance falls below 1000, the second
    // snapshot comes in, and both figures finish loading with the face logic emptied.
    ASSERT_TRUE(RunUntil([&] { return web.GetFaceSale().tokens < kPoints && Snapshots() == 2 && Settled(); }))
        << ::testing::PrintToString(prompts);
    for (int frame = 0; frame < 30; ++frame) Frame();
    // Each purchase names what was bought.
    EXPECT_EQ(prompts, (std::vector<std::string>{FormatResourceString(783, jacket.name),
                                                 FormatResourceString(783, face.name)}));

    const Shot after = Capture(kPreview);
    EXPECT_TRUE(after.Write("dressup_preview_after.png"));
    // The preview has 240 * 180 = 43200 pixels, so more than 300 asks for a clearly visible patch
    // of green and not for a particular shape.
    EXPECT_GT(after.Count(kJacketColour, 30), 300);
    EXPECT_GT(Capture(FaceArea()).Count(kPhotoSkin, 20), 40);
    const Shot figure = Capture(DesktopWindow());
    EXPECT_TRUE(figure.Write("dressup_desktop_after.png"));
    EXPECT_GT(figure.Count(kJacketColour, 30), 300);
    EXPECT_GT(figure.Count(kPhotoSkin, 20), 20);
    ASSERT_NE(DesktopRole()->GetFaceItem(), nullptr);
    EXPECT_EQ(DesktopRole()->GetFaceItem()->GetImagePath(), "/res/face/1000-1.jpg");  // kept by the web host
    EXPECT_EQ(Snapshots(), 2);
}

class DressUpShortOfPointsTest : public DressUpServiceTest {
protected:
    // Runs before SetUp, so the presence server is scripted with a balance of 100, while the web
    // host's sale still starts at 1000.
    DressUpShortOfPointsTest() { balance = 100; }
};

// With a balance below the face's price the confirmation disables OK; cancelled, nothing is sold.
TEST_F(DressUpShortOfPointsTest, TheFacesConfirmationCannotBeAcceptedAndNothingIsSold) {
    SignIn();
    OpenShop();
    const ItemInfo face = Shop("fphotoface");
    // Guards the premise: with a price of 100 or less the balance would cover the face, and a
    // disabled OK could not be expected.
    ASSERT_GT(face.price, balance);
    PutOnPhotoFace(face);
    PressSave();
    ASSERT_TRUE(RunUntil([] { return ConfirmBox::IsShown(); })) << ::testing::PrintToString(prompts);
    EXPECT_EQ(UserInfo::GetInstance().mTokens, balance);
    EXPECT_FALSE(ConfirmBox::GetInstance()->IsOkEnabled());
    ConfirmBox::GetInstance()->OnCancel();
    // Cancelling must have no late effect either: frames go on so that an upload or a sale would
    // have time to happen.
    for (int frame = 0; frame < 30; ++frame) Frame();
    EXPECT_TRUE(web.GetUploads().empty());
    EXPECT_EQ(web.GetFaceSale().tokens, kPoints);
    EXPECT_TRUE(cast->GetFaceLogic()->IsEmpty());
}

}  // namespace
}  // namespace tavlin::test
