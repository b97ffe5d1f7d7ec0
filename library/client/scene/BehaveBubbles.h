#pragma once

#include <cstdint>
#include <string>

#include "platform/win/Types.h"

namespace tavlin {

class BubbleFrameWnd;

// The speech bubbles the figures' behaviour texts borrow: a pool of bubble windows by style, with
// the few operations the texts need, registered by the chat at start (none before). Main thread.
class BehaveBubbles {
public:
    virtual ~BehaveBubbles() = default;

    // A free bubble of the style (shape, colour and size indices), or null.
    virtual BubbleFrameWnd* Take(uint8_t shape, uint8_t colour, uint8_t size) = 0;
    virtual void SetText(BubbleFrameWnd* bubble, const std::string& text) = 0;
    // The drift length of its moving state.
    virtual void SetDrift(BubbleFrameWnd* bubble, int32_t length) = 0;
    // The milliseconds of its holding state.
    virtual void SetHoldingTime(BubbleFrameWnd* bubble, int32_t milliseconds) = 0;
    virtual void Redraw(BubbleFrameWnd* bubble) = 0;
    // Shows without activating, or hides.
    virtual void Show(BubbleFrameWnd* bubble, bool shown) = 0;
    // Moves the bubble so that point + offset becomes its anchor of the given type (as
    // WndMethod::MoveAnchored).
    virtual void MoveAnchored(BubbleFrameWnd* bubble, win::POINT point, int32_t anchorType, win::POINT offset) = 0;
    // Hides the bubble and gives it back to its pool.
    virtual void Recycle(BubbleFrameWnd* bubble) = 0;

    static void Set(BehaveBubbles* bubbles) { sBubbles = bubbles; }
    static BehaveBubbles* Get() { return sBubbles; }

private:
    static inline BehaveBubbles* sBubbles = nullptr;
};

}  // namespace tavlin
