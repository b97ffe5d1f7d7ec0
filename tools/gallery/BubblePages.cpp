/*
 * Lays speech bubbles over a plain panel that stands for the desktop. The panel is the one window
 * handed back; the bubbles belong to a manager that outlives the call. Without the sample skin, or
 * when the panel cannot be created, the list comes back empty.
 */
#include <memory>
#include <vector>

#include "library/client/chat/BubbbleWndManager.h"
#include "library/client/chat/BubbleFrameWnd.h"
#include "library/common/TextHelpers.h"
#include "platform/ui/Controls.h"
#include "platform/ui/StringTable.h"
#include "platform/win/Constants.h"
#include "tools/gallery/GalleryPages.h"

namespace gallery {
namespace {

// Shows a bubble of the index, fully opaque, with its top-left corner at the point.
void ShowBubble(tavlin::BubbbleWndManager& bubbles, tavlin::BubbleWndIndex index, win::POINT at,
                const std::string& text, int32_t hiddenLength = 0) {
    tavlin::BubbleFrameWnd* bubble = bubbles.GetBubbleWnd(index);
    if (!bubble) return;
    // A positive hidden length wins over the text, which is then ignored; the private bubble below
    // passes 12 and an empty text.
    if (hiddenLength > 0)
        bubble->SetPrivate(hiddenLength);
    else
        bubble->SetText(text);
    bubble->Redraw(0);
    bubble->MoveTo(at);
    bubble->SetAlpha(100);
    bubble->ShowWindow(win::SW_SHOWNOACTIVATE);
}

}  // namespace

std::vector<std::unique_ptr<ui::Wnd>> OpenBubbles() {
    std::vector<std::unique_ptr<ui::Wnd>> windows;
    if (!UseSampleSkin()) return windows;
    // Static because UseBubbles is given its address and the bubbles stay up after this function
    // returns.
    static tavlin::BubbbleWndManager bubbles;
    bubbles.Init();
    UseBubbles(&bubbles);
    auto below = std::make_unique<ui::Wnd>();
    const std::string panel = ui::AfxRegisterWndClass(0, 0, true, 0x003A6EA5);
    if (!below->CreateEx(0, panel, "Desktop", win::WS_POPUP | win::WS_VISIBLE, {80, 80, 944, 620}, nullptr, 0))
        return windows;
    auto* label = new ui::Static;  // a child: the window below destroys it
    static std::unique_ptr<ui::Static> keepLabel(label);
    label->Create("Speech bubbles over the desktop", win::WS_CHILD | win::WS_VISIBLE, {20, 20, 400, 44}, below.get(), 1);

    const bool chinese = ui::GetStringLanguage() != ui::kLanguageEnglish;
    // Public lines in two colours, each bubble as large as its text, a private line between others,
    // a behaviour text.
    auto publicLine = [&](uint8_t colour, win::POINT at, const std::string& text) {
        // The length picks the size of the bubble, so it is counted from the very text shown, in
        // whichever language.
        const int32_t length = static_cast<int32_t>(tavlin::CountTextBytes(text));
        ShowBubble(bubbles, {static_cast<uint8_t>(bubbles.GetIdFromTextLength(0, length)), 0, colour}, at, text);
    };
    publicLine(0, {140, 160}, chinese ? "你好!" : "Hello!");
    publicLine(2, {300, 150}, chinese ? "今天一起去公园散步吗?" : "A walk in the park?");
    publicLine(3, {520, 120}, chinese ? "好啊!我们三点在门口见,别忘了带上相机" : "Sure, see you there at three o'clock!");
    // The 1 given to the length lookup is the same kind as the index's second field; public lines
    // use 0 in both places.
    ShowBubble(bubbles, {static_cast<uint8_t>(bubbles.GetIdFromTextLength(1, 12)), 1, 0}, {160, 360}, "", 12);
    // The behaviour bubble has a fixed first index and needs no length lookup.
    ShowBubble(bubbles, {0, 2, 0}, {420, 380}, chinese ? "挥手打招呼" : "waves hello");
    windows.push_back(std::move(below));
    return windows;
}

}  // namespace gallery
