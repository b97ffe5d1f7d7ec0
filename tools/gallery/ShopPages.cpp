/*
 * Builds the shop page: a cast panel filled with sample clothes and, below it, the backpack's
 * caption line. ShopLogic replaces the program's logic by answering the panels' UserInterface
 * events, while the page pushes categories, items and pictures to them as Logic events. Thumbnails
 * take two steps: requests are queued as they arrive, and LoadPictures later draws and sends each
 * one. The logic therefore has to exist before the panels are created and outlive them, which
 * ShopHost sees to on the way down.
 */
#include <memory>
#include <string>
#include <vector>

#include "library/client/net/ItemInfo.h"
#include "library/client/net/NetworkEvent.h"
#include "library/client/net/PresenceResponses.h"
#include "library/client/studio/logic/ItemDragManager.h"
#include "library/client/studio/window/CastPanel.h"
#include "library/client/studio/window/ThumbnailWnd.h"
#include "library/common/EventDispatcher.h"
#include "library/common/Helper.h"
#include "library/common/LEC.h"
#include "library/common/LayoutKeys.h"
#include "library/common/UEC.h"
#include "library/common/UsingType.h"
#include "platform/gdi/Font.h"
#include "platform/gdi/WindowDc.h"
#include "platform/ui/ControlConstants.h"
#include "platform/ui/StringTable.h"
#include "platform/win/Constants.h"
#include "platform/win/Display.h"
#include "platform/win/Window.h"
#include "tools/gallery/GalleryPages.h"

