/*
 * Opens one dialog that shows the standard controls beside a column of skinned ones. The dialog is
 * created from a static template; its initialisation fills the plain controls, then writes a small
 * skin to a temporary folder, loads it and assigns its elements to the second column. The control
 * ids tie the template to that code, and the element ids tie the picture files to the skinned
 * controls. If the skin cannot be loaded, the dialog still opens with the second column unskinned.
 */
#include <unistd.h>

#include <filesystem>

#include "platform/gdi/Image.h"
#include "platform/skin/SkinLibrary.h"
#include "platform/skin/SkinnedControls.h"
#include "platform/ui/CommonControls.h"
#include "platform/ui/Dialog.h"
#include "tools/gallery/GalleryPages.h"

namespace gallery {
namespace {

using namespace ui;
// The group box and the progress bar use WS_VISIBLE alone, as they take no keyboard focus.
constexpr DWORD kVisible = win::WS_VISIBLE | win::WS_TABSTOP;
// Ids of the controls that the dialog fills or skins, running from 120 to 130. They must stay
// clear of 101 to 111, which the table below uses as plain numbers.
enum : int { kRich = 120, kCombo, kTree, kProgress, kSlider, kVSlider, kSkinButton, kSkinCheck, kSkinStatic,
             kSkinSlider, kSkinTree };

// The last four numbers of a row are x, y, width and height in dialog units. The skinned column
// starts at x 205 and ends at 205 + 90 = 295, inside the template's width of 302. WS_GROUP on the
// first radio button starts the group in which the two exclude each other. 0xFFFF marks statics
// that are not looked up by id.
const DialogItem kItems[] = {
    {"Static", 0xFFFF, "Static, left", kVisible | SS_LEFT, 0, 7, 7, 90, 10},
    {"Static", 0xFFFF, "Static, centred", kVisible | SS_CENTER | SS_NOTIFY, 0, 100, 7, 90, 10},
    {"Button", 101, "Push", kVisible | BS_PUSHBUTTON, 0, 7, 20, 50, 14},
    {"Button", 102, "Default", kVisible | BS_DEFPUSHBUTTON, 0, 62, 20, 50, 14},
    {"Button", 103, "Disabled", kVisible | BS_PUSHBUTTON | win::WS_DISABLED, 0, 117, 20, 50, 14},
    {"Button", 104, "Check box", kVisible | BS_AUTOCHECKBOX, 0, 7, 40, 70, 10},
    {"Button", 105, "Radio one", kVisible | BS_AUTORADIOBUTTON | WS_GROUP, 0, 80, 40, 60, 10},
    {"Button", 106, "Radio two", kVisible | BS_AUTORADIOBUTTON, 0, 140, 40, 60, 10},
    {"Edit", 107, "single line 文字", kVisible | ES_AUTOHSCROLL, 0, 7, 55, 90, 13},
    {"Edit", 108, "secret", kVisible | ES_PASSWORD | ES_AUTOHSCROLL, 0, 100, 55, 60, 13},
    {"Edit", 109, "first line\r\nsecond line\r\nthird line\r\nfourth line", kVisible | ES_MULTILINE | ES_AUTOVSCROLL | WS_VSCROLL,
     0, 7, 72, 120, 34},
    {"Edit", 110, "read only", kVisible | ES_READONLY | ES_AUTOHSCROLL, 0, 132, 72, 60, 13},
    {"Button", 111, "Group", win::WS_VISIBLE | BS_GROUPBOX, 0, 132, 88, 60, 20},
    {"RichEdit20A", kRich, "", kVisible | ES_MULTILINE | ES_READONLY | WS_VSCROLL, 0, 7, 112, 185, 40},
    {"ComboBox", kCombo, "", kVisible | CBS_DROPDOWNLIST, 0, 7, 158, 90, 14},
    {"msctls_progress32", kProgress, "", win::WS_VISIBLE, 0, 100, 158, 92, 12},
    {"msctls_trackbar32", kSlider, "", kVisible | TBS_HORZ, 0, 100, 174, 92, 12},
    {"SysTreeView32", kTree, "", kVisible | TVS_HASBUTTONS | TVS_LINESATROOT | TVS_SHOWSELALWAYS, 0, 7, 176, 90, 50},
    {"msctls_trackbar32", kVSlider, "", kVisible | TBS_VERT, 0, 180, 190, 12, 36},
    // The skinned column.
    {"Static", 0xFFFF, "Skinned", kVisible | SS_LEFT, 0, 205, 7, 90, 10},
    {"Button", kSkinButton, "Skinned", kVisible | BS_OWNERDRAW, 0, 205, 20, 50, 14},
    {"Button", kSkinCheck, "", kVisible | BS_AUTOCHECKBOX, 0, 260, 20, 14, 14},
    {"Static", kSkinStatic, "a skinned static", kVisible | SS_CENTER | SS_CENTERIMAGE, 0, 205, 40, 90, 20},
    {"msctls_trackbar32", kSkinSlider, "", kVisible | TBS_HORZ, 0, 205, 66, 90, 12},
    {"SysTreeView32", kSkinTree, "", kVisible | TVS_LINESATROOT | TVS_SHOWSELALWAYS | TVS_FULLROWSELECT, 0, 205, 84,
     90, 60},
};

// WS_VISIBLE shows the dialog as it is created, so no later call has to. DS_SETFONT is what makes
// the font name and size count.
const DialogTemplate kControls{30002,
                               win::WS_POPUP | win::WS_CAPTION | win::WS_SYSMENU | DS_SETFONT | DS_CENTER |
                                   win::WS_VISIBLE,
                               0, "Controls", "Tahoma", 9, 0, 0, 302, 232, kItems};

// Element ids of the sample skin written for the page.
enum : int32_t { kButtonElement = 1, kCheckElement, kStaticElement, kSliderElement, kTreeElement };

// A strip of `parts` pictures of a size, each filled by `colour(part, x, y)`.
template <typename Colour>
void WriteStrip(const std::filesystem::path& file, int32_t parts, int32_t width, int32_t height, Colour colour) {
    gdi::BitmapPtr strip = gdi::Bitmap::Create(parts * width, height, true);
    // The parts lie side by side, so the column gives both the part and the place in it: with a
    // width of 40, x = 95 is part 2, column 15. The alpha byte is forced to opaque.
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < parts * width; ++x)
            strip->SetPixel(x, y, gdi::PixelOf(colour(x / width, x % width, y)) | 0xFF000000u);
    gdi::Image image;
    image.Attach(strip, false);
    image.Save(file.string());
}

// The sample skin: each control type's strip cut as SkinnedControls.h says.
std::string WriteSampleSkin() {
    const std::filesystem::path folder = TemporaryFolder("tavlin-gallery-skin-");
    // The empty name goes on to LoadSkin as the folder.
    if (folder.empty()) return {};
    // The button strip indexes these by part and the slider strip by part - 1, so their cuts may
    // have at most four and five parts; the check strip wraps around instead.
    const gdi::ColorRef states[] = {win::RGB(70, 130, 180), win::RGB(100, 170, 220), win::RGB(30, 80, 130),
                                    win::RGB(160, 160, 160)};
    // Gives the outermost pixel on each side of a part a dark edge: in a 14 by 14 part, those with
    // x or y at 0 or 13.
    auto edged = [&](gdi::ColorRef fill, int32_t x, int32_t y, int32_t w, int32_t h) {
        return x == 0 || y == 0 || x == w - 1 || y == h - 1 ? win::RGB(20, 40, 70) : fill;
    };
    // The files are named by element id: 1.png belongs to kButtonElement, 3.png to kStaticElement.
    // A new element needs the same number in both places.
    WriteStrip(folder / "1.png", skin::kButtonCut.parts, 40, 16,
               [&](int32_t part, int32_t x, int32_t y) { return edged(states[part], x, y, 40, 16); });
    WriteStrip(folder / "2.png", skin::kCheckCut.parts, 14, 14, [&](int32_t part, int32_t x, int32_t y) {
        // Parts from 4 on repeat the four state colours with a white mark of 6 by 6 pixels, at 4
        // to 9 both ways. Part 5, for example, is the second colour with the mark.
        const bool mark = part >= 4 && x > 3 && x < 10 && y > 3 && y < 10;
        return mark ? win::RGB(255, 255, 255) : edged(states[part % 4], x, y, 14, 14);
    });
    WriteStrip(folder / "3.png", 1, 64, 16,
               [](int32_t, int32_t x, int32_t) { return win::RGB(uint8_t(200 + x / 2), uint8_t(220 + x / 4), 255); });
    WriteStrip(folder / "4.png", skin::kSliderCut.parts, 10, 12, [&](int32_t part, int32_t x, int32_t y) {
        // Part 0 is the track, a grey line two pixels high on a light ground; the parts after it
        // are thumbs in the state colours.
        if (part == 0) return y >= 5 && y <= 6 ? win::RGB(90, 90, 90) : win::RGB(235, 240, 250);
        return edged(states[part - 1], x, y, 10, 12);
    });
    WriteStrip(folder / "5.png", skin::kTreeCut.parts, 16, 16, [](int32_t part, int32_t, int32_t y) {
        if (part == 0) return win::RGB(250, 246, 235);
        // From part 2 on the picture darkens downwards: red falls from 240 in the top row to 240 -
        // 15 * 4 = 180 in the last.
        return part == 1 ? win::RGB(255, 236, 200) : win::RGB(uint8_t(240 - y * 4), 160, 60);
    });
    return folder.string();
}

class ControlsDialog : public Dialog {
public:
    std::string_view GetRuntimeClassName() const override { return "ControlsDialog"; }

