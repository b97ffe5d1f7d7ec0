#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "library/client/studio/exportflow/ExportBox.h"
#include "library/client/studio/window/InputPasswordWnd.h"
#include "library/client/studio/window/UploadMediaPanel.h"
#include "library/client/ui/MessageDlg.h"
#include "library/client/ui/SkinManager.h"
#include "library/client/ui/SkinedMsgBox.h"
#include "library/client/ui/SystemSettingDlg.h"
#include "library/client/ui/WndMethod.h"
#include "platform/gdi/Bitmap.h"
#include "platform/gdi/Dc.h"
#include "platform/gdi/Font.h"
#include "platform/gdi/ScreenShot.h"
#include "platform/skin/SkinnedControls.h"
#include "platform/gdi/WindowDc.h"
#include "platform/ui/ControlConstants.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/StringTable.h"
#include "platform/win/Display.h"
#include "platform/win/Constants.h"
#include "platform/win/Window.h"
#include "tests/library/client/studio/window/BoxTestSupport.h"
#include "tests/support/MessagePump.h"
#include "tests/support/Pictures.h"

namespace tavlin {
namespace {

// What a member reads in a window: its title and the words of its shown buttons and statics, each
// with the room its control gives them; an edit's typed text only needs its room.
struct Words {
    std::string text;
    gdi::Size need{};  // a check box's caption with its box; a wrapping static's lines at its width
    gdi::Size room{};
    bool typed = false;
    // A check box or radio button that paints its own caption: where it is on the screen.
    std::optional<win::RECT> check;
};

bool IsCheckOrRadio(win::HWND hwnd) {
    const win::DWORD type = static_cast<win::DWORD>(win::GetWindowLongPtr(hwnd, win::GWL_STYLE)) & ui::BS_TYPEMASK;
    return type == ui::BS_CHECKBOX || type == ui::BS_AUTOCHECKBOX || type == ui::BS_RADIOBUTTON ||
           type == ui::BS_AUTORADIOBUTTON || type == ui::BS_3STATE || type == ui::BS_AUTO3STATE;
}

// A static that breaks its text into lines at its width, as the control draws it.
bool Wraps(win::HWND hwnd) {
    const win::DWORD style = static_cast<win::DWORD>(win::GetWindowLongPtr(hwnd, win::GWL_STYLE));
    return (style & ui::SS_TYPEMASK) != ui::SS_LEFTNOWORDWRAP && (style & ui::SS_WORDELLIPSIS) != ui::SS_WORDELLIPSIS &&
           !(style & ui::SS_CENTERIMAGE);
}

// The width and height of the control's text in its font: one line, or the lines it wraps into at `width`.
gdi::Size Measure(win::HWND hwnd, const std::string& text, int32_t width, bool wrap) {
    const auto* font = reinterpret_cast<const gdi::Font*>(win::SendMessage(hwnd, ui::WM_GETFONT, 0, 0));
    gdi::Dc dc(gdi::Bitmap::Create(1, 1, true));
    dc.SelectFont(font ? *font : gdi::Font::Default());
    if (!wrap) return dc.GetTextExtent(text);
    gdi::Rect lines{0, 0, width, 0};
    dc.DrawText(text, lines, gdi::DT_WORDBREAK | gdi::DT_CALCRECT);
    return {lines.Width(), lines.Height()};
}

void ReadWords(win::HWND parent, std::vector<Words>& words) {
    for (win::HWND child = win::GetWindow(parent, win::GW_CHILD); child; child = win::GetWindow(child, win::GW_HWNDNEXT)) {
        if (!win::IsWindowVisible(child)) continue;
        const std::string kind = win::GetClassName(child);
        const std::string text = win::GetWindowText(child);
        const win::RECT client = WndMethod::GetClientRect(child);
        const gdi::Size room{client.Width(), client.Height()};
        if (kind == "Edit") {
            // The edit's frame takes a pixel on each side.
            const gdi::Size line = Measure(child, text, 0, false);
            words.push_back({text, {0, line.cy + 2}, room, true, std::nullopt});
        } else if (kind == "Button" && skin::HasControlSkin(child, skin::kCheckCut)) {
            // The skin's picture of the check box carries its caption, drawn for the control's size.
            words.push_back({text, {}, room, false, std::nullopt});
        } else if ((kind == "Button" || kind == "Static") && !text.empty()) {
            const bool wrap = kind == "Static" && Wraps(child);
            gdi::Size need = Measure(child, text, room.cx, wrap);
            std::optional<win::RECT> check;
            if (kind == "Button" && IsCheckOrRadio(child)) {
                need.cx += ui::kCheckCaptionLeft;
                check = WndMethod::GetWindowRect(child);
            }
            words.push_back({text, need, room, false, check});
        }
        ReadWords(child, words);
    }
}

// A CJK character, or a word of two or more Latin letters other than the names both tables use.
bool HasChinese(const std::string& text) {
    return std::any_of(text.begin(), text.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xE0) == 0xE0; });
}
bool HasEnglishWord(const std::string& text) {
    for (size_t i = 0; i < text.size();) {
        size_t end = i;
        while (end < text.size() && std::isalpha(static_cast<unsigned char>(text[end]))) ++end;
        const std::string word = text.substr(i, end - i);
        if (word.size() >= 2 && word != "TAVLIN" && word != "windows") return true;
        i = end == i ? i + 1 : end;
    }
    return false;
}