namespace gallery {
namespace {

constexpr win::POINT kShopAt{20, 20};
// Counted from zero, so this is the fifth cell.
constexpr int32_t kHoveredCell = 4;

// The shop's catalogue of the page: name, price and the picture's two colours.
struct SampleItem {
    const char* zh;
    const char* en;
    int32_t price;
    // The picture fades from top to bottom; the bottom colour also paints the collar and the
    // initial.
    uint32_t top, bottom;  // 0xRRGGBB
};
// An item's place here fixes its id and the number in its picture path, both one higher than the
// index. Chinese names must begin with a three-byte UTF-8 character, because DrawPicture cuts the
// initial by bytes.
const SampleItem kItems[] = {
    {"蓝色卫衣", "Blue hoodie", 30, 0x8EC5FF, 0x2F80ED},   {"条纹衬衫", "Striped shirt", 25, 0xFFE3A3, 0xF2B33D},
    {"粉色外套", "Pink coat", 45, 0xFFC2DA, 0xF4729F},     {"绿色背心", "Green vest", 15, 0xC4EDB8, 0x5CB856},
    {"紫色毛衣", "Purple sweater", 35, 0xDCC8FF, 0x986EE6}, {"橙色夹克", "Orange jacket", 40, 0xFFD0AE, 0xFF8A3D},
    {"白色T恤", "White tee", 10, 0xFFFFFF, 0xC9D6E8},      {"红色风衣", "Red trench", 50, 0xFFB8B8, 0xE05555},
    {"青色短袖", "Teal top", 20, 0xB9F0E8, 0x28BEAA},      {"灰色西装", "Grey suit", 60, 0xE2E6EC, 0x8C99AB},
    {"黄色雨衣", "Yellow raincoat", 28, 0xFFF3A6, 0xF2C318}, {"牛仔外套", "Denim jacket", 38, 0xB7CCE8, 0x4A6FA5},
};
// The second index is 0 for Chinese and 1 for English; the first row is the one reported as the
// current category.
const char* const kCategories[][2] = {{"上衣", "Tops"}, {"外套", "Coats"}, {"裙子", "Skirts"}};

// Splits 0xRRGGBB into its channels: 0x2F80ED becomes RGB(47, 128, 237).
gdi::ColorRef Ref(uint32_t rgb) { return win::RGB((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF); }

// A thumbnail picture: a soft two-tone field with a rounded garment badge and its initial.
void DrawPicture(gdi::Image& picture, const SampleItem& item, bool english) {
    picture.Create(100, 75, 32);
    gdi::Dc* dc = picture.GetDC();
    for (int32_t y = 0; y < 75; ++y) {
        // Dividing by 74, the last row, makes t run from exactly 0 to 255, so both end colours are
        // reached.
        const int32_t t = y * 255 / 74;
        auto channel = [&](int shift) {
            // Signed values let a channel fall as well as rise. For the blue hoodie red goes from
            // 142 to 47; at y = 37, t is 127 and the result is 142 - 47 = 95.
            const int32_t a = (item.top >> shift) & 0xFF, b = (item.bottom >> shift) & 0xFF;
            return static_cast<uint8_t>(a + (b - a) * t / 255);
        };
        dc->FillSolidRect({0, y, 100, y + 1}, win::RGB(channel(16), channel(8), channel(0)));
    }
    // A garment: body and sleeves in white with the item's colour as trim.
    const gdi::ColorRef white = win::RGB(255, 255, 255);
    dc->FillSolidRect({35, 22, 65, 64}, white);
    dc->FillSolidRect({24, 22, 36, 44}, white);
    dc->FillSolidRect({64, 22, 76, 44}, white);
    dc->FillSolidRect({44, 22, 56, 28}, Ref(item.bottom));
    gdi::Font font;
    font.CreatePointFont(120, english ? "DejaVu Sans" : "WenQuanYi Micro Hei");
    dc->SelectFont(font);
    dc->SetBkMode(gdi::TRANSPARENT);
    dc->SetTextColor(Ref(item.bottom));
    // One byte is a whole letter in English, while a Chinese character here takes three bytes in
    // UTF-8.
    const std::string initial = english ? std::string(1, item.en[0]) : std::string(item.zh, 3);
    dc->DrawText(initial, gdi::Rect{35, 30, 65, 62}, gdi::DT_CENTER | gdi::DT_VCENTER | gdi::DT_SINGLELINE);
    // Pairs with GetDC above, and runs while the selected font is still in scope.
    picture.ReleaseDC();
}

// Stands in for the category logic and the thumbnail logic of the shop tab.
class ShopLogic : public tavlin::IEventHandler, public tavlin::IItemDragStrategy {
public:
    explicit ShopLogic(bool english) : mEnglish(english) {
        for (size_t i = 0; i < std::size(kItems); ++i) {
            tavlin::ItemInfo item;
            item.id = static_cast<int32_t>(i + 1);
            item.templateId = item.id;
            item.itemType = 2;
            item.name = english ? kItems[i].en : kItems[i].zh;
            item.price = kItems[i].price;
            item.imagePath = "/thumb/shop_" + std::to_string(i + 1) + ".png";
            mItems.push_back(item);
        }
        // Pointers are taken in a second loop because push_back may move the items while mItems is
        // still growing. For the same reason nothing may be added to mItems afterwards.
        for (tavlin::ItemInfo& item : mItems) mPage.push_back(&item);
        tavlin::Helper::GetEventDispatcher()->Register(tavlin::EventType::UserInterface, this);
    }
    ~ShopLogic() override { tavlin::Helper::GetEventDispatcher()->UnregisterAll(this); }
    bool CanBeginDrag(tavlin::DragableWnd*, int32_t) override { return true; }
    bool CanDragMove(tavlin::DragableWnd*, int32_t, int32_t, int32_t) override { return true; }

    // Replies are written through pointers carried in the event, so the sender reads them once the
    // call is back.
    void Handle(tavlin::Event* e) override {
        using tavlin::PointerParam;
        switch (e->GetCode()) {
            case tavlin::UEC::GetMaterialIManager:
                *PointerParam<tavlin::MaterialWndManager*>(e->GetUserData()) = &mPool;
                break;
            case tavlin::UEC::GetCurrCategoryProproies:
                // Either output may be null and is then skipped; the category is always id 1, the
                // first one OpenShop sends.
                if (int32_t* kind = PointerParam<int32_t>(e->GetUserData())) *kind = mKind;
                if (int32_t* category = PointerParam<int32_t>(e->GetPayload3())) *category = 1;
                break;
            case tavlin::UEC::GetCurrCategoryName:
                *PointerParam<std::string>(e->GetUserData()) = kCategories[0][mEnglish ? 1 : 0];
                break;
            // True only for a kind other than the stored one. After SelectCategoryType has stored
            // a kind, asking about it again gives false.
            case tavlin::UEC::NeedChangeCategoryType: {
                int32_t kind = 0;
                e->GetUserData().Get(kind);
                *PointerParam<bool>(e->GetPayload3()) = kind != mKind;
                break;
            }
            case tavlin::UEC::SelectCategoryType: e->GetUserData().Get(mKind); break;
            // Only the key is copied here; the picture is drawn when LoadPictures runs.
            case tavlin::UEC::LoadThumbnail: mAsked.push_back(*PointerParam<std::string>(e->GetUserData())); break;
            default: break;
        }
    }
    // The pictures the cells asked for, as the thumbnail logic hands them out.
    void LoadPictures() {
        for (const std::string& key : mAsked) {
            // Reads the number after the first underscore: "/thumb/shop_5.png" gives 5, hence
            // index 4, the purple sweater. A 0 would wrap to a huge index and be dropped by the
            // range check below.
            const size_t index = static_cast<size_t>(std::stoi(key.substr(key.find('_') + 1)) - 1);
            if (index >= std::size(kItems)) continue;
            gdi::Image picture;
            DrawPicture(picture, kItems[index], mEnglish);
            std::string name = key;
            tavlin::Helper::SendEvent(tavlin::EventType::Logic, tavlin::LEC::ThumbnailLoaded, &name, tavlin::UserData(),
                                      &picture);
        }
        // Answered requests are dropped, so another call would draw only newer ones.
        mAsked.clear();
    }

    // Points into mItems and is public because OpenShop sends its address with the list event.
    std::vector<tavlin::ItemInfo*> mPage;

private:
    bool mEnglish;
    int32_t mKind = 0;
    std::vector<tavlin::ItemInfo> mItems;
    std::vector<std::string> mAsked;
    // Must stay declared before mPool, which takes its address and has to be destroyed first.
    tavlin::ItemDragManager mDragManager{this};
    tavlin::MaterialWndManager mPool{&mDragManager};
};

// The page's window: the logic goes after the panels that reach it.
class ShopHost : public ui::Wnd {
public:
    // Also runs when OpenShop gives up early, so a panel may be null or have no window yet. Each
    // child window is destroyed before its object, and both before the parent window.
    ~ShopHost() override {
        if (panel && panel->GetSafeHwnd()) panel->DestroyWindow();
        panel.reset();
        if (bag && bag->GetSafeHwnd()) bag->DestroyWindow();
        bag.reset();
        DestroyWindow();
        logic.reset();
    }
    std::string_view GetRuntimeClassName() const override { return "ShopHost"; }

    std::unique_ptr<ShopLogic> logic;
    std::unique_ptr<tavlin::CastPanel> panel;
    std::unique_ptr<tavlin::MaterialCaptionPanel> bag;
};

}  // namespace

std::vector<std::unique_ptr<ui::Wnd>> OpenShop() {
    std::vector<std::unique_ptr<ui::Wnd>> windows;
    if (!UseSampleSkin()) return windows;
    gdi::InstallWindowDcHooks();
    const bool english = ui::GetStringLanguage() == ui::kLanguageEnglish;
    auto host = std::make_unique<ShopHost>();
    // Registers its handler right away, so questions the panels ask while being created already
    // get answers.
    host->logic = std::make_unique<ShopLogic>(english);
    const win::RECT main = gLayout.TAVLIN_MAIN_PANEL_RECT;
    const std::string background = ui::AfxRegisterWndClass(0, 0, true, 0x00ECF5FF);
    // The extra 40 pixels of height make room for the caption line, which starts 6 pixels under
    // the main panel.
    if (!host->CreateEx(0, background, "Shop", win::WS_POPUP | win::WS_VISIBLE,
                        {kShopAt.x, kShopAt.y, kShopAt.x + main.Width(), kShopAt.y + main.Height() + 40}, nullptr, 0)) {
        return windows;
    }
    host->panel = std::make_unique<tavlin::CastPanel>();
    if (!host->panel->Create(main, host.get(), 0xFFFF, 0, win::WS_CHILD | win::WS_VISIBLE)) return windows;

    // The categories of dress-up items, the kind chosen, its first category, the first page of three.
    std::vector<tavlin::CategoryData> categories;
    for (int32_t i = 0; i < static_cast<int32_t>(std::size(kCategories)); ++i) {
        // Ids count from 1, so "Tops" gets the id that is selected below and that ShopLogic
        // reports as current.
        categories.push_back({i + 1, 0, 0, kCategories[i][english ? 1 : 0]});
    }
    tavlin::Helper::SendEvent(tavlin::EventType::Logic, tavlin::LEC::UpdateAspectCategories, &categories);
    host->panel->GetBarPanel().SelectCategoryType(tavlin::CategoryType::Aspect);
    tavlin::Helper::SendEvent(tavlin::EventType::Logic, tavlin::LEC::SelectCategoryType, tavlin::CategoryType::Aspect);
    if (tavlin::TreeBarPanel* section = host->panel->GetBarPanel().GetBar().GetSectionPanel(tavlin::CategoryType::Aspect)) {
        section->GetTree().SelectCategoryById(1);
    }
    int32_t page = 0, pages = 3;
    tavlin::Helper::SendEvent(tavlin::EventType::Logic, tavlin::LEC::UpdateAspectList, &host->logic->mPage, &pages, &page);
    // Has to follow the list event: the cells ask for pictures by key, and with an empty queue
    // nothing would be drawn.
    host->logic->LoadPictures();

    // Below the shop, the backpack's caption line with its "show all" box checked.
    host->bag = std::make_unique<tavlin::MaterialCaptionPanel>();
    host->bag->mIsFilterBtn = true;
    const win::RECT caption = gLayout.MATERIAL_CAPTION_PANEL_RECT;
    const win::RECT material = gLayout.CAST_MATERIAL_PANEL_RECT;
    // Lined up with the material panel's left edge, but keeps the caption's own width and height.
    if (host->bag->Create({material.left, main.bottom + 6, material.left + caption.Width(), main.bottom + 6 + caption.Height()},
                          host.get(), 0xFFFF, tavlin::MaterialPanel::kCaptionSkinId, win::WS_CHILD | win::WS_VISIBLE)) {
        host->bag->GetCaptionStatic().SetWindowText(tavlin::Helper::LoadResourceString(250));
        if (tavlin::CursorButton* box = host->bag->GetFilterButton()) box->SetCheck(ui::BST_CHECKED);
    }

    // The mouse over one cell's picture.
    const auto& cells = host->panel->GetMaterialPanel().GetItemsPanel().GetThumbnailWnds();
    // The hover is skipped when there are fewer than five cells.
    if (cells.size() > kHoveredCell) {
        const win::RECT picture = cells[kHoveredCell]->GetPicture()->GetWindowRect();
        win::InjectMouseMove({(picture.left + picture.right) / 2, (picture.top + picture.bottom) / 2});
    }
    // The condition turns true on its sixth call, which gives the injected mouse move and pending
    // painting some rounds to be handled.
    PumpUntil([rounds = 0]() mutable { return ++rounds > 5; });
    windows.push_back(std::move(host));
    return windows;
}

}  // namespace gallery