    // The template's controls exist by now, so GetDlgItem can find them.
    bool OnInitDialog() override {
        FillPlain();
        Skin();
        return true;
    }

private:
    void FillPlain() {
        HWND rich = GetDlgItem(kRich);
        for (const auto& [text, colour] : {std::pair{"Rich edit: ", win::RGB(0, 0, 255)},
                                           std::pair{"red run, ", win::RGB(200, 0, 0)},
                                           std::pair{"green run\nsecond paragraph", win::RGB(0, 140, 0)}}) {
            // Moves the empty selection to the end, so the run is appended. A colour set on an
            // empty selection applies to the text inserted next, which is why the format comes
            // before EM_REPLACESEL.
            win::SendMessage(rich, EM_SETSEL, static_cast<WPARAM>(-1), -1);
            CHARFORMAT format;
            // Just the colour is marked as valid, so the other fields of the format change
            // nothing.
            format.dwMask = CFM_COLOR;
            format.crTextColor = colour;
            win::SendMessage(rich, EM_SETCHARFORMAT, SCF_SELECTION, reinterpret_cast<LPARAM>(&format));
            win::SendMessage(rich, EM_REPLACESEL, 0, reinterpret_cast<LPARAM>(text));
        }
        HWND combo = GetDlgItem(kCombo);
        for (const char* text : {"Combo one", "Combo two", "Combo three"})
            win::SendMessage(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
        // The index counts from zero, so "Combo two" is chosen.
        win::SendMessage(combo, CB_SETCURSEL, 1, 0);
        win::SendMessage(GetDlgItem(kProgress), PBM_SETPOS, 40, 0);
        // The 1 asks the slider to redraw at its new position.
        win::SendMessage(GetDlgItem(kSlider), TBM_SETPOS, 1, 30);
        win::SendMessage(GetDlgItem(kVSlider), TBM_SETPOS, 1, 60);
        FillTree(GetDlgItem(kTree));
        FillTree(GetDlgItem(kSkinTree));
        mTip.Create(this, TTS_ALWAYSTIP);
        // The tip's AddTool takes a window object, so the handle of the "Push" button is attached
        // to one. It is a member so that it lasts as long as the dialog and its tip.
        mButton.Attach(GetDlgItem(101));
        mTip.AddTool(&mButton, "A tooltip");
    }

    static void FillTree(HWND tree) {
        TVINSERTSTRUCT insert;
        // New items go after their siblings, so the tree keeps the order of the calls below.
        insert.hInsertAfter = TVI_LAST;
        insert.item.mask = TVIF_TEXT;
        // Reuses the one structure, changing parent and text, and returns the new item's handle so
        // that it can serve as the parent of others.
        auto add = [&](const char* text, HTREEITEM parent) {
            insert.hParent = parent;
            insert.item.pszText = text;
            return reinterpret_cast<HTREEITEM>(win::SendMessage(tree, TVM_INSERTITEM, 0, reinterpret_cast<LPARAM>(&insert)));
        };
        HTREEITEM hats = add("Hats", TVI_ROOT);
        add("Caps", hats);
        HTREEITEM straw = add("Straw hats", hats);
        add("Shoes", TVI_ROOT);
        // Expanding must wait until the children are in, since an item without children has
        // nothing to open. The selection then lands on a visible child.
        win::SendMessage(tree, TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(hats));
        win::SendMessage(tree, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(straw));
    }

    void Skin() {
        skin::SkinLibrary& library = skin::SkinLibrary::Instance();
        // A failed load leaves the second column plain, and its check box and slider keep their
        // initial state.
        if (!library.LoadSkin(WriteSampleSkin())) return;
        library.SetWindowSkin(GetDlgItem(kSkinButton), skin::kButtonCut.type, kButtonElement, 0);
        library.SetWindowSkin(GetDlgItem(kSkinCheck), skin::kCheckCut.type, kCheckElement, 0);
        library.SetWindowSkin(GetDlgItem(kSkinStatic), skin::kStaticCut.type, kStaticElement, 0);
        library.SetWindowSkin(GetDlgItem(kSkinSlider), skin::kSliderCut.type, kSliderElement, 0);
        library.SetWindowSkin(GetDlgItem(kSkinTree), skin::kTreeCut.type, kTreeElement, 0);
        // Set after skinning so that the page shows a marked box and a thumb away from its start.
        win::SendMessage(GetDlgItem(kSkinCheck), BM_SETCHECK, BST_CHECKED, 0);
        win::SendMessage(GetDlgItem(kSkinSlider), TBM_SETPOS, 1, 70);
    }

    ToolTipCtrl mTip;
    Wnd mButton;
};

}  // namespace

std::vector<std::unique_ptr<ui::Wnd>> OpenControls() {
    std::vector<std::unique_ptr<ui::Wnd>> windows;
    auto dialog = std::make_unique<ControlsDialog>();
    // The dialog joins the list only once its window exists; otherwise it is destroyed here and
    // the list stays empty.
    if (dialog->CreateIndirect(kControls, nullptr)) windows.push_back(std::move(dialog));
    return windows;
}

}  // namespace gallery
