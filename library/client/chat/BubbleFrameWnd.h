#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "library/client/chat/BubbbleWndManager.h"
#include "library/client/desktop/MovementWndStateBuilder.h"
#include "library/client/ui/TransparentFrameWnd.h"
#include "library/common/Task.h"

namespace tavlin {

// One speech bubble: the coloured frame of its index with the text (or, for a private line between
// other members, a row of glyphs) written in, fading in, rising, holding and fading out from a
// per-frame task. When the movement is over it sends UEC::MovementStateFinish with itself; a click
// bursts it. Pooled by BubbbleWndManager, which calls Start and Stop. Main thread only.
class BubbleFrameWnd : public TransparentFrameWnd, public ITask {
public:
    static constexpr int32_t kWrapColumns = 20;
    static constexpr int32_t kLineHeight = 20;
    static constexpr int32_t kGlyphRowGap = 4;
    static constexpr uint32_t kCursor = 351;
    static constexpr uint32_t kBurstCursor = 352;

    ~BubbleFrameWnd() override;
    std::string_view GetRuntimeClassName() const override { return "BubbleFrameWnd"; }

    // The movement list, the frame task and the frame image; the window stays hidden where it was.
    void Start();
    // Ends the task, drops the movement list and the composed image, returns the frame image.
    void Stop();
    // Pushes the frame, or the frame with the text, at the constant alpha; the composed image is
    // built at the first draw after SetText or SetPrivate.
    void Redraw(uint8_t alpha);
    void UpdateFrame(uint8_t alpha) override { Redraw(alpha); }

    void SetIndex(const BubbleWndIndex& index) { mIndex = index; }
    const BubbleWndIndex& GetIndex() const { return mIndex; }
    void SetText(const std::string& text);
    // Glyphs for a hidden text of that many text bytes (one glyph per two).
    void SetPrivate(int32_t length);
    void SetHoldingTime(int32_t milliseconds);
    void SetMovingLength(int32_t length);
    void FadeOut();

    int32_t Execute(int32_t id, uint32_t time, uint32_t frames, int32_t userParam) override;

    // Breaks the text into lines of at most `columns` columns (a non-ASCII character takes two and is
    // never split, so a line may reach columns + 1); a closing mark at the break stays on its line.
    static std::string WrapText(int32_t columns, const std::string& source);
    // Writes the wrapped text into the image's area in the colour: one line centred, several left
    // aligned, 20 pixels apart; the pixels of exactly that colour become opaque.
    static void DrawText(gdi::Image& image, const win::RECT& area, const std::string& text, win::COLORREF color);

    bool IsBurst() const { return mBurst; }
    // What it shows: its text, or glyphs for a hidden text of that length.
    const std::string& GetText() const { return mText; }
    bool IsPrivate() const { return mPrivate; }
    int32_t GetPrivateLength() const { return mPrivateLength; }
    const gdi::Image* GetComposedImage() const { return mComposedImage.get(); }
    const gdi::Image* GetFrameImage() const { return mFrameImage; }
    int32_t GetTaskId() const { return mStateTaskId; }
    MovementWndStateBuilder* GetBuilder() const { return mMovementWndStateBuilder.get(); }

protected:
    void OnLButtonDown(win::UINT flags, win::POINT point) override;
    bool OnSetCursor(win::HWND hwnd, win::UINT hitTest, win::UINT message) override;

private:
    // A copy of the frame image in the composed image.
    bool CopyFrame();
    bool DrawTextImage();
    bool DrawPrivateImage();

    gdi::Image* mFrameImage = nullptr;
    std::unique_ptr<gdi::Image> mComposedImage;
    std::string mText;
    bool mPrivate = false;
    int32_t mPrivateLength = 0;
    bool mHasText = false;
    bool mDirty = true;
    BubbleWndIndex mIndex;
    int32_t mStateTaskId = 0;
    std::unique_ptr<MovementWndStateBuilder> mMovementWndStateBuilder;
    uint32_t mLastRun = 0;
    bool mBurst = false;
};

// Plays an interface sound of "res/sound/" when sound is on; logs what it played.
void PlayBubbleSound(const std::string& name);

}  // namespace tavlin
