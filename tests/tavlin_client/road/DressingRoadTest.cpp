#include "tests/tavlin_client/road/RoadSuite.h"

#include <algorithm>
#include <charconv>
#include <functional>
#include <string_view>

#include "library/client/movie/ComposeSceneLogic.h"
#include "library/client/scene/Role.h"
#include "library/client/scene/RoleSprite.h"
#include "library/client/scene/SceneSprite.h"
#include "library/client/studio/itemuse/PurchasesOut.h"
#include "library/client/studio/tabs/CastLogic.h"
#include "library/client/studio/window/ConfirmBox.h"
#include "library/client/studio/window/ImageAdjustWnd.h"
#include "library/client/studio/window/TavlinWnd.h"
#include "library/client/ui/PromptBox.h"
#include "library/common/Helper.h"
#include "library/common/HelperHooks.h"
#include "library/common/UserInfo.h"
#include "library/common/UsingType.h"
#include "platform/gdi/Image.h"
#include "platform/ui/FileDialog.h"
#include "tests/ScopedEnv.h"

namespace tavlin::test {
namespace {

constexpr int kSaveButtonId = 2048;  // the dress-up tab's save button, a picture without a caption

// A shown descendant (depth first) by its control id.
win::HWND DescendantWithId(win::HWND parent, int id) {
    for (win::HWND child = win::GetWindow(parent, win::GW_CHILD); child;
         child = win::GetWindow(child, win::GW_HWNDNEXT)) {
        if (!win::IsWindowVisible(child)) continue;
        if (win::GetWindowLongPtr(child, win::GWLP_ID) == id) return child;
        if (win::HWND found = DescendantWithId(child, id)) return found;
    }
    return nullptr;
}

// The middle third of the studio's figure preview, where the figure stands.
std::optional<win::RECT> Preview() {
    const std::optional<Shown> studio = Studio();
    const win::HWND preview = studio ? ChildWithText(studio->hwnd, "PreviewWnd") : nullptr;
    if (!preview) return std::nullopt;
    const win::RECT rect = RectOf(preview);
    const int32_t third = (rect.right - rect.left) / 3;
    return win::RECT{rect.left + third, rect.top, rect.right - third, rect.bottom};
}

// The studio's confirmation of the title, with its OK button.
std::optional<Shown> Confirmation(const std::string& title) {
    const std::optional<Shown> box = Titled(title);
    return box && ChildWithText(box->hwnd, "确定") ? box : std::nullopt;
}

constexpr int kBuyButtonId = 4099;  // a shop cell's buy button, shown while the mouse is over the cell
constexpr int kRefreshButtonId = 2;  // the points line's refresh button

// The studio's points line: "我的积分：" and the points, right aligned.
std::string PointsCaption(int32_t points) {
    std::string number = std::to_string(points);
    return "我的积分：" + std::string(number.size() < 10 ? 10 - number.size() : 0, ' ') + number;
}

// The points line showing these points, with its refresh button.
std::optional<win::RECT> PointsLine(int32_t points) {
    const std::optional<Shown> studio = Studio();
    const win::HWND caption = studio ? ChildWithText(studio->hwnd, PointsCaption(points)) : nullptr;
    const win::HWND refresh = caption ? ChildWithId(win::GetParent(caption), kRefreshButtonId) : nullptr;
    if (!refresh) return std::nullopt;
    const win::RECT a = RectOf(caption);
    const win::RECT b = RectOf(refresh);
    return win::RECT{std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
                     std::max(a.bottom, b.bottom)};
}

// The picture of the shop cell captioned `caption`.
win::RECT CellPicture(const std::string& caption) {
    const win::RECT cell = RectOf(win::GetParent(ChildWithText(Studio()->hwnd, caption)));
    return {cell.left + 8, cell.top + 4, cell.left + 108, cell.top + 79};
}

constexpr int kSelectPhotoId = 1149;  // the face page's choose-photo button

// The confirmation with this line, with its OK button.
std::optional<Shown> ConfirmationWith(const std::string& line) {
    for (const Shown& window : ShownWindows()) {
        if (ChildWithText(window.hwnd, line) && ChildWithText(window.hwnd, "确定")) return window;
    }
    return std::nullopt;
}

// The face page's photo window.
std::optional<win::RECT> FaceAdjust() {
    const std::optional<Shown> studio = Studio();
    const win::HWND photo = studio ? ChildWithText(studio->hwnd, "ImageAdjustWnd") : nullptr;
    return photo ? std::optional<win::RECT>(RectOf(photo)) : std::nullopt;
}

// The face page's row of cells, from the first face to the photo face, with their captions.
std::optional<win::RECT> FaceCells() {
    const std::optional<Shown> studio = Studio();
    if (!studio) return std::nullopt;
    const win::HWND first = ChildWithText(studio->hwnd, "甜甜笑脸");
    const win::HWND last = ChildWithText(studio->hwnd, "照片换脸");
    if (!first || !last) return std::nullopt;
    const win::RECT a = RectOf(win::GetParent(first));
    const win::RECT b = RectOf(win::GetParent(last));
    return win::RECT{a.left, a.top, b.right, b.bottom};
}

// The figure's head in the preview.
std::optional<win::RECT> Head() {
    std::optional<win::RECT> middle = Preview();
    if (middle) middle->bottom = middle->top + 90;
    return middle;
}

std::optional<win::RECT> OwnFigureRect() {
    return OwnFigure() ? std::optional<win::RECT>(OwnFigure()->rect) : std::nullopt;
}

// The card's portrait: the picture window in the master window, on the screen.
win::HWND PictureWindowIn(win::HWND parent) {
    for (win::HWND child = win::GetWindow(parent, win::GW_CHILD); child; child = win::GetWindow(child, win::GW_HWNDNEXT)) {
        const ui::Wnd* window = ui::Wnd::FromHandlePermanent(child);
        if (window && window->GetRuntimeClassName() == "DynamicImage") return child;
        if (win::HWND inner = PictureWindowIn(child)) return inner;
    }
    return nullptr;
}

std::optional<win::RECT> CardPortrait() {
    const std::optional<Shown> master = Master();
    win::HWND picture = master ? PictureWindowIn(master->hwnd) : nullptr;
    return picture ? std::optional<win::RECT>(RectOf(picture)) : std::nullopt;
}

// The 60 x 60 portrait shows the whole head under the red hat: plain ground inside the card's frame
// along its top and beside the head, the hat's red in its upper half, the head in the middle, and
// the chin and neck below, uncovered by any note.
bool WholeHeadUnderTheHat(const win::RECT& rect) {
    constexpr int32_t kSide = 60;
    constexpr int32_t kFrame = 3;  // the card's rounded frame lies over the picture's edge
    const std::vector<uint32_t> pixels = Grab(rect);
    if (rect.right - rect.left != kSide || rect.bottom - rect.top != kSide || pixels.size() != kSide * kSide) return false;
    const auto at = [&pixels](int32_t x, int32_t y) { return pixels[static_cast<size_t>(y * kSide + x)]; };
    const uint32_t ground = at(kFrame + 1, kFrame + 1);
    int32_t left = kSide, right = 0, top = kSide, red = 0;
    for (int32_t y = kFrame; y < 42; ++y) {
        for (int32_t x = kFrame; x < kSide - kFrame; ++x) {
            const uint32_t pixel = at(x, y);
            if (Near(pixel, ground, 12)) continue;
            if (y < kFrame + 2) return false;
            left = std::min(left, x);
            right = std::max(right, x + 1);
            top = std::min(top, y);
            const int r = pixel >> 16 & 0xFF, g = pixel >> 8 & 0xFF, b = pixel & 0xFF;
            red += y < 30 && r > 150 && g < 90 && b < 90;
        }
    }
    int32_t neck = 0;
    for (int32_t y = 42; y < kSide - kFrame; ++y) {
        for (int32_t x = 22; x < 38; ++x) neck += !Near(at(x, y), ground, 12) && !Near(at(x, y), 0xFFFFFF, 12);
    }
    return red > 80 && left >= kFrame + 2 && right <= kSide - kFrame - 2 && top <= 20 &&
           std::abs(left + right - kSide) <= 6 && neck > 150;
}

// Brings the master window forward from the tray, then waits until the card's portrait shows the
// whole head under the hat; keeps its picture.
void ExpectTheCardWithTheHat(Road& road, const std::string& picture) {
    road.Add(
        "the tray icon for the card", [] { return true; }, [] { ClickTray(win::WM_LBUTTONUP); });
    road.Add(
        "the card's portrait " + picture, [] { return CardPortrait() && WholeHeadUnderTheHat(*CardPortrait()); },
        [picture] {
            const win::RECT rect = *CardPortrait();
            std::vector<uint32_t> pixels = Grab(rect);
            for (uint32_t& pixel : pixels) pixel |= 0xFF000000u;
            gdi::WritePixelsPng(PicturePath(picture + ".png"), pixels, win::SIZE{rect.right - rect.left, rect.bottom - rect.top});
        });
}

// The member's dress-up road in the studio: the backpack, the shop and the face from a photo.
class DressingRoadTest : public RoadTest {
protected:
    void TearDown() override {
        ui::SetFileDialogAnswerer(nullptr);
        RoadTest::TearDown();
    }

