#include "tests/tavlin_client/road/RoadSuite.h"

#include "library/client/chat/BubbleFrameWnd.h"
#include "library/client/desktop/MovementWndState.h"
#include "library/client/net/ChatRecords.h"
#include "library/client/ui/HtmlView.h"
#include "library/common/IniConfig.h"
#include "platform/web/HeadlessEngine.h"
#include "tools/samplegen/SampleItems.h"

#include <X11/Xlib.h>

#include <algorithm>

namespace tavlin::test {
namespace {

// A speech bubble over the own figure: a shown figure-layer window bigger than a name tag, ending
// above the figure's window with its middle over it.
std::optional<Shown> OwnBubble() {
    const std::optional<Shown> figure = OwnFigure();
    if (!figure) return std::nullopt;
    for (const Shown& window : ShownWindows()) {
        const win::RECT& r = window.rect;
        const int32_t middle = (r.left + r.right) / 2;
        if (window.title == "PiercedWnd" && r.right - r.left > 40 && r.bottom - r.top > 30 &&
            r.bottom <= figure->rect.top && figure->rect.left < middle && middle < figure->rect.right)
            return window;
    }
    return std::nullopt;
}

// The own bubble's window while it moves, or null.
BubbleFrameWnd* OwnBubbleWnd() {
    const std::optional<Shown> shown = OwnBubble();
    auto* bubble = shown ? dynamic_cast<BubbleFrameWnd*>(ui::Wnd::FromHandlePermanent(shown->hwnd)) : nullptr;
    return bubble && bubble->GetBuilder() ? bubble : nullptr;
}

// The notice of a pet message beside the own figure's head: a shown figure-layer window of the
// notice's size.
std::optional<Shown> PetNotice() {
    const std::optional<Shown> figure = OwnFigure();
    if (!figure) return std::nullopt;
    // Beside the head: its top-left corner in the upper third of the figure's window.
    const win::RECT& f = figure->rect;
    for (const Shown& window : ShownWindows()) {
        const win::RECT& r = window.rect;
        if (window.title == "PiercedWnd" && r.right - r.left == 46 && r.bottom - r.top == 54 && f.left <= r.left &&
            r.left < f.right && f.top <= r.top && r.top < f.top + (f.bottom - f.top) / 3)
            return window;
    }
    return std::nullopt;
}

// The pet message window: the shown untitled window of its size in the screen's bottom-right corner.
std::optional<Shown> PetMessageWindow() {
    for (const Shown& window : ShownWindows()) {
        const win::RECT& r = window.rect;
        if (window.title.empty() && r.right == kScreen.cx && r.bottom == kScreen.cy && r.right - r.left == 242 &&
            r.bottom - r.top == 102)
            return window;
    }
    return std::nullopt;
}

// The page engine of the message window's page, once the page has loaded.
web::HeadlessEngine* PetMessagePage() {
    const std::optional<Shown> window = PetMessageWindow();
    if (!window) return nullptr;
    for (win::HWND child = win::GetWindow(window->hwnd, win::GW_CHILD); child;
         child = win::GetWindow(child, win::GW_HWNDNEXT)) {
        auto* page = dynamic_cast<HtmlView*>(ui::Wnd::FromHandlePermanent(child));
        auto* engine = page ? dynamic_cast<web::HeadlessEngine*>(page->GetEngine()) : nullptr;
        if (engine && !engine->IsBusy() && engine->GetDocument()) return engine;
    }
    return nullptr;
}

// In the room the member types a line and sends it with Enter; its bubble rises over the own figure
// and the chat server gets the line. A second line goes by the send button.
TEST_F(RoadTest, AMemberSaysALineAndSeesItsBubble) {
    SignInFromTheLauncher(kChatAction);
    AcceptAnInvitation();
    mRoad.Add(
        "the line's edit", [] { return ChatEdit() != nullptr; },
        [] {
            Click(Centre(RectOf(ChatEdit())));
            Type(U"你好, 我是 demo");
            PressEnter();
        });
    mRoad.Add("the line at the chat server",
              [this] { return mChat->Received<ClientChatInf>(ChatProtocol::C_INF_CHAT).size() == 1; });
    // Risen: the bubble holds. It then holds until the road has looked at it, however slowly a loaded
    // machine's loop turns.
    mRoad.Add(
        "the bubble risen over the own figure",
        [] {
            const BubbleFrameWnd* bubble = OwnBubbleWnd();
            return bubble && dynamic_cast<const MovementWndHolding*>(bubble->GetBuilder()->GetCurrentState());
        },
        [] { OwnBubbleWnd()->SetHoldingTime(INT32_MAX); });
    AddPicture(
        "own_bubble", [] { return OwnBubble() ? std::optional<win::RECT>(OwnBubble()->rect) : std::nullopt; }, 0.02);
    mRoad.Add(
        "the send button", [] { return ChatEdit() && ChatSendButton(); },
        [] {
            Click(Centre(RectOf(ChatEdit())));
            Type(U"bye");
            Click(Centre(RectOf(ChatSendButton())));
        });
    mRoad.Add("the second line at the chat server",
              [this] { return mChat->Received<ClientChatInf>(ChatProtocol::C_INF_CHAT).size() == 2; });
    RunClient(mLine);
    ASSERT_TRUE(mRoad.Finished()) << mRoad.Stopped();
    // Both lines to everybody in the room, without a chat animation.
    const auto lines = mChat->Received<ClientChatInf>(ChatProtocol::C_INF_CHAT);
    ASSERT_EQ(lines.size(), 2u);
    for (const ClientChatInf& line : lines) {
        EXPECT_EQ(line.chatType, 0);
        EXPECT_EQ(line.toUserId, 0);
        EXPECT_EQ(line.animationId, 0);
    }
    EXPECT_EQ(lines[0].text, "你好, 我是 demo");
    EXPECT_EQ(lines[1].text, "bye");
}

class RoadOnXvfbTest : public RoadTest {
protected:
    RoadOnXvfbTest() : RoadTest(true) {}