// The owner of the upload form, as the export window is.
class FormOwner : public ui::Wnd, public IUploadMediaOwner {
public:
    void ShowChoicePage() override {}
};

class DialogLanguageTest : public test::BoxFixture {
protected:
    void SetUp() override {
        BoxFixture::SetUp();
        gdi::InstallWindowDcHooks();
        mApp.skins = &mSkins;
    }
    void TearDown() override {
        mSkins.Release();
        mApp.skins = nullptr;
        win::SetDcHooks({});
        ui::SetStringLanguage(ui::kLanguageChinese);
        BoxFixture::TearDown();
    }
    // The program's strings and the sample skin of the language.
    void UseLanguage(uint16_t language) {
        mSkins.Release();
        ui::SetStringLanguage(language);
        const std::string skin =
            language == ui::kLanguageEnglish ? "res/skin/tavlinEN.urf" : "res/skin/domains/1/tavlin.urf";
        const std::filesystem::path copy = mProgramFolder.Path() + skin;
        std::filesystem::create_directories(copy.parent_path());
        std::filesystem::copy_file(std::string(std::getenv("TAVLIN_SOURCE_DIR")) + "/assets/" + skin, copy,
                                   std::filesystem::copy_options::overwrite_existing);
        ASSERT_TRUE(mSkins.LoadLocalSkinFile(skin));
    }

    SkinManager mSkins;
};

// The export's result box of one kind (0 movie saved, 1 expression saved, 2 movie uploaded) over the
// studio it belongs to; it frees itself with its owner.
void SeeExportBox(const std::function<void(win::HWND)>& see, int kind) {
    ui::Wnd studio;
    ASSERT_TRUE(studio.CreateEx(0, "", "Studio", win::WS_POPUP, {0, 0, 10, 10}, nullptr, 0));
    auto* box = new ExportBox(&studio);
    ASSERT_TRUE(box->Create(&studio));
    if (kind == 0) box->ShowMovieSaved("/home/member/movie");
    if (kind == 1) box->ShowExpressionSaved("/home/member/expression");
    if (kind == 2) box->ShowMovieUploaded(42);
    see(box->GetSafeHwnd());
    studio.DestroyWindow();
}

// One window a member meets: opens it, hands it to `see` while it shows, then closes it.
struct Shown {
    const char* name;
    void (*open)(const std::function<void(win::HWND)>& see);
};