    // The stand-in starts again with the member in the demo's outfit less these items, which stay
    // in the backpack.
    void StartWithout(const std::vector<std::string>& items) {
        mPresence->Stop();
        testservice::PresenceScript script = testservice::DemoPresence(mHome);
        script.idleAnimations.extras.clear();
        script.pets.clear();
        const auto named = [&](const ItemInfo& item) {
            return std::find(items.begin(), items.end(), item.resName) != items.end();
        };
        std::erase_if(script.usingItems, named);
        std::erase_if(script.shop.outfit, named);
        mPresence = std::make_unique<testservice::PresenceServer>(script);
        ASSERT_TRUE(mPresence->Start());
    }

    // A click on the picture of the studio's cell captioned `caption`.
    void ClickCell(const std::string& caption) {
        mRoad.Add(
            "the cell " + caption, [caption] { return Studio() && ChildWithText(Studio()->hwnd, caption); },
            [caption] {
                const win::RECT cell = RectOf(win::GetParent(ChildWithText(Studio()->hwnd, caption)));
                Click({(cell.left + cell.right) / 2, cell.top + 30});
            });
    }

    // The mouse on the picture of the studio's cell captioned `caption`, then the buy button it shows.
    void ClickBuyOnCell(const std::string& caption) {
        mRoad.Add(
            "the cell " + caption, [caption] { return Studio() && ChildWithText(Studio()->hwnd, caption); },
            [caption] { win::InjectMouseMove(Centre(CellPicture(caption))); });
        mRoad.Add(
            "its buy button", [] { return DescendantWithId(Studio()->hwnd, kBuyButtonId) != nullptr; },
            [] { Click(Centre(RectOf(DescendantWithId(Studio()->hwnd, kBuyButtonId)))); });
    }

