/*
 * Opens a single dialog from a template held in code and paints its whole client area by hand.
 * OpenTemplateDialog creates the window; each paint message then looks up a string, two icons and
 * a row of cursors among the program's resources and draws them at fixed places. Pictures go
 * through DrawPicture, which turns raw pixels into a bitmap and blends it over the background.
 */
#include "platform/gdi/Bitmap.h"
#include "platform/gdi/WindowDc.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/Pictures.h"
#include "platform/ui/StringTable.h"
#include "tools/gallery/GalleryPages.h"

namespace gallery {
namespace {

constexpr uint32_t kSampleDialogId = 30001;
const ui::DialogTemplate kSampleDialog{kSampleDialogId,
                                       win::WS_POPUP | win::WS_CAPTION | win::WS_SYSMENU | ui::DS_SETFONT |
                                           ui::DS_MODALFRAME | ui::DS_CENTER | win::WS_VISIBLE,
                                       0, "Window frame", "Tahoma", 9, 0, 0, 220, 110, {}};

constexpr uint32_t kCursors[] = {198, 203, 240, 241, 270, 351, 352, 1058};

// Draws a picture at a point of the DC, blended over what is there.
void DrawPicture(gdi::Dc& dc, const ui::Picture& picture, int32_t x, int32_t y) {
    const auto [width, height] = picture.size;
    gdi::BitmapPtr bitmap = gdi::Bitmap::Create(width, height, true);
    // The picture's pixels are packed without padding, so row r starts at r * width: in a 32 pixel
    // wide picture row 2 starts at pixel 64. Copying row by row through Row() leaves the bitmap
    // free to lay out its rows its own way.
    for (int32_t row = 0; row < height; ++row)
        std::copy_n(picture.pixels.begin() + static_cast<std::ptrdiff_t>(row) * width, width, bitmap->Row(row));
    gdi::Dc source(bitmap);
    // The constant alpha of 255 leaves each pixel's own alpha as the sole measure of how much
    // background shows through.
    dc.AlphaBlend(x, y, width, height, source, 0, 0, width, height,
                  gdi::BlendFunction{win::AC_SRC_OVER, 0, 255, win::AC_SRC_ALPHA});
}

// A dialog that paints its client: the title string, the icons and the cursors.
class SampleDialog : public ui::Dialog {
public:
    std::string_view GetRuntimeClassName() const override { return "SampleDialog"; }

protected:
    void OnPaint() override {
        gdi::PaintDc dc(GetSafeHwnd());
        const win::RECT client = GetClientRect();
        dc.SelectFont(GetFont());
        // Without this the text would be drawn on boxes of the background colour, also over the
        // blue band.
        dc.SetBkMode(gdi::TRANSPARENT);
        dc.FillSolidRect(0, 0, client.Width(), 28, win::RGB(40, 90, 160));
        dc.SetTextColor(win::RGB(255, 255, 255));
        dc.DrawText(ui::LoadString(128) + "  string 128", gdi::Rect{8, 0, client.Width(), 28},
                    gdi::DT_LEFT | gdi::DT_VCENTER | gdi::DT_SINGLELINE);
        dc.SetTextColor(win::RGB(0, 0, 0));
        dc.DrawText("icons 128, 129", gdi::Rect{8, 36, client.Width(), 56}, gdi::DT_LEFT | gdi::DT_SINGLELINE);
        ui::Picture picture;
        int32_t x = 110;
        for (uint32_t icon : {128U, 129U}) {
            if (ui::FindProgramPicture(true, icon, &picture)) DrawPicture(dc, picture, x, 32);
            // The step is taken even when a picture is not found, so a missing one leaves a gap
            // and the others keep their places: icon 129 is drawn at 150 either way.
            x += 40;
        }
        dc.DrawText("cursors", gdi::Rect{8, 76, client.Width(), 96}, gdi::DT_LEFT | gdi::DT_SINGLELINE);
        x = 8;
        for (uint32_t cursor : kCursors) {
            if (ui::FindProgramPicture(false, cursor, &picture)) DrawPicture(dc, picture, x, 100);
            x += 38;
        }
    }
};

}  // namespace

std::vector<std::unique_ptr<ui::Wnd>> OpenTemplateDialog() {
    auto dialog = std::make_unique<SampleDialog>();
    std::vector<std::unique_ptr<ui::Wnd>> windows;
    // When creation fails the dialog is freed here and the caller gets an empty list.
    if (dialog->CreateIndirect(kSampleDialog, nullptr)) windows.push_back(std::move(dialog));
    return windows;
}

}  // namespace gallery
