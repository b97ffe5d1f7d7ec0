#include "tests/tavlin_client/road/RoadSuite.h"

#include "library/client/net/ChatRecords.h"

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
    // Risen: in the same place ten frames apart.
    auto frames = std::make_shared<int>(0);
    auto last = std::make_shared<win::RECT>();
    mRoad.Add("the bubble risen over the own figure", [frames, last] {
        if (++*frames % 10 != 0) return false;
        const std::optional<Shown> bubble = OwnBubble();
        const win::RECT before = *last;
        *last = bubble ? bubble->rect : win::RECT{};
        return bubble && before.left == last->left && before.top == last->top;
    });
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

}  // namespace
}  // namespace tavlin::test