    // The dress-up tab's save button, then OK in the confirmation of the title.
    void SaveAndConfirm(const std::string& title, const std::string& picture) {
        mRoad.Add(
            "the save button", [] { return Studio() && DescendantWithId(Studio()->hwnd, kSaveButtonId); },
            [] { Click(Centre(RectOf(DescendantWithId(Studio()->hwnd, kSaveButtonId)))); });
        Confirm(title, picture);
    }

    // The confirmation of the title and its picture, then its OK button; `read` sees the box first.
    void Confirm(const std::string& title, const std::string& picture, std::function<void()> read = {}) {
        mRoad.Add("the confirmation " + title, [title] { return Confirmation(title).has_value(); });
        AddPicture(
            picture, [title] { return Confirmation(title) ? std::optional<win::RECT>(Confirmation(title)->rect) : std::nullopt; },
            0.03);
        mRoad.Add(
            "its OK button", [] { return true; },
            [title, read] {
                if (read) read();
                Click(Centre(RectOf(ChildWithText(Confirmation(title)->hwnd, "确定"))));
            });
    }

    // The master window from the tray icon, then a button of its feature bar.
    void OpenFromTheMaster(const std::string& feature) {
        mRoad.Add(
            "the tray icon", [] { return true; }, [] { ClickTray(win::WM_LBUTTONUP); });
        mRoad.Add("the master window from the tray", [] { return Master().has_value(); });
        mRoad.Add(
            "the button " + feature, [feature] { return Master() && ChildWithText(Master()->hwnd, feature); },
            [feature] { ClickFeature(feature); });
        mRoad.Add("the studio", [] { return Studio().has_value(); });
    }