const Shown kShown[] = {
    {"message_box",
     [](const std::function<void(win::HWND)>& see) {
         static const std::function<void(win::HWND)>* seeing = nullptr;
         seeing = &see;
         ui::SetModalAnswerer(nullptr);
         ui::SetHeadlessModalLoops(true);
         // Reads the box once its loop runs, then answers it.
         win::SetTimer(nullptr, 0, 0, [](win::HWND, win::UINT, uintptr_t id, win::DWORD) {
             win::KillTimer(nullptr, id);
             const win::HWND box = win::GetActiveWindow();
             (*seeing)(box);
             win::PostMessage(box, win::WM_COMMAND, ui::IDOK, 0);
         });
         MessageDlg::ShowModal(ui::LoadString(141));  // the network failure that ends the program
         ui::SetHeadlessModalLoops(false);
     }},
    {"points_box",
     [](const std::function<void(win::HWND)>& see) {
         SkinedMsgBox box;
         ASSERT_TRUE(box.Create(SkinedMsgBox::kTemplateId, nullptr));
         box.ShowWindow(win::SW_SHOW);
         see(box.GetSafeHwnd());
         box.DestroyWindow();
     }},
    {"settings",
     [](const std::function<void(win::HWND)>& see) {
         SystemSettingDlg dialog(nullptr);
         ASSERT_TRUE(dialog.Create());
         dialog.Show();
         see(dialog.GetSafeHwnd());
         dialog.DestroyWindow();
     }},
    {"password_box",
     [](const std::function<void(win::HWND)>& see) {
         auto* box = new InputPasswordWnd(nullptr);  // frees itself with its window
         ASSERT_TRUE(box->Create(nullptr));
         const win::HWND hwnd = box->GetSafeHwnd();
         win::SetWindowText(box->GetDlgItem(InputPasswordWnd::kEditId), "secret");
         box->ShowWindow(win::SW_SHOW);
         see(hwnd);
         win::DestroyWindow(hwnd);
     }},
    {"upload_form",
     [](const std::function<void(win::HWND)>& see) {
         FormOwner owner;
         ASSERT_TRUE(owner.CreateEx(0, "", "TAVLIN", win::WS_POPUP | win::WS_VISIBLE, {100, 100, 520, 400}, nullptr, 0));
         {
             UploadMediaPanel form(&owner);
             ASSERT_TRUE(form.Create(&owner));
             form.ShowWindow(win::SW_SHOW);
             see(owner.GetSafeHwnd());
         }
         owner.DestroyWindow();
     }},
    // The export's result boxes: a movie saved, an expression saved, a movie uploaded.
    {"movie_saved", [](const std::function<void(win::HWND)>& see) { SeeExportBox(see, 0); }},
    {"expression_saved", [](const std::function<void(win::HWND)>& see) { SeeExportBox(see, 1); }},
    {"movie_uploaded", [](const std::function<void(win::HWND)>& see) { SeeExportBox(see, 2); }},
};

// Each window in each language: every word from that language's table, every caption whole in its
// control; the pictures are kept for a reviewer.
TEST_F(DialogLanguageTest, EveryDialogSpeaksOneLanguageWithWholeCaptions) {
    for (const uint16_t language : {ui::kLanguageChinese, ui::kLanguageEnglish}) {
        UseLanguage(language);
        const bool english = language == ui::kLanguageEnglish;
        for (const Shown& shown : kShown) {
            SCOPED_TRACE(std::string(shown.name) + (english ? " en" : " zh"));
            int seen = 0;
            shown.open([&](win::HWND window) {
                ++seen;
                ASSERT_TRUE(win::IsWindow(window));
                win::RedrawWindow(window, nullptr, win::RDW_INVALIDATE | win::RDW_ERASE | win::RDW_ALLCHILDREN);
                test::PumpLikeTheLoop();
                const std::string png =
                    test::PicturePath(std::string("dialog_") + shown.name + (english ? "_en" : "_zh") + ".png");
                EXPECT_TRUE(gdi::WriteScreenPng(png)) << png;
                std::vector<Words> words{{win::GetWindowText(window), {}, {}, false, std::nullopt}};
                ReadWords(window, words);
                EXPECT_GT(words.size(), 1U);
                const gdi::Size screen{win::GetSystemMetrics(win::SM_CXSCREEN),
                                       win::GetSystemMetrics(win::SM_CYSCREEN)};
                const std::vector<uint32_t> pixels = win::ComposeScreen(screen);
                const auto pixel = [&](int32_t x, int32_t y) {
                    return pixels[size_t(y) * size_t(screen.cx) + size_t(x)] & 0xFFFFFF;
                };
                for (const Words& w : words) {
                    // Right of its caption, a check box shows the dialog's background as it is above the box.
                    if (w.check) {
                        EXPECT_EQ(pixel(w.check->right - 1, w.check->top), pixel(w.check->right - 1, w.check->top - 1))
                            << "\"" << w.text << "\" stands on a patch of its own " << png;
                    }
                    if (!w.typed) {
                        EXPECT_FALSE(english ? HasChinese(w.text) : HasEnglishWord(w.text))
                            << "\"" << w.text << "\" " << png;
                    }
                    EXPECT_LE(w.need.cx, w.room.cx) << "\"" << w.text << "\" is cut at the side " << png;
                    EXPECT_LE(w.need.cy, w.room.cy) << "\"" << w.text << "\" is cut at the bottom " << png;
                }
            });
            EXPECT_EQ(seen, 1);
        }
    }
}

}  // namespace
}  // namespace tavlin
