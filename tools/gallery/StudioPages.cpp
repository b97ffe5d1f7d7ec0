/*
 * Builds the gallery page for the category tree: a captioned popup whose client area is filled by
 * a CategoryTree with a fixed two-level sample. The skin is loaded first, then the window, the
 * tree and its rows are made, and the selection comes last because it names rows by id.
 */
#include <memory>
#include <string>

#include "library/client/net/PresenceResponses.h"
#include "library/client/studio/logic/CategoryTree.h"
#include "platform/gdi/WindowDc.h"
#include "platform/win/Constants.h"
#include "platform/win/Window.h"
#include "tools/gallery/GalleryPages.h"

namespace gallery {
namespace {

constexpr int32_t kTreeBackgroundSkinId = 18;
constexpr win::UINT kTreeId = 1;

// The dress-up kind's categories of the sample catalogue: two levels.
const tavlin::CategoryData kCategories[] = {
    {1, 0, 1, "上装"}, {11, 1, 2, "上衣"}, {12, 1, 3, "套装"}, {2, 0, 4, "下装"},
    {3, 0, 5, "配饰"}, {31, 3, 6, "帽子"}, {32, 3, 7, "鞋子"}, {33, 3, 8, "眼镜"},
};

}  // namespace

std::vector<std::unique_ptr<ui::Wnd>> OpenCategoryTree() {
    std::vector<std::unique_ptr<ui::Wnd>> windows;
    if (!UseSampleSkin()) return windows;
    gdi::InstallWindowDcHooks();
    auto host = std::make_unique<ui::Wnd>();
    if (!host->CreateEx(0, "", "Categories", win::WS_POPUP | win::WS_CAPTION | win::WS_VISIBLE, {60, 60, 260, 340},
                        nullptr, 0)) {
        return windows;
    }
    auto tree = std::make_unique<tavlin::CategoryTree>();
    // The window measures 200 by 280 outside (260 - 60, 340 - 60); the tree gets the client area,
    // which leaves out the caption.
    const win::RECT client = host->GetClientRect();
    if (!tree->Create({0, 0, client.Width(), client.Height()}, host.get(), kTreeId, kTreeBackgroundSkinId)) return windows;
    // Parents stand before their children in the table: 1 before 11 and 12, 3 before 31 to 33.
    for (const tavlin::CategoryData& category : kCategories) tree->AddTree(category);
    // The first top-level category open with its first sub-category selected.
    tree->SelectCategoryById(1);
    tree->SelectCategoryById(11);
    win::InvalidateRect(tree->GetSafeHwnd(), nullptr, true);
    windows.push_back(std::move(host));
    windows.push_back(std::move(tree));
    return windows;
}

}  // namespace gallery