    // The item ids the stand-in gave the member's items of these names.
    std::vector<int32_t> OwnedIds(const std::vector<std::string>& items) {
        std::vector<int32_t> ids;
        for (const ItemInfo& owned : mPresence->Shop().Get().owned) {
            if (std::find(items.begin(), items.end(), owned.resName) != items.end()) ids.push_back(owned.id);
        }
        std::sort(ids.begin(), ids.end());
        return ids;
    }
    bool Wears(const std::string& item) {
        const std::vector<ItemInfo> outfit = mPresence->Shop().Get().outfit;
        return std::any_of(outfit.begin(), outfit.end(), [&](const ItemInfo& worn) { return worn.resName == item; });
    }
    int Uploads(const std::string& path) {
        int count = 0;
        for (const testservice::RecordedUpload& upload : mWeb->GetUploads()) count += upload.path == path;
        return count;
    }
};

// Without hat and top on, the member puts both on from the backpack with two clicks, sees the
// preview dressed, saves and confirms: the service keeps the new outfit and the desktop figure
// wears it.
TEST_F(DressingRoadTest, AMemberPutsOnAHatAndATopFromTheBackpackAndSaves) {
    StartWithout({"hat01", "top01"});
    SignInFromTheLauncher(kMovieAction);
    OpenTheStudio("studio_undressed");
    ClickCell("红帽子");
    ClickCell("条纹上衣");
    AddPicture("preview_dressed", Preview, 0.03);
    SaveAndConfirm("保存服饰", "save_outfit");
    mRoad.Add("the outfit saved", [this] { return Wears("hat01") && Wears("top01"); });
    AddPicture("own_figure_dressed", OwnFigureRect, 0.10);
    ExpectTheCardWithTheHat(mRoad, "card_after_save");
    RunClient(mLine);
    ASSERT_TRUE(mRoad.Finished()) << mRoad.Stopped();
    const auto saves = mPresence->Received<UseAspectReq>(PresenceProtocol::C_REQ_USE_ASPECT);
    ASSERT_EQ(saves.size(), 1u);
    std::vector<int32_t> putOn = saves[0].itemIds;
    std::sort(putOn.begin(), putOn.end());
    EXPECT_EQ(putOn, OwnedIds({"hat01", "top01"}));
    EXPECT_TRUE(saves[0].currentItemIds.empty()) << testing::PrintToString(saves[0].currentItemIds);
    // One pair made at start from the worn outfit, one after the save.
    EXPECT_EQ(Uploads("/client/user/save_snapshot"), 2);
}

// A start after an earlier run: the service still holds that run's portrait (here a plain green
// square); once the figure has loaded, the card shows the worn outfit's head instead.
TEST_F(DressingRoadTest, AfterARestartTheCardShowsTheWornOutfitRatherThanTheKeptPortrait) {
    std::string folder;
    MakeUserFolder(testservice::kDemoAccount, folder);
    const std::string kept = mHome + folder + "/snapshot/snapshot_small.bmp";
    std::filesystem::create_directories(std::filesystem::path(kept).parent_path());
    gdi::Image earlier;
    ASSERT_TRUE(earlier.Create(60, -60, 32));
    for (int32_t y = 0; y < 60; ++y)
        for (int32_t x = 0; x < 60; ++x) earlier.GetBitmap()->SetPixel(x, y, 0xFF20C040);
    ASSERT_TRUE(earlier.Save(kept, gdi::ImageFormat::Bmp));
    SignInFromTheLauncher(kMovieAction);
    ExpectTheCardWithTheHat(mRoad, "card_after_restart");
    RunClient(mLine);
    ASSERT_TRUE(mRoad.Finished()) << mRoad.Stopped();
    EXPECT_EQ(Uploads("/client/user/save_snapshot"), 1);
}

// In the shop the member buys the suit's jacket with points from its cell's buy button: the
// service is asked for the balance first, the confirmation names the price, the service sells the
// jacket and tells the new balance, which the points line shows at once and again after a refresh.
TEST_F(DressingRoadTest, AMemberBuysAJacketWithPoints) {
    const std::string jacket = "西装上衣";
    constexpr int32_t kJacketPrice = 310;  // the sample catalogue's
    SignInFromTheLauncher(kMovieAction);
    OpenFromTheMaster("换装");
    mRoad.Add("the points before", [] { return PointsLine(testservice::kDemoPoints).has_value(); });
    ClickBuyOnCell(jacket);
    mRoad.Add("the confirmation 购买服饰", [] { return Confirmation("购买服饰").has_value(); },
              [this] { EXPECT_EQ(mPresence->Received<TokenReq>(PresenceProtocol::C_REQ_TOKEN).size(), 1u); });
    AddPicture(
        "buy_jacket", [] { return Confirmation("购买服饰") ? std::optional<win::RECT>(Confirmation("购买服饰")->rect) : std::nullopt; },
        0.03);
    mRoad.Add(
        "its OK button", [] { return true; },
        [] { Click(Centre(RectOf(ChildWithText(Confirmation("购买服饰")->hwnd, "确定")))); });
    mRoad.Add("sold", [this] { return !OwnedIds({"suit01top"}).empty(); });
    // The client asks for the new balance itself: no refresh button is needed.
    mRoad.Add("the points less the price without a refresh",
              [] { return PointsLine(testservice::kDemoPoints - kJacketPrice).has_value(); });
    AddPicture(
        "points_after_buying", [] { return PointsLine(testservice::kDemoPoints - kJacketPrice); }, 0.01);
    RunClient(mLine);
    ASSERT_TRUE(mRoad.Finished()) << mRoad.Stopped();
    const auto buys = mPresence->Received<BuyItemReq>(PresenceProtocol::C_REQ_BUY_ITEM);
    ASSERT_EQ(buys.size(), 1u);
    const auto sold = mPresence->Shop().Get();
    const auto bought = std::find_if(sold.owned.begin(), sold.owned.end(), [](const ItemInfo& item) { return item.resName == "suit01top"; });
    ASSERT_NE(bought, sold.owned.end());
    EXPECT_EQ(buys[0].templateIds, std::vector<int32_t>{bought->templateId});
    EXPECT_EQ(sold.points, testservice::kDemoPoints - bought->price);
    EXPECT_EQ(bought->price, kJacketPrice);
    EXPECT_EQ(mPresence->Received<TokenReq>(PresenceProtocol::C_REQ_TOKEN).size(),
              2u);  // the token step and after the sale
}

// The points a confirmation's text asks for ("需要支付N积分"), or -1.
int32_t TotalAsked(const std::string& text) {
    const std::string before = "需要支付";
    const size_t at = text.find(before);
    if (at == std::string::npos) return -1;
    int32_t total = -1;
    const char* digits = text.data() + at + before.size();
    const auto [end, error] = std::from_chars(digits, text.data() + text.size(), total);
    return error == std::errc() && std::string_view(end, text.data() + text.size()).starts_with("积分") ? total : -1;
}

// The shown note (a prompt box) whose text names `name`, or null.
const PromptBox* NoteNaming(const std::string& name) {
    for (const Shown& window : ShownWindows()) {
        const auto* note = dynamic_cast<const PromptBox*>(ui::Wnd::FromHandlePermanent(window.hwnd));
        if (note && note->GetText().find(name) != std::string::npos) return note;
    }
    return nullptr;
}

// In the shop the member puts on the suit, whose garments are also sold alone, and saves: the
// confirmation's total is what the service takes, the points line shows the new balance at once, a
// note names the suit, and the saved outfit is the suit with its garments.
TEST_F(DressingRoadTest, AMemberBuysASuitBySavingAndPaysTheTotalShown) {
    const std::string suit = "绿色西装";
    SignInFromTheLauncher(kMovieAction);
    OpenFromTheMaster("换装");
    mRoad.Add("the points before", [] { return PointsLine(testservice::kDemoPoints).has_value(); });
    ClickCell(suit);
    AddPicture("preview_suit", Preview, 0.03);
    mRoad.Add(
        "the save button", [] { return DescendantWithId(Studio()->hwnd, kSaveButtonId) != nullptr; },
        [] { Click(Centre(RectOf(DescendantWithId(Studio()->hwnd, kSaveButtonId)))); });
    std::string asked;
    Confirm("保存服饰", "save_suit", [&asked] { asked = ConfirmBox::GetInstance()->GetText(); });
    mRoad.Add("the note naming the suit", [suit] { return NoteNaming(suit) != nullptr; });
    mRoad.Add("the points less the total without a refresh",
              [&asked] { return PointsLine(testservice::kDemoPoints - TotalAsked(asked)).has_value(); });
    mRoad.Add("the outfit saved",
              [this] { return Wears("suit01") && Wears("suit01top") && Wears("suit01pants"); });
    RunClient(mLine);
    ASSERT_TRUE(mRoad.Finished()) << mRoad.Stopped();
    EXPECT_EQ(asked, "确认购买并穿上以下服饰：" + suit + "，\n一共需要支付180积分。");  // the sample's price
    EXPECT_EQ(mPresence->Shop().Get().points, testservice::kDemoPoints - TotalAsked(asked));
    ASSERT_EQ(mPresence->Received<BuyItemReq>(PresenceProtocol::C_REQ_BUY_ITEM).size(), 1u);
    EXPECT_EQ(OwnedIds({"suit01", "suit01top", "suit01pants"}).size(), 3u);
}

// In the shop the member buys the suit, whose garments are also sold alone, from its cell's buy
// button: the confirmation asks for the suit's price, the service takes what it asked for and the
// points line shows the balance left, a note names the suit, and its garments come with it.
TEST_F(DressingRoadTest, AMemberBuysASuitFromItsCellAndPaysTheTotalShown) {
    const std::string suit = "绿色西装";
    SignInFromTheLauncher(kMovieAction);
    OpenFromTheMaster("换装");
    mRoad.Add("the points before", [] { return PointsLine(testservice::kDemoPoints).has_value(); });
    ClickBuyOnCell(suit);
    std::string asked;
    Confirm("购买服饰", "buy_suit", [&asked] { asked = ConfirmBox::GetInstance()->GetText(); });
    mRoad.Add("the note naming the suit", [suit] { return NoteNaming(suit) != nullptr; });
    int32_t left = -1;
    mRoad.Add("the points line showing the balance the service keeps", [this, &left] {
        left = mPresence->Shop().Get().points;
        return left < testservice::kDemoPoints && PointsLine(left).has_value();
    });
    RunClient(mLine);
    ASSERT_TRUE(mRoad.Finished()) << mRoad.Stopped();
    EXPECT_EQ(asked, "确认购买一件【" + suit + "】，\n需要支付180积分\n你可以在背包中使用它。");  // the sample's price
    EXPECT_EQ(left, testservice::kDemoPoints - TotalAsked(asked));
    ASSERT_EQ(mPresence->Received<BuyItemReq>(PresenceProtocol::C_REQ_BUY_ITEM).size(), 1u);
    EXPECT_EQ(OwnedIds({"suit01", "suit01top", "suit01pants"}).size(), 3u);
}

// In the shop's faces, each shown with its picture, the member puts on the face made from a photo, picks the photo from a file
// in the own folder (the open dialog, answered on the headless screen), sees it on the figure's
// head, saves and confirms the price: the web side sells the face and keeps its picture.
TEST_F(DressingRoadTest, AMemberSwapsTheFaceFromAPhoto) {
    mWeb->SetFaceSale(testservice::DemoFaceSale(mHome, mPresence->SharedShop()));
    const std::string photo = mHome + "photo01.jpg";
    std::filesystem::copy_file(mHome + "sample/photo01.jpg", photo);
    auto dialogs = std::make_shared<std::vector<ui::FileDialogRequest>>();
    ui::SetFileDialogAnswerer([photo, dialogs](const ui::FileDialogRequest& request) -> std::optional<std::string> {
        dialogs->push_back(request);
        return photo;
    });
    constexpr int32_t kFacePrice = 360;  // the sample's photo face
    SignInFromTheLauncher(kMovieAction);
    OpenFromTheMaster("换脸");
    AddPicture("face_cells", FaceCells, 0.03);  // every face with its picture
    ClickCell("照片换脸");
    mRoad.Add(
        "the choose-photo button", [] { return Studio() && DescendantWithId(Studio()->hwnd, kSelectPhotoId); },
        [] { Click(Centre(RectOf(DescendantWithId(Studio()->hwnd, kSelectPhotoId)))); });
    AddPicture("face_photo", FaceAdjust, 0.03);
    AddPicture("preview_photo_face", Head, 0.03);
    mRoad.Add(
        "the save button", [] { return DescendantWithId(Studio()->hwnd, kSaveButtonId) != nullptr; },
        [] { Click(Centre(RectOf(DescendantWithId(Studio()->hwnd, kSaveButtonId)))); });
    const std::string asked = "确认使用：[照片换脸]脸型，";
    mRoad.Add("the face's confirmation", [asked] { return ConfirmationWith(asked).has_value(); });
    mRoad.Add(
        "its OK button", [] { return true; },
        [asked] { Click(Centre(RectOf(ChildWithText(ConfirmationWith(asked)->hwnd, "确定")))); });
    mRoad.Add("sold", [this] { return mPresence->Shop().Get().points == testservice::kDemoPoints - kFacePrice; });
    mRoad.Add("the confirmation gone", [asked] { return !ConfirmationWith(asked).has_value(); });
    AddPicture("preview_photo_face_saved", Head, 0.03);
    RunClient(mLine);
    ASSERT_TRUE(mRoad.Finished()) << mRoad.Stopped();
    ASSERT_EQ(dialogs->size(), 1u);
    EXPECT_TRUE((*dialogs)[0].open);
    EXPECT_EQ(Uploads("/client/user/save_face_texture"), 1);
    EXPECT_TRUE(std::filesystem::exists(mHome + "res/face/1000-1.jpg"));  // kept where the figure loads it
}

class DressingOnXvfbTest : public DressingRoadTest {
protected:
    DressingOnXvfbTest() { mOnX = true; }
};

// The face page's photo window, or null.
ImageAdjustWnd* PhotoWindow() {
    const std::optional<Shown> studio = Studio();
    const win::HWND photo = studio ? ChildWithText(studio->hwnd, "ImageAdjustWnd") : nullptr;
    return photo ? dynamic_cast<ImageAdjustWnd*>(ui::Wnd::FromHandlePermanent(photo)) : nullptr;
}

// On an X server the member chooses "选择照片" and the desktop chooser (a stand-in that prints the
// path as zenity does) gives a photo in a Chinese folder with a Chinese name: the photo window shows it.
TEST_F(DressingOnXvfbTest, APhotoWithAChineseNameFromTheChooserOpensInThePhotoWindow) {
    mWeb->SetFaceSale(testservice::DemoFaceSale(mHome, mPresence->SharedShop()));
    const std::string photo = mHome + "我的照片/海边 (一).jpg";
    std::filesystem::create_directories(mHome + "我的照片");
    std::filesystem::copy_file(mHome + "sample/photo01.jpg", photo);
    gdi::Image expected;
    ASSERT_TRUE(expected.Load(mHome + "sample/photo01.jpg"));
    ScopedEnv chooserFirst("PATH", ChooserStandInPath(mHome, photo));
    ui::SetFileDialogAnswerer(nullptr);
    SignInFromTheLauncher(kMovieAction);
    OpenFromTheMaster("换脸");
    ClickCell("照片换脸");
    mRoad.Add(
        "the choose-photo button",
        [] { return Studio() && DescendantWithId(Studio()->hwnd, kSelectPhotoId); },
        [] { Click(Centre(RectOf(DescendantWithId(Studio()->hwnd, kSelectPhotoId)))); });
    win::SIZE shown{};
    mRoad.Add(
        // The window shows the figure's own face (64 x 64) first; the chosen photo takes its place.
        "the photo in the photo window",
        [&expected] {
            const gdi::Image* shown = PhotoWindow() ? PhotoWindow()->GetPhoto() : nullptr;
            return shown && shown->GetWidth() == expected.GetWidth() && shown->GetHeight() == expected.GetHeight();
        },
        [&] {
            shown = {PhotoWindow()->GetPhoto()->GetWidth(), PhotoWindow()->GetPhoto()->GetHeight()};
            gdi::WriteScreenPng(PicturePath("face_photo_chinese_name_x11.png"));
        });
    RunClient(mLine);
    ASSERT_TRUE(mRoad.Finished()) << mRoad.Stopped();
    EXPECT_EQ(shown.cx, expected.GetWidth());
    EXPECT_EQ(shown.cy, expected.GetHeight());
}

// ---- purchases whose result comes late ----

constexpr const char* kFacePurchasePath = "/client/user/save_face_texture";

// A shown descendant (depth first) whose text holds `part`.
win::HWND DescendantHolding(win::HWND parent, const std::string& part) {
    for (win::HWND child = win::GetWindow(parent, win::GW_CHILD); child;
         child = win::GetWindow(child, win::GW_HWNDNEXT)) {
        if (!win::IsWindowVisible(child)) continue;
        if (win::GetWindowText(child).find(part) != std::string::npos) return child;
        if (win::HWND found = DescendantHolding(child, part)) return found;
    }
    return nullptr;
}

// The question before unsaved work is left (another tab or kind, the studio closed), with its OK
// button.
std::optional<Shown> UnsavedQuestion() {
    for (const Shown& window : ShownWindows()) {
        if (DescendantHolding(window.hwnd, "还没有保存") && ChildWithText(window.hwnd, "确定")) return window;
    }
    return std::nullopt;
}

// One of the member's purchases: the feature of the master window that opens its page, the cell,
// and the confirmation the buy shows (a cell's buy button with the title, or the face's save: the
// face item as it is, or with a photo).
struct HeldPurchase {
    std::string name;
    std::string feature;
    std::string cell;
    std::string title;  // the buy button's confirmation; empty: the face is put on and saved
    bool photo = false;
    bool onWeb = false;
    std::string note;  // what the member is told once it is bought
};

// The member on the stand-in with points enough for every purchase here and without the hat, whose
// results the stand-in holds until the test lets them go; an item logic gives up waiting after one
// second. The prompts the client shows are written down.
class HeldPurchaseRoadTest : public DressingRoadTest {
protected:
    static constexpr int32_t kPoints = 5000;

