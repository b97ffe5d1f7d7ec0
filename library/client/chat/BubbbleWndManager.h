#pragma once

#include <cstdint>
#include <list>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "library/common/Task.h"
#include "platform/gdi/Image.h"
#include "platform/win/Types.h"

namespace tavlin {

class BubbleFrameWnd;
class BehaveBubbles;

// The look of one bubble: layout row, shape (0 public, 1 private, 2 behaviour text) and colour.
struct BubbleWndIndex {
    uint8_t sizeId = 0;
    uint8_t shapeId = 0;
    uint8_t colorId = 0;

    bool operator==(const BubbleWndIndex&) const = default;
};

// One shape's layout table: per largest text length (in text bytes) the frame in the shape's sheet
// and the text rectangle, both in sheet coordinates.
class BubbleWndRect {
public:
    struct RectItem {
        win::RECT frameRect;
        win::RECT textRect;
    };

    // textRect is relative to the frame's top-left corner.
    void AddRectItem(int32_t textLength, const win::RECT& frameRect, const win::RECT& textRect);
    void SortTextLengths();
    // The row whose length is the first that holds the text; the last row (logged "too long") for a
    // longer text.
    int32_t GetIdFromTextLength(int32_t textLength) const;
    win::RECT GetFrameRect(int32_t id) const;
    win::RECT GetTextRect(int32_t id) const;
    // Widest frame by the sum of the frame heights.
    win::SIZE GetImageSize() const;
    int32_t GetRowCount() const { return static_cast<int32_t>(mTextLengths.size()); }

private:
    const RectItem* Item(int32_t id) const;

    std::map<int32_t, RectItem> mRectItems;
    std::vector<int32_t> mTextLengths;
};

// Coloured frame images shared by the windows that show them, counted by reference. Unreferenced
// images stay for reuse until the cache holds more than "MaxBubbleImageCacheNum"; then the oldest
// unreferenced ones go.
class BubbleImageCache {
public:
    bool AddImage(const BubbleWndIndex& index, std::unique_ptr<gdi::Image> image);
    bool HasImage(const BubbleWndIndex& index) const;
    // Adds a reference; null when the index has no image.
    gdi::Image* GetImage(const BubbleWndIndex& index);
    // Drops a reference and clears the pointer; false (pointer kept) for an image not cached here.
    bool RecycleImage(gdi::Image*& image);

    size_t GetSize() const { return mImageCacheItems.size(); }
    // References of the index's image; -1 when not cached.
    int32_t GetRef(const BubbleWndIndex& index) const;

private:
    struct Item {
        int32_t ref = 0;
        BubbleWndIndex index;
        std::unique_ptr<gdi::Image> image;
    };
    std::list<Item> mImageCacheItems;
};

// Everything the speech bubbles share: the layouts of the three shapes, their sheet images, the
// five colours, the private-chat glyphs, the pool of bubble windows and the frame image cache.
// Free windows beyond "WND_CACHE_NUM" go after kQuietMs without a window given back. The
// Application makes one; main thread only.
class BubbbleWndManager : public ITask {
public:
    static constexpr int32_t kGlyphCount = 10;
    static constexpr uint32_t kQuietMs = 10000;

    BubbbleWndManager();
    ~BubbbleWndManager() override;

    // Layouts, sheets and glyphs from the skin; "WND_CACHE_NUM" windows; the behaviour-text hook.
    void Init();
    // Destroys every image and every window, free or in use.
    void Release();

    // A started, hidden window of the index; null (logged) when the pool is empty and no window can
    // be made.
    BubbleFrameWnd* GetBubbleWnd(BubbleWndIndex index);
    // Hides and stops a window in use and puts it back in the free list; "sth wrong" otherwise.
    void RecycleBubbleWnd(BubbleFrameWnd* window);
    int32_t GetIdFromTextLength(int32_t shapeId, int32_t textLength) const;
    // 1 to 4.
    int32_t RandomColorId() const;
    // Out-of-range fields become 0 (logged).
    void CheckBubbleWndIndex(BubbleWndIndex& index) const;
    // The coloured frame of the index, with one more reference.
    gdi::Image* GetBubbleImage(BubbleWndIndex index);
    void RecycleImage(gdi::Image*& image);
    bool BuildImage(const BubbleWndIndex& index);
    // Relative to the frame's top-left corner.
    win::RECT GetTextRect(BubbleWndIndex index) const;
    // A random glyph; null when none were loaded.
    gdi::Image* GetRandomPrivateChatImage();
    // A new pooled window, or null (logged).
    BubbleFrameWnd* CreateCache();

    // Hue offsets in degrees: colour i turns every hue by +offset[i].
    static void Recolor(gdi::Image& image, float hueOffset);

    BubbleImageCache& GetImageCache() { return *mImageCache; }
    size_t GetFreeCount() const { return mFreeWnds.size(); }
    size_t GetUsedCount() const { return mUsedWnds.size(); }
    size_t GetPrivateChatImageCount() const { return mPrivateChatImages.size(); }
    const gdi::Image* GetShapeImage(int32_t shapeId) const;

    // Cuts the glyph strip of that size into kGlyphCount glyphs; false (none kept) when the strip
    // cannot be drawn or is narrower than kGlyphCount pixels.
    bool LoadPrivateChatImages(const win::RECT& stripRect);
    const BubbleWndRect& GetBubbleWndRect(int32_t shapeId) const { return mBubbleWndRects.at(size_t(shapeId)); }

    // The trim of the free windows.
    int32_t Execute(int32_t id, uint32_t time, uint32_t frames, int32_t userParam) override;

private:
    void EndTrimTask();

    int32_t mTrimTaskId = 0;

    std::map<int32_t, std::unique_ptr<gdi::Image>> mPrivateChatImages;
    std::list<std::unique_ptr<BubbleFrameWnd>> mFreeWnds;
    std::list<std::unique_ptr<BubbleFrameWnd>> mUsedWnds;
    std::vector<std::unique_ptr<gdi::Image>> mShapeImages;
    std::vector<BubbleWndRect> mBubbleWndRects;
    std::vector<float> mColors;
    std::unique_ptr<BubbleImageCache> mImageCache;
    std::unique_ptr<BehaveBubbles> mBehaveBubbles;
};

}  // namespace tavlin
