/*
 * Takes text and keys through a private X server: typing with xdotool, the keyboard in dialogs and
 * message boxes, the desktop's file chooser, and the clipboard in both directions. The fixture
 * shows a frame with two edits, the first focused for typing and copying, the second for pasting.
 * The other side is a real process, a shell script posing as the chooser, or a second Xlib
 * connection. The layer answers X events while messages are pumped, so the waits pump unless the
 * test wants the events read late. The chooser helpers change PATH, the log sink and the modal
 * answerer of the whole process and put them back.
 */
#include <langinfo.h>
#include <sys/wait.h>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <thread>

#include "platform/gdi/ScreenShot.h"
#include "platform/sys/Process.h"
#include "platform/ui/Controls.h"
#include "platform/ui/FileDialog.h"
#include "platform/ui/Log.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/StringTable.h"
#include "platform/win/Clipboard.h"
#include "tests/platform/ui/UiTestSupport.h"
#include "tests/platform/win/Xvfb.h"
#include "tests/support/Pictures.h"
#include "tests/support/TempFolder.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace {

// Two edits in a window of a private X server.
class X11TextTest : public UiTest {
protected:
    void SetUp() override {
        if (mServer.Name().empty()) GTEST_SKIP() << "Xvfb is not available";
        // Installs the headless screen and the control classes; the X11 backend takes the screen's
        // place before the first window is made.
        UiTest::SetUp();
        auto backend = win::CreateX11Backend(mServer.Name());
        ASSERT_TRUE(backend);
        ASSERT_TRUE(win::UseDisplayBackend(std::move(backend)));
        mFrame = win::CreateWindowEx(0, ui::AfxRegisterWndClass(0, win::IDC_ARROW, true, 0xFFF0F0F0), "x11 text",
                                     win::WS_POPUP | win::WS_VISIBLE, 10, 10, 240, 100, nullptr, 0, nullptr);
        mFirst = win::CreateWindowEx(0, "Edit", "", win::WS_CHILD | win::WS_VISIBLE | ui::ES_AUTOHSCROLL, 10, 10, 200,
                                     24, mFrame, 1, nullptr);
        mSecond = win::CreateWindowEx(0, "Edit", "", win::WS_CHILD | win::WS_VISIBLE | ui::ES_AUTOHSCROLL, 10, 50, 200,
                                      24, mFrame, 2, nullptr);
        win::SetActiveWindow(mFrame);
        win::SetFocus(mFirst);
        // Gives the server's answers to the mapping and the focus change time to arrive before a
        // test starts typing.
        PumpFor(std::chrono::milliseconds(100));
    }
    void TearDown() override {
        if (mServer.Name().empty()) return;
        // Destroys the windows while their X11 backend is still the current one.
        UiTest::TearDown();
        win::UseDisplayBackend(win::CreateHeadlessBackend(640, 480));
    }
    // For waits that have no condition to look at. The short sleep between rounds keeps the loop
    // from using a whole processor.
    void PumpFor(std::chrono::milliseconds time) {
        const auto end = std::chrono::steady_clock::now() + time;
        while (std::chrono::steady_clock::now() < end) {
            Pump();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }

    // Runs xdotool with the arguments on the server; its process id.
    pid_t Xdotool(const std::vector<std::string>& arguments) {
        // Going through env sets DISPLAY for the child alone; the test process keeps its own
        // environment.
        std::vector<std::string> argv{"/usr/bin/env", "DISPLAY=" + mServer.Name(), "/usr/bin/xdotool"};
        argv.insert(argv.end(), arguments.begin(), arguments.end());
        return sys::StartProcess(argv);
    }

    // A message box answered by the keys xdotool presses over it once it is up.
    int AnswerBoxWithKeys(win::UINT type, const std::vector<std::string>& keys) {
        // The timer callbacks are captureless lambdas, so what they need is handed over in
        // statics. Calls of this method therefore must not nest.
        static X11TextTest* self;
        static std::vector<std::string> pressed;
        static pid_t typist;
        self = this;
        pressed = keys;
        // Marks that no typist was started, and is looked at again after the box has closed.
        typist = -1;
        // Set before the box opens, because MessageBox does not return until it is answered; the
        // timer fires from the box's own message loop.
        win::SetTimer(mFrame, 7, 10, [](win::HWND hwnd, win::UINT, uintptr_t, win::DWORD) {
            win::HWND box = win::GetActiveWindow();
            // The box is not active yet: leave the timer running and look again at the next tick.
            if (box == hwnd || !box) return;
            // Stopped before the keys are sent, so that a second tick cannot start a second
            // typist.
            win::KillTimer(hwnd, 7);
            win::RECT rect;
            win::GetWindowRect(box, &rect);
            // Moves the pointer onto the box before the keys: the middle of its width, 4 pixels
            // below the top edge. For a box at left 100 and 200 wide that is x = 200.
            std::vector<std::string> arguments{"mousemove", std::to_string(rect.left + rect.Width() / 2),
                                               std::to_string(rect.top + 4), "key", "--delay", "50"};
            arguments.insert(arguments.end(), pressed.begin(), pressed.end());
            typist = self->Xdotool(arguments);
        });
        // A box the keys never answered is let go after a minute, answering Abort.
        win::SetTimer(mFrame, 8, 60000, [](win::HWND hwnd, win::UINT, uintptr_t, win::DWORD) {
            // One shot. Abort is an answer that none of the tests expects, so a box that got no
            // keys ends as a failed check and not as a hang.
            win::KillTimer(hwnd, 8);
            for (win::HWND box : win::GetTopLevelWindows())
                if (box != hwnd) win::PostMessage(box, win::WM_COMMAND, ui::IDABORT, 0);
        });
        const int answer = ui::MessageBox(mFrame, "Save the changed look?", "tavlin", type);
        win::KillTimer(mFrame, 7);
        win::KillTimer(mFrame, 8);
        // Waits for the tool to end, so that its last keys cannot fall into the next box.
        if (typist > 0) sys::WaitProcess(typist);
        return answer;
    }

    Xvfb mServer;
    win::HWND mFrame = nullptr;
    win::HWND mFirst = nullptr;
    win::HWND mSecond = nullptr;
};

TEST_F(X11TextTest, TypedTextReachesTheFocusedEditThroughTheInputMethod) {
    if (::access("/usr/bin/xdotool", X_OK) != 0) GTEST_SKIP() << "xdotool is not installed";
    const std::string display = "DISPLAY=" + mServer.Name();
    // The typing tool maps a spare key to 积 only while it types it, and the layer may read the key
    // after the mapping is gone: a spare key keeps 积 for the whole test, so the tool uses that one.
    ::Display* keyboard = XOpenDisplay(mServer.Name().c_str());
    ASSERT_NE(keyboard, nullptr);
    int first = 0, last = 0, perKey = 0;
    XDisplayKeycodes(keyboard, &first, &last);
    // The table holds perKey symbols for each key code, starting at the lowest code.
    KeySym* symbols = XGetKeyboardMapping(keyboard, static_cast<KeyCode>(first), last - first + 1, &perKey);
    int spare = 0;
    for (int code = last; code >= first && !spare; --code) {
        // Finds the row of a key code: with first = 8 and perKey = 7, code 10 starts at index 14.
        // A key is spare when its whole row is empty.
        const KeySym* row = symbols + static_cast<ptrdiff_t>(code - first) * perKey;
        if (std::all_of(row, row + perKey, [](KeySym symbol) { return symbol == NoSymbol; })) spare = code;
    }
    XFree(symbols);
    ASSERT_NE(spare, 0);
    // The X symbol of a Unicode character outside Latin-1 is its code point plus 0x1000000.
    KeySym ji = 0x10079EF;  // U+79EF
    XChangeKeyboardMapping(keyboard, spare, 1, &ji, 1);
    // Makes sure the server has the new mapping before the connection closes and the tool starts.
    XSync(keyboard, False);
    XCloseDisplay(keyboard);
    // The tool reads its argument as UTF-8 only in a UTF-8 locale.
    const pid_t typist = sys::StartProcess({"/usr/bin/env", display, "LC_ALL=C.UTF-8", "/usr/bin/xdotool", "type", "--delay", "50", "ab积c"});
    ASSERT_GT(typist, 0);
    // Kept in a variable and checked after the wait, so that the typist is collected even when the
    // text did not arrive.
    const bool typed = PumpUntil([&] { return win::GetWindowText(mFirst) == "ab积c"; });
    sys::WaitProcess(typist);
    EXPECT_TRUE(typed) << win::GetWindowText(mFirst);
}

TEST_F(X11TextTest, ChineseTypedByATypingToolReachesTheEdit) {
    if (::access("/usr/bin/xdotool", X_OK) != 0) GTEST_SKIP() << "xdotool is not installed";
    // The tool binds a spare key to each character for half its delay while it presses it; the layer
    // reads the presses only once the tool is done, when the key is long unbound. (The layer's watch
    // notes each binding the moment it comes: the delay leaves it room on a loaded machine.)
    const pid_t typist = sys::StartProcess({"/usr/bin/env", "DISPLAY=" + mServer.Name(), "LC_ALL=C.UTF-8",
                                            "/usr/bin/xdotool", "type", "--delay", "1000", "你好，世界 ok"});
    ASSERT_GT(typist, 0);
    // Waits without pumping, which is what keeps the presses unread until the tool has ended.
    ASSERT_EQ(sys::WaitProcess(typist, 60000), 0);
    // Compares bytes, not characters: five Chinese characters of 3 bytes each and three ASCII ones
    // make 18. The outcome is not checked here, since the comparison below shows the text that did
    // arrive.
    PumpUntil([&] { return win::GetWindowText(mFirst).size() >= std::string("你好，世界 ok").size(); });
    // Leaves time for surplus characters, which would spoil the exact comparison.
    PumpFor(std::chrono::milliseconds(100));
    EXPECT_EQ(win::GetWindowText(mFirst), "你好，世界 ok");
}

TEST_F(X11TextTest, ShiftTabMovesFocusBackwardsInADialog) {
    if (::access("/usr/bin/xdotool", X_OK) != 0) GTEST_SKIP() << "xdotool is not installed";
    const ui::DialogItem items[] = {
        {"Edit", 11, "", win::WS_TABSTOP | win::WS_VISIBLE | win::WS_BORDER, 0, 5, 5, 60, 12},
        {"Edit", 12, "", win::WS_TABSTOP | win::WS_VISIBLE | win::WS_BORDER, 0, 5, 20, 60, 12},
        {"Edit", 13, "", win::WS_TABSTOP | win::WS_VISIBLE | win::WS_BORDER, 0, 5, 35, 60, 12},
    };
    const ui::DialogTemplate edits{913, win::WS_POPUP | ui::DS_SETFONT | win::WS_VISIBLE, 0, "edits", "Tahoma", 9,
                                   10, 10, 80, 55, items};
    ui::Dialog dialog;
    ASSERT_TRUE(dialog.CreateIndirect(edits, nullptr));
    win::SetActiveWindow(dialog.GetSafeHwnd());
    // Starts on the first of the three edits, so that one step back has to wrap round to the last.
    // A step forward would land on 12 and not on 13.
    win::SetFocus(dialog.GetDlgItem(11));
    PumpFor(std::chrono::milliseconds(100));
    const pid_t typist = Xdotool({"key", "shift+Tab"});
    ASSERT_GT(typist, 0);
    EXPECT_TRUE(PumpUntil([&] { return win::GetFocus() == dialog.GetDlgItem(13); }));
    sys::WaitProcess(typist);
}

TEST_F(X11TextTest, MessageBoxAnswersShiftTabEnterAndItsMnemonics) {
    if (::access("/usr/bin/xdotool", X_OK) != 0) GTEST_SKIP() << "xdotool is not installed";
    // The focus starts on Yes; one step back wraps to Cancel, the last button, and Return presses
    // it.
    EXPECT_EQ(AnswerBoxWithKeys(ui::MB_YESNOCANCEL, {"shift+Tab", "Return"}), ui::IDCANCEL);
    EXPECT_EQ(AnswerBoxWithKeys(ui::MB_YESNOCANCEL, {"n"}), ui::IDNO);
    EXPECT_EQ(AnswerBoxWithKeys(ui::MB_YESNOCANCEL, {"y"}), ui::IDYES);
    // The capital letter is typed with Shift held and has to work like the small one.
    EXPECT_EQ(AnswerBoxWithKeys(ui::MB_YESNO, {"N"}), ui::IDNO);
}

TEST_F(X11TextTest, TabInAMessageBoxMovesOneButtonOnAndWraps) {
    if (::access("/usr/bin/xdotool", X_OK) != 0) GTEST_SKIP() << "xdotool is not installed";
    // One step on from Yes is No.
    EXPECT_EQ(AnswerBoxWithKeys(ui::MB_YESNO, {"Tab", "Return"}), ui::IDNO);
    EXPECT_EQ(AnswerBoxWithKeys(ui::MB_YESNOCANCEL, {"Tab", "Tab", "Return"}), ui::IDCANCEL);
    // With three buttons the third Tab comes back to Yes, where the focus began.
    EXPECT_EQ(AnswerBoxWithKeys(ui::MB_YESNOCANCEL, {"Tab", "Tab", "Tab", "Return"}), ui::IDYES);
}

// What a photo dialog gave with a chooser of the test's own: the dialog's result and path, the
// message boxes asked and the lines logged.
struct ChooserRun {
    intptr_t result = 0;
    std::string path;
    // Template ids in the order in which the boxes were asked for.
    std::vector<uint32_t> boxes;
    std::vector<std::string> lines;
};

// A chooser of the test's own on the PATH (`name`, a shell script of `body`), or none for an empty
// body; a dialog for a photo then.
ChooserRun ChoosePhotoWith(const std::string& folder, const std::string& name, const std::string& body,
                           win::HWND parent) {
    // Starts from an empty folder, so a chooser left by an earlier call cannot be found in place
    // of this one.
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    if (!body.empty()) {
        std::ofstream script(folder + "/" + name);
        script << "#!/bin/sh\n" << body << "\n";
        script.close();
        // The script needs the execute permission to be started as a program.
        std::filesystem::permissions(folder + "/" + name, std::filesystem::perms::owner_all);
    }
    // PATH is about to name this folder alone, so a zenity or kdialog installed on the machine is
    // out of reach. The scripts for their part can use only what the shell has built in, such as
    // echo, printf, exit and kill.
    const char* path = std::getenv("PATH");
    // Copied before PATH changes, because setenv may invalidate the pointer that getenv returned.
    // An unset PATH gives null, which a string cannot be made from.
    const std::string saved = path ? path : "";
    ::setenv("PATH", folder.c_str(), 1);
    ChooserRun run;
    // Answers OK at once, so that no box waits for a person. The chooser itself does not come
    // through here: a cancelled one leaves the list of boxes empty.
    ui::SetModalAnswerer([&](uint32_t id) -> std::optional<intptr_t> {
        run.boxes.push_back(id);
        return ui::IDOK;
    });
    ui::SetLogSink([&](ui::LogLevel, const std::string& text) { run.lines.push_back(text); });
    ui::FileDialog dialog(true, "jpg", "", ui::OFN_HIDEREADONLY, "照片 (*.jpg)|*.jpg||", parent);
    run.result = dialog.DoModal();
    run.path = dialog.GetPathName();
    // The sink and the answerer hold references to run, a local, and must be gone before the
    // function returns.
    ui::SetLogSink({});
    ui::SetModalAnswerer({});
    ::setenv("PATH", saved.c_str(), 1);
    return run;
}

// A chooser that notes its environment's LC_ALL and its arguments, then ends with `status` (none
// for a negative one); the message boxes asked.
std::vector<uint32_t> ChoosePhoto(const std::string& folder, int status, win::HWND parent, intptr_t* result) {
    // The script's first redirection starts the file seen afresh with LC_ALL, the second appends
    // the arguments, one to a line. An empty body means that no script is written at all.
    const std::string body = status < 0
                                 ? ""
                                 : "echo \"$LC_ALL\" > " + folder + "/seen\nprintf '%s\\n' \"$@\" >> " +
                                       folder + "/seen\nexit " + std::to_string(status);
    ChooserRun run = ChoosePhotoWith(folder, "zenity", body, parent);
    *result = run.result;
    return run.boxes;
}

TEST_F(X11TextTest, APhotoChooserRunsInAUtf8LocaleAboveItsWindowAndAMemberHearsWhenNoneCan) {
    const tavlin::test::TempFolder temp("x11-chooser");
    const std::string folder = temp.File("chooser");
    intptr_t result = 0;
    // Cancelled in the chooser: no box.
    EXPECT_TRUE(ChoosePhoto(folder, 1, mFrame, &result).empty());
    EXPECT_EQ(result, ui::IDCANCEL);
    // Read before the next call of ChoosePhoto, which deletes the folder and this file with it.
    std::ifstream seen(folder + "/seen");
    std::vector<std::string> lines;
    for (std::string line; std::getline(seen, line);) lines.push_back(line);
    ASSERT_FALSE(lines.empty());
    const char* codeset = nl_langinfo(CODESET);
    // The chooser's locale is checked only where the test process does not use UTF-8 itself.
    if (std::string(codeset ? codeset : "") != "UTF-8") {
        EXPECT_EQ(lines[0], "C.UTF-8");
    }
    auto has = [&](const std::string& line) { return std::find(lines.begin(), lines.end(), line) != lines.end(); };
    // Made from the dialog's filter "照片 (*.jpg)|*.jpg||": the name, a bar with spaces round it,
    // then the pattern.
    EXPECT_TRUE(has("--file-filter=照片 (*.jpg) | *.jpg"));
    EXPECT_TRUE(has("--modal"));
    EXPECT_TRUE(has("--attach=" + std::to_string(win::GetDisplayBackend().NativeWindow(mFrame))));
    // Without this the check above would also pass for "--attach=0", that is, for a frame without
    // an X window.
    EXPECT_NE(win::GetDisplayBackend().NativeWindow(mFrame), 0u);

    // A chooser that fails, and none at all: the member is told in a box.
    EXPECT_EQ(ChoosePhoto(folder, 255, mFrame, &result), std::vector<uint32_t>{ui::kMessageBoxTemplateId});
    EXPECT_EQ(result, ui::IDCANCEL);
    // The negative status writes no script, so the PATH leads to an empty folder.
    EXPECT_EQ(ChoosePhoto(folder, -1, mFrame, &result), std::vector<uint32_t>{ui::kMessageBoxTemplateId});
    EXPECT_EQ(result, ui::IDCANCEL);
}

// Each way a desktop chooser can end, through the dialog the client's photo, music and save buttons
// use: a cancel is silent; a chooser that cannot open the display, fails, or prints no usable path
// gives the member a box; a chosen path, Chinese too, comes back whole.
TEST_F(X11TextTest, EachEndOfAChooserReachesTheMemberAsItShould) {
    const tavlin::test::TempFolder temp("x11-choosers");
    const std::string folder = temp.File("choosers");
    // Beside the chooser's folder and not inside it, because ChoosePhotoWith deletes that folder
    // at each call.
    const std::string photos = folder + "-photos/";
    std::filesystem::create_directories(photos + "我的照片");
    const std::string plain = photos + "photo.jpg";
    const std::string chinese = photos + "我的照片/海边 (一).jpg";
    // The chosen files have to exist: a well-formed path to a missing one counts as a failure, as
    // the case "no such file" shows.
    for (const std::string& file : {plain, chinese}) std::ofstream(file) << "jpeg";
    // Ends with status 1, just as a cancel does, so only the text on the error output tells the
    // two apart. The case "cancel with warnings" is the counterpart: status 1 with a harmless
    // message stays a silent cancel.
    const std::string gtkNoDisplay =
        "echo '(zenity:4242): Gtk-WARNING **: 10:13:18.329: cannot open display: :99' >&2\nexit 1";
    const struct {
        const char* name;
        std::string chooser;
        std::string body;
        intptr_t result;
        std::string path;
        bool box;
        const char* logged;  // a line the run logs, or nullptr
    } cases[] = {
        {"cancel", "zenity", "exit 1", ui::IDCANCEL, "", false, nullptr},
        {"cancel with warnings", "zenity",
         "echo 'Gtk-Message: GtkDialog mapped without a transient parent' >&2\nexit 1", ui::IDCANCEL, "",
         false, nullptr},
        {"no display", "zenity", gtkNoDisplay, ui::IDCANCEL, "", true,
         "cannot open the display: (zenity:4242): Gtk-WARNING **: 10:13:18.329: cannot open display: :99"},
        {"kdialog cancel", "kdialog", "exit 1", ui::IDCANCEL, "", false, nullptr},
        {"kdialog no display", "kdialog",
         "echo 'qt.qpa.xcb: could not connect to display :99' >&2\nkill -TERM $$", ui::IDCANCEL, "", true,
         "cannot open the display"},
        {"chosen", "zenity", "echo '" + plain + "'", ui::IDOK, plain, false, nullptr},
        {"chosen in Chinese", "zenity", "printf '%s\\n' '" + chinese + "'", ui::IDOK, chinese, false,
         nullptr},
        {"kdialog chosen in Chinese", "kdialog", "echo '" + chinese + "'", ui::IDOK, chinese, false, nullptr},
        {"no such file", "zenity", "echo '" + photos + ".jpg'", ui::IDCANCEL, "", true, "no existing file"},
        {"garbage bytes", "zenity", "printf '\\001\\377\\376 junk\\n'", ui::IDCANCEL, "", true,
         "no usable path"},
        {"no path at all", "zenity", "echo 'hello there'", ui::IDCANCEL, "", true, "no usable path"},
        {"nothing printed", "zenity", "exit 0", ui::IDCANCEL, "", true, "no usable path"},
        {"an error", "zenity", "echo 'This option is not available.' >&2\nexit 255", ui::IDCANCEL, "", true,
         "ended with 255: This option is not available."},
        // The log keeps 200 bytes of whole characters, up to the first malformed one.
        {"a long complaint in Chinese", "zenity",
         "s=错错错错错错错错错错\nprintf '%s' $s$s$s$s$s$s$s$s$s$s >&2\nexit 2", ui::IDCANCEL, "", true,
         nullptr},
        {"a malformed complaint", "zenity", "printf 'bad \\377 byte' >&2\nexit 3", ui::IDCANCEL, "", true,
         nullptr},
    };
    std::string longComplaint = "ended with 2: ";
    // One 错 takes 3 bytes, so 66 of them make 198; a 67th would reach 201 and pass the limit of
    // 200. The script prints more than that.
    for (int i = 0; i < 66; ++i) longComplaint += "错";
    // Lines whose end matters. The byte \377 cannot occur in UTF-8, so the second complaint stops
    // after "bad " with its space.
    const std::map<std::string, std::string> wholeLines = {{"a long complaint in Chinese", longComplaint},
                                                           {"a malformed complaint", "ended with 3: bad "}};
    for (const auto& c : cases) {
        // Each case runs with a fresh folder, script and record, so the order of the cases does
        // not matter.
        const ChooserRun run = ChoosePhotoWith(folder, c.chooser, c.body, mFrame);
        EXPECT_EQ(run.result, c.result) << c.name;
        EXPECT_EQ(run.path, c.path) << c.name;
        EXPECT_EQ(run.boxes,
                  c.box ? std::vector<uint32_t>{ui::kMessageBoxTemplateId} : std::vector<uint32_t>{})
            << c.name;
        if (c.logged) {
            EXPECT_TRUE(std::any_of(run.lines.begin(), run.lines.end(), [&](const std::string& line) {
                return line.find(c.logged) != std::string::npos;
            })) << c.name;
        }
        if (const auto whole = wholeLines.find(c.name); whole != wholeLines.end()) {
            // Asks for the end of the line and not just for a part of it: text kept beyond the cut
            // would otherwise go unnoticed.
            EXPECT_TRUE(std::any_of(run.lines.begin(), run.lines.end(),
                                    [&](const std::string& line) { return line.ends_with(whole->second); }))
                << c.name << ": " << (run.lines.empty() ? "" : run.lines.back());
        }
    }
}

// A chooser that cannot open the display: the member reads why in a box over the window that asked.
TEST_F(X11TextTest, TheBoxOfAChooserWithoutADisplaySaysWhy) {
    const tavlin::test::TempFolder temp("x11-chooser-box");
    const std::string folder = temp.File("chooser");
    // The language holds for the whole process, so it is remembered here and put back before the
    // checks.
    const uint16_t language = ui::GetStringLanguage();
    ui::SetStringLanguage(ui::kLanguageChinese);
    // Static because the timer callback captures nothing, and cleared below because statics keep
    // their value when the test is repeated.
    static std::string shown;
    static std::string picture;
    shown.clear();
    picture = tavlin::test::PicturePath("x11_chooser_no_display_box.png");
    // Once the box is up (a shown top-level window with the box's text): its text and a picture of
    // the screen, then OK.
    win::SetTimer(mFrame, 7, 20, [](win::HWND hwnd, win::UINT, uintptr_t, win::DWORD) {
        win::HWND box = nullptr, text = nullptr;
        // Looks for a visible top-level window, other than the frame, that has a child with id
        // 0xFFFF, the one that carries the message. The inner loop leaves text null when a window
        // has no such child.
        for (const win::HWND window : win::GetTopLevelWindows()) {
            if (window == hwnd || !win::IsWindowVisible(window)) continue;
            for (text = win::GetWindow(window, win::GW_CHILD); text; text = win::GetWindow(text, win::GW_HWNDNEXT))
                if (win::GetWindowLongPtr(text, win::GWLP_ID) == 0xFFFF) break;
            if (text) {
                box = window;
                break;
            }
        }
        // Not up yet: the timer stays and comes again.
        if (!box) return;
        win::KillTimer(hwnd, 7);
        shown = win::GetWindowText(text);
        // Taken while the box still stands; the OK that closes it is posted afterwards.
        gdi::WriteScreenPng(picture);
        // Posted, not sent, so that this callback has returned before the box begins to close.
        win::PostMessage(box, win::WM_COMMAND, ui::IDOK, 0);
    });
    intptr_t result = 0;
    {
        const std::string body =
            "echo '(zenity:4242): Gtk-WARNING **: 10:13:18.329: cannot open display: :99' >&2\nexit 1";
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
        // The temporary stream closes at the end of the statement, so the script is complete
        // before it is made executable and run.
        std::ofstream(folder + "/zenity") << "#!/bin/sh\n" << body << "\n";
        std::filesystem::permissions(folder + "/zenity", std::filesystem::perms::owner_all);
        const char* path = std::getenv("PATH");
        const std::string saved = path ? path : "";
        ::setenv("PATH", folder.c_str(), 1);
        // No modal answerer is set in this test, so a real box opens and the timer above has to
        // answer it.
        ui::FileDialog dialog(true, "jpg", "", ui::OFN_HIDEREADONLY, "照片 (*.jpg)|*.jpg||", mFrame);
        result = dialog.DoModal();
        ::setenv("PATH", saved.c_str(), 1);
    }
    ui::SetStringLanguage(language);
    EXPECT_EQ(result, ui::IDCANCEL);
    // The address comes from the backend in use and not from the ":99" in the script's complaint.
    EXPECT_EQ(shown, "选择文件的窗口无法打开。\nzenity 连接不上显示器（" +
                         win::GetDisplayBackend().Address() + "）。");
    EXPECT_TRUE(std::filesystem::exists(picture)) << picture;  // kept for a look
}

TEST_F(X11TextTest, CopiedTextPastesThroughTheXClipboard) {
    win::SetWindowText(mFirst, "copied 文字");
    // From 0 to -1 selects the whole text, as copying takes the selection.
    win::SendMessage(mFirst, ui::EM_SETSEL, 0, -1);
    win::SendMessage(mFirst, ui::WM_COPY, 0, 0);
    // Another client reads the CLIPBOARD selection while the layer answers.
    ::Display* other = XOpenDisplay(mServer.Name().c_str());
    ASSERT_NE(other, nullptr);
    const ::Window window = XCreateSimpleWindow(other, DefaultRootWindow(other), 0, 0, 1, 1, 0, 0, 0);
    const Atom clipboard = XInternAtom(other, "CLIPBOARD", False);
    const Atom utf8 = XInternAtom(other, "UTF8_STRING", False);
    const Atom property = XInternAtom(other, "TEST_PASTE", False);
    XConvertSelection(other, clipboard, utf8, property, window, CurrentTime);
    // Sends the request off now; the wait below goes on polling for the answer.
    XFlush(other);
    XEvent event;
    // Polls without blocking. A blocking XNextEvent would hold up the very thread whose pumping
    // lets the layer answer the request.
    ASSERT_TRUE(PumpUntil([&] { return XCheckTypedWindowEvent(other, window, SelectionNotify, &event) != 0; }));
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    // The length counts 32-bit units, so 1024 allows 4096 bytes. The property is deleted once
    // read, which tells the owner that the text was taken.
    ASSERT_EQ(XGetWindowProperty(other, window, property, 0, 1024, True, AnyPropertyType, &type, &format, &count, &after,
                                 &data),
              Success);
    // Stays null when the property was not set, as after a refused conversion.
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(data), count), "copied 文字");
    XFree(data);

    // Now the other client owns the clipboard; the paste asks it.
    std::atomic<bool> serving{true};
    XSetSelectionOwner(other, clipboard, window, CurrentTime);
    XSync(other, False);  // the server has the new owner before the paste asks
    // A thread of its own, because WM_PASTE keeps this thread busy until the text has come. Until
    // the join only that thread uses the connection.
    std::thread server([&] {
        while (serving) {
            while (XPending(other)) {
                XEvent request;
                XNextEvent(other, &request);
                if (request.type != SelectionRequest) continue;
                const std::string text = "from X 积分";
                // The text has to be in the requestor's property before the notification goes out,
                // because the notification says that it can be read.
                XChangeProperty(other, request.xselectionrequest.requestor, request.xselectionrequest.property, utf8, 8,
                                PropModeReplace, reinterpret_cast<const unsigned char*>(text.data()),
                                static_cast<int>(text.size()));
                XEvent reply{};
                // The reply repeats the selection, target, property and time of the request, by
                // which the requestor recognises its answer.
                reply.xselection.type = SelectionNotify;
                reply.xselection.requestor = request.xselectionrequest.requestor;
                reply.xselection.selection = request.xselectionrequest.selection;
                reply.xselection.target = request.xselectionrequest.target;
                reply.xselection.property = request.xselectionrequest.property;
                reply.xselection.time = request.xselectionrequest.time;
                XSendEvent(other, request.xselectionrequest.requestor, False, NoEventMask, &reply);
                XFlush(other);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    });
    win::SendMessage(mSecond, ui::WM_PASTE, 0, 0);
    // The paste has finished when SendMessage returns, so the server thread can stop. It is joined
    // before its connection closes.
    serving = false;
    server.join();
    XCloseDisplay(other);
    EXPECT_EQ(win::GetWindowText(mSecond), "from X 积分");
}

TEST_F(X11TextTest, ALongCopiedTextReachesAnotherProgramIncrementally) {
    if (::access("/usr/bin/xclip", X_OK) != 0) GTEST_SKIP() << "xclip is not installed";
    // Grows past 50 MiB (52,428,800 bytes). Each line carries its own offset, so a lost, doubled
    // or swapped piece shows in the comparison.
    std::string text;
    while (text.size() < 50u * 1024 * 1024) text += "line " + std::to_string(text.size()) + " 积分\n";
    ASSERT_TRUE(win::SetClipboardText(text));
    const tavlin::test::TempFolder temp("x11-paste");
    const std::string out = temp.File("paste");
    // A shell is needed for the redirection into the file.
    const pid_t reader = sys::StartProcess(
        {"/bin/sh", "-c", "DISPLAY=" + mServer.Name() + " /usr/bin/xclip -o -selection clipboard > " + out});
    ASSERT_GT(reader, 0);
    // The layer serves the chunks while it looks for input, until the reader ends (at most 2 minutes).
    int status = -1;
    const bool ended =
        PumpUntil([&] { return ::waitpid(reader, &status, WNOHANG) == reader; }, std::chrono::minutes(2));
    // A reader still waiting after the limit is ended, so that it does not outlive the test.
    if (!ended) ::kill(reader, SIGKILL);
    ASSERT_TRUE(ended);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    std::ifstream pasted(out, std::ios::binary);
    const std::string got((std::istreambuf_iterator<char>(pasted)), std::istreambuf_iterator<char>());
    EXPECT_EQ(got.size(), text.size());
    // Compared inside EXPECT_TRUE, so that a mismatch does not print two texts of this size.
    EXPECT_TRUE(got == text);
}

// Another client serves a long text incrementally (INCR) in chunks of `chunk` bytes.
class IncrementalOwner {
public:
    IncrementalOwner(const std::string& display, std::string text, size_t chunk)
        : mText(std::move(text)), mChunk(chunk) {
        mDisplay = XOpenDisplay(display.c_str());
        // No thread is started then, and Ready() reports the failure.
        if (!mDisplay) return;
        mWindow = XCreateSimpleWindow(mDisplay, DefaultRootWindow(mDisplay), 0, 0, 1, 1, 0, 0, 0);
        mClipboard = XInternAtom(mDisplay, "CLIPBOARD", False);
        mUtf8 = XInternAtom(mDisplay, "UTF8_STRING", False);
        mIncr = XInternAtom(mDisplay, "INCR", False);
        XSetSelectionOwner(mDisplay, mClipboard, mWindow, CurrentTime);
        // The server knows the new owner when the constructor returns, so a paste may follow at
        // once. From the next line on the connection belongs to the thread, until the destructor
        // has joined it.
        XSync(mDisplay, False);
        mThread = std::thread([this] { Serve(); });
    }
    ~IncrementalOwner() {
        // The order matters: the flag lets Serve leave its loop, the join waits for that, and only
        // then may the connection close.
        mServing = false;
        if (mThread.joinable()) mThread.join();
        if (mDisplay) XCloseDisplay(mDisplay);
    }
    bool Ready() const { return mDisplay != nullptr; }

private:
    // Answers a request first with a property of type INCR that holds the size, then writes one
    // chunk each time the requestor deletes the property. An empty chunk marks the end. For 600
    // KiB in chunks of 65536 bytes that is ten chunks with data and an empty one. It follows one
    // transfer at a time; a new request starts again from the beginning.
    void Serve() {
        ::Window requestor = 0;
        Atom property = 0;
        size_t sent = 0;
        bool finished = false;
        while (mServing) {
            while (XPending(mDisplay)) {
                XEvent event;
                XNextEvent(mDisplay, &event);
                if (event.type == SelectionRequest && event.xselectionrequest.target == mUtf8) {
                    const XSelectionRequestEvent& request = event.xselectionrequest;
                    requestor = request.requestor;
                    property = request.property;
                    sent = 0;
                    finished = false;
                    // Deletions are reported only to clients that asked for them, so this comes
                    // before the first property is written; otherwise the deletion that calls for
                    // the first chunk could be missed.
                    XSelectInput(mDisplay, requestor, PropertyChangeMask);
                    // A long, because Xlib reads items of format 32 from longs.
                    const long size = static_cast<long>(mText.size());
                    XChangeProperty(mDisplay, requestor, property, mIncr, 32, PropModeReplace,
                                    reinterpret_cast<const unsigned char*>(&size), 1);
                    XEvent reply{};
                    reply.xselection.type = SelectionNotify;
                    reply.xselection.requestor = requestor;
                    reply.xselection.selection = request.selection;
                    reply.xselection.target = request.target;
                    reply.xselection.property = property;
                    reply.xselection.time = request.time;
                    XSendEvent(mDisplay, requestor, False, NoEventMask, &reply);
                    XFlush(mDisplay);
                } else if (event.type == PropertyNotify && event.xproperty.window == requestor &&
                           event.xproperty.atom == property && event.xproperty.state == PropertyDelete && !finished) {
                    // Becomes 0 once the whole text has been sent, which writes the empty property
                    // that ends the transfer.
                    const size_t count = std::min(mChunk, mText.size() - sent);
                    XChangeProperty(mDisplay, requestor, property, mUtf8, 8, PropModeReplace,
                                    reinterpret_cast<const unsigned char*>(mText.data() + sent),
                                    static_cast<int>(count));
                    sent += count;
                    // Set by the empty chunk, so that its own deletion does not call forth another
                    // one.
                    finished = count == 0;
                    XFlush(mDisplay);
                }
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }

    std::string mText;
    size_t mChunk;
    ::Display* mDisplay = nullptr;
    ::Window mWindow = 0;
    Atom mClipboard = 0, mUtf8 = 0, mIncr = 0;
    // Cleared by the destructor in one thread and read by Serve in the other.
    std::atomic<bool> mServing{true};
    std::thread mThread;
};

TEST_F(X11TextTest, ALongPasteServedIncrementallyArrivesWhole) {
    // Just over 614,400 bytes, many times the chunk of 65536, with offsets that make a misplaced
    // chunk visible.
    std::string text;
    while (text.size() < 600 * 1024) text += "line " + std::to_string(text.size()) + " 积分 ";
    IncrementalOwner owner(mServer.Name(), text, 65536);
    ASSERT_TRUE(owner.Ready());
    // A limit of 0 asks for the largest length the edit allows, so that the limit does not cut the
    // paste short.
    win::SendMessage(mSecond, ui::EM_LIMITTEXT, 0, 0);
    // Returns when the paste is done, so the text can be read straight away; the owner's thread
    // serves the chunks in the meantime.
    win::SendMessage(mSecond, ui::WM_PASTE, 0, 0);
    const std::string pasted = win::GetWindowText(mSecond);
    EXPECT_EQ(pasted.size(), text.size());
    EXPECT_TRUE(pasted == text);
}

}  // namespace