    void SetUp() override {
        DressingRoadTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        const std::string options = mHome + "common/system.ini";
        std::string text = ReadFile(options);
        const std::string timeout = "ITEM_USE_TIMEOUT=15000";
        ASSERT_NE(text.find(timeout), std::string::npos);
        text.replace(text.find(timeout), timeout.size(), "ITEM_USE_TIMEOUT=1000");
        std::ofstream(options) << text;
        mPresence->Stop();
        testservice::PresenceScript script = testservice::DemoPresence(mHome);
        script.idleAnimations.extras.clear();
        script.pets.clear();
        const auto hat = [](const ItemInfo& item) { return item.resName == "hat01"; };
        std::erase_if(script.usingItems, hat);
        std::erase_if(script.shop.outfit, hat);
        std::erase_if(script.shop.owned, hat);
        script.shop.points = kPoints;
        script.role.token = kPoints;
        script.token = kPoints;
        mPresence = std::make_unique<testservice::PresenceServer>(script);
        ASSERT_TRUE(mPresence->Start());
        mWeb->SetFaceSale(testservice::DemoFaceSale(mHome, mPresence->SharedShop()));
        mPhoto = mHome + "photo01.jpg";
        std::filesystem::copy_file(mHome + "sample/photo01.jpg", mPhoto);
        ui::SetFileDialogAnswerer(
            [photo = mPhoto](const ui::FileDialogRequest&) { return std::optional<std::string>(photo); });
    }
    void TearDown() override {
        Helper::Hooks().promptBox = nullptr;
        DressingRoadTest::TearDown();
    }