    // Binds each character to a spare key of the X server's keyboard, as a keyboard layout would, so
    // that the typing tool started afterwards finds them bound and presses keys whose mapping holds.
    // Bound for a moment instead, each key's meaning races the client's reading of the new mapping.
    void BindKeys(const std::u32string& characters) {
        ::Display* display = XOpenDisplay(mXvfb->Name().c_str());
        ASSERT_NE(display, nullptr);
        int first = 0, last = 0, perKey = 0;
        XDisplayKeycodes(display, &first, &last);
        KeySym* map = XGetKeyboardMapping(display, static_cast<KeyCode>(first), last - first + 1, &perKey);
        ASSERT_NE(map, nullptr);
        size_t next = 0;
        for (int key = last; key >= first && next < characters.size(); --key) {
            const KeySym* symbols = map + (key - first) * perKey;
            if (std::any_of(symbols, symbols + perKey, [](KeySym s) { return s != NoSymbol; })) continue;
            KeySym symbol = 0x01000000 | characters[next++];
            XChangeKeyboardMapping(display, key, 1, &symbol, 1);
        }
        XFree(map);
        XSync(display, False);
        XCloseDisplay(display);
        ASSERT_EQ(next, characters.size()) << "too few spare keys";
    }
};

// On an X server a typing tool types a Chinese line into the room's edit, as a person's keyboard or
// an input method would, and presses Enter: the chat server gets the line whole.
TEST_F(RoadOnXvfbTest, ChineseTypedByATypingToolReachesTheChatServer) {
    SignInFromTheLauncher(kChatAction);
    AcceptAnInvitation();
    mRoad.Add(
        "the line's edit", [] { return ChatEdit() != nullptr; },
        [this] {
            const win::POINT centre = Centre(RectOf(ChatEdit()));
            Xdotool({"mousemove", std::to_string(centre.x), std::to_string(centre.y), "click", "1"});
        });
    mRoad.Add(
        // The click's tool has ended: typing started before it may reach whatever was under the pointer.
        "the edit's focus", [this] { return TypistsDone() && win::GetFocus() == ChatEdit(); },
        [this] {
            BindKeys(U"你好，世界");
            Xdotool({"type", "--delay", "200", "你好，世界"});
        });
    mRoad.Add(
        "the line in the edit", [this] { return ChatEditText() == "你好，世界" && TypistsDone(); },
        [this] { Xdotool({"key", "Return"}); });
    mRoad.Add("the line at the chat server",
              [this] { return mChat->Received<ClientChatInf>(ChatProtocol::C_INF_CHAT).size() == 1; });
    RunClient(mLine);
    ASSERT_TRUE(mRoad.Finished()) << mRoad.Stopped();
    const auto lines = mChat->Received<ClientChatInf>(ChatProtocol::C_INF_CHAT);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].text, "你好，世界");
}

// ana's pet sends the member a message: a notice beside the own figure's head, which the member clicks; the
// message window shows its page in the screen's bottom-right corner.
TEST_F(RoadTest, APetMessageArrivesAndIsRead) {
    SignInFromTheLauncher(kChatAction);
    mRoad.Add(
        "ana's pet message", [] { return true; },
        [this] {
            const auto items = samplegen::ReadSampleItems(IniConfig(mHome + "sample/items.ini"));
            ASSERT_TRUE(mPresence->PushPetMessage(testservice::DemoPetMessage(items)));
        });
    mRoad.Add(
        "the notice beside the own figure's head", [] { return PetNotice().has_value(); },
        [] { Click(Centre(PetNotice()->rect)); });
    mRoad.Add("the message window", [] { return PetMessageWindow().has_value(); });
    AddPicture(
        "pet_message",
        [] { return PetMessageWindow() ? std::optional<win::RECT>(PetMessageWindow()->rect) : std::nullopt; }, 0.01);
    // Read, the member closes it on its page; the headless page engine runs no script, so the page's
    // own call is made for it.
    mRoad.Add(
        "the page's close", [] { return PetMessagePage() != nullptr; },
        [] { EXPECT_EQ(PetMessagePage()->CallExternalFromPage("OnClose", {}, nullptr), com::S_OK); });
    mRoad.Add("the message window gone", [] { return !PetMessageWindow(); });
    RunClient(mLine);
    ASSERT_TRUE(mRoad.Finished()) << mRoad.Stopped();
    // The window showed the message's page of the site.
    size_t pages = 0;
    for (const testservice::RecordedRequest& request : mWeb->GetRequests())
        pages += request.path == "/client/pet_user/message/" + std::to_string(testservice::kDemoPetMessage);
    EXPECT_EQ(pages, 1u);
}

}  // namespace
}  // namespace tavlin::test
