#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "library/client/resource/IResourceManagerListener.h"
#include "library/client/studio/window/PhotoEyes.h"
#include "library/client/studio/window/StudioDropTarget.h"
#include "library/client/ui/DragableWnd.h"
#include "library/common/IEventHandler.h"
#include "platform/dx/Matrix.h"
#include "platform/gdi/Dc.h"
#include "platform/gdi/Font.h"
#include "platform/gdi/Image.h"

namespace tavlin {

class ResourceNode;

struct ImageUseType {
    enum Enum : int32_t { UserFace = 0, FaceMask = 1 };
};

// The square window of the face swap: the member's photo behind the mask of a face item. The photo
// is placed by an offset (ox, oy, photo pixels from its centre) and a scale (sx, sy, photo pixels
// per window pixel: smaller shows it larger); window point (x, y) shows photo point
// ((x - cw/2)·sx + W/2 + ox, (y - ch/2)·sy + H/2 + oy). Drags and drops are reported as events for
// the face adjust logic, which moves and zooms the photo and reads the face image and transform.
// The photo is a file the member chose, decoded directly (bounded by the picture budget and 8192
// pixels a side); the mask comes through the resource manager. Main thread only.
class ImageAdjustWnd : public DropableWnd, public IEventHandler, public IResourceManagerListener {
public:
    static constexpr win::UINT kControlId = 0xFFFF;
    static constexpr int32_t kMaxPhotoSide = 8192;
    static constexpr int32_t kLoadFailedStringId = 110;
    static constexpr uint32_t kPromptMilliseconds = 1000;
    static constexpr uint32_t kAcceptCursor = 240;
    static constexpr uint32_t kRefuseCursor = 241;
    static constexpr int32_t kMaterialDragType = 0;
    static constexpr int32_t kFaceItemType = 1;
    static constexpr int32_t kFacePart = 13;
    static constexpr win::COLORREF kDefaultBackColor = 0x0093BFEB;  // 235, 191, 147
    // The hint above the oval and its marks at the eye line on either side.
    static constexpr int32_t kHintStringId = 916;
    static constexpr int32_t kHintFaceStringId = 179;
    static constexpr win::COLORREF kHintColor = 0x0052351F;  // #1F3552
    static constexpr win::COLORREF kMarkColor = 0x00ED802F;  // #2F80ED

    struct ImageItem {
        ResourceNode* resourceNode = nullptr;  // the mask's node
        std::unique_ptr<gdi::Image> photo;     // the photo
        std::string path;
        bool loading = false;
    };

    ImageAdjustWnd();
    ~ImageAdjustWnd() override;
    std::string_view GetRuntimeClassName() const override { return "ImageAdjustWnd"; }

    bool Create(const win::RECT& rect, ui::Wnd* parent);

    // The photo from a file of the member's; a failure shows prompt 110. The checksum is unused.
    void LoadPhotoImage(const std::string& path, const std::string& checksum);
    // The mask through the resource manager.
    void LoadMaskImage(const std::string& path, const std::string& checksum);
    void LoadImageA(int32_t slot, const std::string& path, const std::string& checksum);

    // Moves the photo with the mouse: by window pixels.
    void OffsetImage(float dx, float dy);
    // The scale less (dx, dy), taken only when both stay within the bounds.
    void ZoomImage(float dx, float dy);
    void AdjustScaleBound();
    // The scale at which the whole photo shows in the window, a smaller photo at its own size.
    float GetFitScale() const;
    // The window row of the figure's eyes: the middle of the mask's see-through oval, or of the face
    // area without a mask.
    float GetEyeLine() const;
    // The offset (ox, oy) at the scale that puts the photo's eyes on the eye line in the window's
    // middle: the eyes found in the photo, or its upper third's middle when none were found.
    std::pair<float, float> GetEyeOffset(float sx, float sy) const;

    // The photo under the face area, of the face texture's size; null without a photo.
    std::unique_ptr<gdi::Image> GetFaceImage() const;
    // The texture matrix from the face area onto the photo; false without a photo.
    bool GetFaceTransform(dx::D3DXMATRIX& out) const;

    // The window's picture into a device context of its client size.
    void DrawImages(gdi::Dc& dc);
    // The photo's part and where it is drawn in a client area of the size for a placement; false
    // when nothing of it shows.
    static bool PhotoRects(win::SIZE client, win::SIZE photo, float ox, float oy, float sx, float sy, gdi::Rect& source,
                           gdi::Rect& dest);

    void Handle(Event* event) override;
    void OnResourceLoaded(ResourceNode* node) override;
    void Notify(void*) override {}
    void OnLoadedFailed(const std::string& name) override;

    void OnDragOver(DragableWnd* window, int32_t x, int32_t y, int32_t dragType) override;
    void OnDrop(DragableWnd* window, int32_t x, int32_t y, int32_t dragType) override;

    // The photo, or null.
    const gdi::Image* GetPhoto() const;
    // The mask's picture, or null.
    const gdi::Image* GetMask() const;
    const ImageItem& GetItem(int32_t slot) const { return mImageItems[static_cast<size_t>(slot)]; }
    bool IsDragging() const { return mIsDragging; }
    float GetMinScale() const { return mMinScale; }
    float GetMaxScale() const { return mMaxScale; }

    // Read and written by the face adjust logic, which redraws the window afterwards.
    float mOx = 0.0f, mOy = 0.0f;
    float mSx = 1.0f, mSy = 1.0f;

protected:
    void OnPaint() override;
    bool OnEraseBkgnd(win::WPARAM dc) override;
    void OnDestroy() override;
    bool OnMouseWheel(win::UINT flags, int delta, win::POINT point) override;
    void OnMouseMove(win::UINT flags, win::POINT point) override;
    void OnMouseLeave() override;
    void OnLButtonDown(win::UINT flags, win::POINT point) override;
    void OnLButtonUp(win::UINT flags, win::POINT point) override;

private:
    void Redraw();
    void FailLoad(const std::string& name);
    void DrawHint(gdi::Dc& dc, int32_t width);
    bool TakesDrag(int32_t x, int32_t y, int32_t dragType) const;
    // The dragged item when it is a face item, else null.
    static const class ItemInfo* FaceItemOf(DragableWnd* window);

    std::array<ImageItem, 2> mImageItems;
    win::POINT mLastCursor{0, 0};
    bool mIsDragging = false;
    bool mIsHovering = false;
    win::HWND mFocusBefore = nullptr;
    float mMaxScale = 1.0f;
    float mMinScale = 1.0f;
    StudioDropTarget mDropTarget;
    bool mHasBackColor = false;
    std::optional<PhotoPoint> mPhotoEyes;  // where the photo's eyes were found
    gdi::Font mHintFont;
    win::COLORREF mBackColor = kDefaultBackColor;
};

}  // namespace tavlin