    static std::vector<HeldPurchase> Purchases() {
        return {
            {"the hat", "换装", "红帽子", "购买服饰", false, false, "你买了【红帽子】，\n请在背包中使用它。"},
            {"the transform card", "变身", "西装绅士", "购买变身卡", false, false,
             "你买了【西装绅士】变身卡，\n请在背包中使用它。"},
            {"the face item", "换脸", "照片换脸", "", false, true, "你买了【照片换脸】。"},
            {"the photo face", "换脸", "照片换脸", "", true, true, "你买了【照片换脸】。"},
        };
    }

    // The client's prompts from the first frame on, written down as they are shown.
    void RecordPrompts() {
        mRoad.Add(
            "the prompts written down", [] { return true; },
            [this] {
                auto show = Helper::Hooks().promptBox;
                Helper::Hooks().promptBox = [this, show](const std::string& text, win::HWND parent,
                                                         bool modal, uint32_t milliseconds) {
                    mPrompts.push_back(text);
                    if (show) show(text, parent, modal, milliseconds);
                };
            });
    }
    int Told(const std::string& text) const {
        return static_cast<int>(
            std::count(mPrompts.begin() + static_cast<std::ptrdiff_t>(mMark), mPrompts.end(), text));
    }
    static std::string Text(int32_t id) { return ui::LoadString(id); }

