#pragma once

#include <cstdint>
#include <list>
#include <map>
#include <string>

#include "library/client/chat/BubbbleWndManager.h"
#include "library/common/IEventHandler.h"
#include "platform/win/Types.h"

namespace tavlin {

class BubbleFrameWnd;

// Puts chat lines on the desktop as bubbles over the speakers' figures: chooses shape, colour and
// size, keeps at most "SCENE_BUBBLE_WND_NUM" bubbles stacked over a figure (the oldest fades out
// early), moves them with the figure, shows and hides them with the desktop and gives each back
// to the pool when its movement is over. At most kMostBubbles are out at once (a new one sends the
// oldest back at once); only the bubbles placed here go back from here. Lives as long as the chat
// room logic; main thread only.
class ChatBubbleWndLogic : public IEventHandler {
public:
    static constexpr size_t kMostBubbles = 64;
    // Text bytes of a line that are laid out; the rest is cut.
    static constexpr int32_t kMostTextBytes = 1024;

    ChatBubbleWndLogic();
    ~ChatBubbleWndLogic() override;
    ChatBubbleWndLogic(const ChatBubbleWndLogic&) = delete;
    ChatBubbleWndLogic& operator=(const ChatBubbleWndLogic&) = delete;

    // head: the point above the figure's head; readable false shows glyphs for the hidden text.
    void ShowBubbleFrame(int32_t userId, win::POINT head, const std::string& text, bool isPrivate, bool readable);
    // Every stacked bubble of the member goes back to the pool at once.
    void RemoveUserBubbles(int32_t userId);
    void Handle(Event* event) override;

    // The bubbles stacked over the member, oldest first.
    const std::list<BubbleFrameWnd*>* GetUserBubbles(int32_t userId) const;
    // Every bubble placed here and not yet given back, stacked or fading.
    size_t GetBubbleCount() const { return mPlaced.size(); }

private:
    BubbleWndIndex MakeBubbleIndex(int32_t textLength, int32_t userId, bool isPrivate);
    void AddBubbleFrameWnds(int32_t userId, BubbleFrameWnd* window);
    void LayoutBubbles(int32_t userId);
    void OnUIMovementStateFinish(Event* event);
    void OnUISceneSpriteViewCenterChange(Event* event);
    void ShowAll(bool shown);
    // Out of the stacks and back to the pool; nothing for a bubble not placed here.
    void GiveBack(BubbleFrameWnd* window);

    std::map<int32_t, int32_t> mUserColors;
    std::map<int32_t, std::list<BubbleFrameWnd*>> mUserBubbles;
    std::list<BubbleFrameWnd*> mPlaced;  // oldest first
};

}  // namespace tavlin
