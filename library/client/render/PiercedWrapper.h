#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "library/client/render/BitmapWrapper.h"
#include "library/client/render/PiercedPresenter.h"
#include "platform/gdi/Dc.h"

namespace tavlin {

// The layered popup window of a desktop target; destroying the object destroys the window.
class PiercedWindow {
public:
    virtual ~PiercedWindow() = default;
    virtual win::HWND GetHwnd() const = 0;
};

// Makes a created layered window of the size, or null; the window toolkit registers it.
using PiercedWndCreator = std::function<std::unique_ptr<PiercedWindow>(SIZE size)>;
void SetPiercedWndCreator(PiercedWndCreator creator);

// The desktop target: each frame is read back into an image with alpha and pushed into its own
// layered, topmost, non-activating window at mUpdateTopLeft, so only the figure shows over the desktop.
class PiercedWrapper : public BitmapWrapper, public PiercedPresenter {
public:
    PiercedWrapper(int width, int height);
    ~PiercedWrapper() override;

    win::HWND GetHwnd() override;
    bool HasPiercedWnd() const { return mPiercedWnd && mPiercedWnd->GetHwnd(); }
    // The window's size from the next frame on (the viewer fits it to the figure).
    void SetSize(SIZE size) { mSize = size; }
    // Pushes the frame's image (or the source's picture) into the window; false without a window.
    bool PresenceToWnd(gdi::Dc* source);
    // Pushes a rectangle of a bitmap (or of the source) into the window.
    bool PresenceToWnd(gdi::Dc* source, gdi::BitmapPtr bitmap, const RECT& rect) override;
    // The window keeps the last picture pushed from a frame: its size, place and visibility.
    bool AppendLook(std::string& look) override;
    // The size, sampling and clear colour.
    bool AppendPictureLook(std::string& look) override;
    bool KeepsFrames() const override { return true; }
    // The size's part of the frame's image once the present has read it back; null before.
    std::unique_ptr<CImage> CopyFrame() override;
    // True when nothing of the window at mUpdateTopLeft, at its present size or the next frame's,
    // would show: it is off the screen or under opaque windows of ours above it. The window is then
    // moved there as it is, so that its old picture shows nowhere either, and the next frame in
    // sight is pushed whole.
    bool OutOfSight() override;
    // The picture goes into the window as a drawn frame would; it must have the window's size.
    bool PresentFrame(CImage& picture) override;

    d3d::POINT mUpdateTopLeft{0, 0};

protected:
    bool CreateTexture() override;
    bool DestroyTexture() override;
    bool OnPresentBegin() override;
    bool OnPresentEnd() override;
    std::unique_ptr<CImage> MakeImage(RenderEngine& engine) override;

private:
    void CreatePiercedWnd();
    bool Push(const gdi::Dc* source, gdi::Size size, gdi::Point sourcePoint);
    // Pushes a frame's picture of the window's size unless it is the last one pushed.
    bool PushFrame(CImage& image);
    // Whether the frame's picture, size or place differ from the last push of it; keeps them when they do.
    bool FrameChanged(CImage& image);

    std::unique_ptr<PiercedWindow> mPiercedWnd;
    std::unique_ptr<gdi::Dc> mBackDc;  // made on the first push of a bitmap
    bool mFrameRead = false;           // the frame in progress was read back into the image
    // The last frame pushed from the image, row by row, and where; empty when another picture followed.
    std::vector<uint32_t> mPushedPixels;
    SIZE mPushedSize{0, 0};
    d3d::POINT mPushedTopLeft{0, 0};
};

}  // namespace tavlin