    // The cell's buy button and OK in its confirmation, or the face put on and saved.
    void Buy(const HeldPurchase& p, bool confirm) {
        if (!p.title.empty()) {
            ClickBuyOnCell(p.cell);
            if (confirm) {
                mRoad.Add("the confirmation " + p.title,
                          [title = p.title] { return Confirmation(title).has_value(); });
                mRoad.Add(
                    "its OK button", [] { return true; },
                    [title = p.title] {
                        Click(Centre(RectOf(ChildWithText(Confirmation(title)->hwnd, "确定"))));
                    });
            }
            return;
        }
        ClickCell(p.cell);
        if (p.photo) {
            mRoad.Add(
                "the choose-photo button",
                [] { return Studio() && DescendantWithId(Studio()->hwnd, kSelectPhotoId); },
                [] { Click(Centre(RectOf(DescendantWithId(Studio()->hwnd, kSelectPhotoId)))); });
            mRoad.Add("the photo in the photo window", [] {
                const std::optional<Shown> studio = Studio();
                const win::HWND photo = studio ? ChildWithText(studio->hwnd, "ImageAdjustWnd") : nullptr;
                const auto* window =
                    photo ? dynamic_cast<ImageAdjustWnd*>(ui::Wnd::FromHandlePermanent(photo)) : nullptr;
                return window && window->GetPhoto() && window->GetPhoto()->GetWidth() > 64;
            });
        }
        // A figure that still loads is not saved: the save waits for the face worn and loaded.
        mRoad.Add("the face on the figure", [cell = p.cell] {
            TavlinWnd* studio = Helper::GetTavlinWnd();
            auto* cast = studio ? dynamic_cast<CastLogic*>(studio->GetWndLogic().GetTabLogic()) : nullptr;
            SceneSprite* scene = cast ? cast->GetSceneLogic()->GetSprite() : nullptr;
            RoleSprite* figure = scene ? scene->GetFirstRoleSprite() : nullptr;
            Role* role = figure && !figure->IsLoading() ? figure->GetRole() : nullptr;
            const ItemInfo* face = role ? role->FindItemInfo(role->GetItemIdByPart(13)) : nullptr;
            return face && face->GetName() == cell;
        });
        mRoad.Add(
            "the save button",
            [] { return Studio() && DescendantWithId(Studio()->hwnd, kSaveButtonId) != nullptr; },
            [] { Click(Centre(RectOf(DescendantWithId(Studio()->hwnd, kSaveButtonId)))); });
        if (confirm) {
            const std::string asked = "确认使用：[" + p.cell + "]脸型，";
            mRoad.Add("the face's confirmation", [asked] { return ConfirmationWith(asked).has_value(); });
            mRoad.Add(
                "its OK button", [] { return true; },
                [asked] { Click(Centre(RectOf(ChildWithText(ConfirmationWith(asked)->hwnd, "确定")))); });
        }
    }

    // The studio's close box; a tab with unsaved work asks first, and the member says yes.
    void CloseStudio() {
        mRoad.Add(
            "the studio's close box", [] { return Studio().has_value(); },
            [] { win::PostMessage(Studio()->hwnd, win::WM_SYSCOMMAND, win::SC_CLOSE, 0); });
        mRoad.Add(
            "the studio closed or asking", [] { return !Helper::GetTavlinWnd() || UnsavedQuestion(); },
            [] {
                if (const std::optional<Shown> asking = UnsavedQuestion())
                    Click(Centre(RectOf(ChildWithText(asking->hwnd, "确定"))));
            });
        mRoad.Add("no studio", [] { return !Studio() && !Helper::GetTavlinWnd(); });
    }

    // The purchase held past the time-out; the member leaves (the backpack, or the studio closed),
    // comes back and buys the same again, which is refused; the held result then comes and is told
    // once.
    void AddHeldPurchase(const HeldPurchase& p, bool closeStudio) {
        mRoad.Add(
            p.name, [] { return true; },
            [this, onWeb = p.onWeb] {
                mMark = mPrompts.size();
                mPointsBefore = mPresence->Shop().Get().points;
                mPostsBefore = Posts(onWeb);
                if (onWeb) {
                    mWeb->HoldReplies(kFacePurchasePath);
                } else {
                    mPresence->HoldReplies(PresenceProtocol::C_REQ_BUY_ITEM);
                }
            });
        OpenFromTheMaster(p.feature);
        Buy(p, true);
        mRoad.Add("the purchase out and held", [this, onWeb = p.onWeb] {
            return onWeb ? mWeb->HeldCount() == 1 : mPresence->HeldCount() > 0;  // with the balance it tells
        });
        mRoad.Add("the time-out told", [this] { return Told(Text(782)) == 1; });
        if (closeStudio) {
            CloseStudio();
        } else {
            const auto inBackpack = [] {
                return Helper::GetTavlinWnd() &&
                       Helper::GetTavlinWnd()->GetWndLogic().GetUsingType() == UsingType::Pack;
            };
            mRoad.Add(
                "the tray icon", [] { return true; }, [] { ClickTray(win::WM_LBUTTONUP); });
            mRoad.Add(
                "the button 背包", [] { return Master() && ChildWithText(Master()->hwnd, "背包"); },
                [] { ClickFeature("背包"); });
            mRoad.Add(
                "the backpack or asking", [inBackpack] { return inBackpack() || UnsavedQuestion(); },
                [] {
                    if (const std::optional<Shown> asking = UnsavedQuestion())
                        Click(Centre(RectOf(ChildWithText(asking->hwnd, "确定"))));
                });
            mRoad.Add("the backpack", inBackpack);
        }
        mRoad.Add(
            "the purchase still guarded", [] { return true; },
            [] { EXPECT_EQ(PurchasesOut::Get().Count(), 1u); });
        OpenFromTheMaster(p.feature);
        Buy(p, false);
        mRoad.Add(
            "the second purchase refused", [this] { return Told(Text(781)) == 1; },
            [title = p.title, asked = "确认使用：[" + p.cell + "]脸型，"] {
                if (!title.empty()) {
                    EXPECT_FALSE(Confirmation(title).has_value());
                }
                EXPECT_FALSE(ConfirmationWith(asked).has_value());
            });
        mRoad.Add(
            "the result let go", [] { return true; },
            [this, onWeb = p.onWeb] {
                if (onWeb) {
                    mWeb->HoldReplies(kFacePurchasePath, false);
                } else {
                    mPresence->HoldReplies(PresenceProtocol::C_REQ_BUY_ITEM, false);
                    EXPECT_TRUE(mPresence->ReleaseHeld());
                    while (mPresence->ReleaseHeld()) {
                    }
                }
            });
        mRoad.Add("the result told",
                  [this, note = p.note] { return Told(note) == 1 && PurchasesOut::Get().Count() == 0; });
        auto frames = std::make_shared<int>(0);
        mRoad.Add(
            "thirty frames later", [frames] { return ++*frames > 30; },
            [this, note = p.note, onWeb = p.onWeb] {
                EXPECT_EQ(Told(note), 1);
                EXPECT_EQ(Told(Text(781)), 1);
                EXPECT_EQ(Told(Text(782)), 1);
                // One post, one charge.
                EXPECT_EQ(Posts(onWeb), mPostsBefore + 1);
                const int32_t charged = mPointsBefore - mPresence->Shop().Get().points;
                EXPECT_GT(charged, 0);
                mCharged += charged;
            });
        CloseStudio();
    }

    void RunHeldPurchases(bool closeStudio) {
        RecordPrompts();
        SignInFromTheLauncher(kMovieAction);
        for (const HeldPurchase& p : Purchases()) AddHeldPurchase(p, closeStudio);
        RunClient(mLine);
        ASSERT_TRUE(mRoad.Finished()) << mRoad.Stopped() << "\nprompts: " << testing::PrintToString(mPrompts);
        EXPECT_EQ(Posts(false), 2u);
        EXPECT_EQ(Posts(true), 2u);
        EXPECT_EQ(mPresence->Shop().Get().points, kPoints - mCharged);
    }
    // The purchases the stand-in received: on the presence link, or uploaded to the web.
    size_t Posts(bool onWeb) {
        return onWeb ? static_cast<size_t>(Uploads(kFacePurchasePath))
                     : mPresence->Received<BuyItemReq>(PresenceProtocol::C_REQ_BUY_ITEM).size();
    }

    std::string mPhoto;
    std::vector<std::string> mPrompts;
    size_t mMark = 0;
    int32_t mPointsBefore = 0;
    size_t mPostsBefore = 0;
    int32_t mCharged = 0;
};

TEST_F(HeldPurchaseRoadTest, APurchaseHeldPastTheTimeOutSurvivesATabSwitchAndIsMadeOnce) {
    RunHeldPurchases(false);
}

TEST_F(HeldPurchaseRoadTest, APurchaseHeldPastTheTimeOutSurvivesAClosedStudioAndIsMadeOnce) {
    RunHeldPurchases(true);
}

}  // namespace
}  // namespace tavlin::test
