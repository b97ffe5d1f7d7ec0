/*
 * Turns the length of a chat text into a bubble's look and lends out the window and frame image
 * for it. A text length picks a layout row, and that row with a shape and a colour forms the index
 * that goes through every later step. Windows move between a free and a used list, and a delayed
 * task shrinks the free list after a burst. Frame images are cut from a shape's sheet on first
 * request, recoloured, and then shared through a cache that counts references. Init has to run
 * first, as layouts, sheets and windows all come from it, and each borrowed window or frame image
 * has to be given back through its recycle method.
 */
#include "library/client/chat/BubbbleWndManager.h"

#include <algorithm>
#include <cmath>

#include "library/client/chat/BubbleFrameWnd.h"
#include "library/client/scene/BehaveBubbles.h"
#include "library/client/ui/WndMethod.h"
#include "library/common/Assert.h"
#include "library/common/Helper.h"
#include "library/common/LayoutKeys.h"
#include "library/common/Logger.h"
#include "library/common/Random.h"
#include "platform/win/Constants.h"

namespace tavlin {

namespace {

// One table row as written below: frame is in sheet coordinates, while text counts from the
// frame's top-left corner until AddRectItem shifts it into the sheet.
struct LayoutRow {
    int32_t textLength;
    win::RECT frame;
    win::RECT text;
};

// Frames are stacked from the top of the sheet without gaps, each starting where the one before
// ends. GetImageSize relies on this when it adds up heights: this table gives a sheet 170 wide and
// 687 high. A changed height means moving every frame below it.
constexpr LayoutRow kPublicRows[] = {
    {6, {0, 0, 64, 48}, {14, 19, 50, 31}},        {8, {0, 48, 76, 96}, {14, 19, 62, 31}},
    {10, {0, 96, 82, 144}, {11, 18, 71, 30}},     {12, {0, 144, 97, 192}, {13, 18, 85, 30}},
    {14, {0, 192, 115, 240}, {15, 18, 99, 30}},   {16, {0, 240, 131, 288}, {17, 18, 113, 30}},
    {18, {0, 288, 135, 336}, {13, 18, 121, 30}},  {20, {0, 336, 151, 396}, {16, 24, 136, 36}},
    {40, {0, 396, 160, 465}, {17, 21, 143, 53}},  {60, {0, 465, 168, 562}, {21, 27, 147, 79}},
    {80, {0, 562, 170, 687}, {22, 30, 148, 102}},
};
constexpr LayoutRow kPrivateRows[] = {
    {6, {0, 0, 66, 48}, {15, 19, 51, 31}},        {8, {0, 48, 77, 96}, {15, 19, 63, 31}},
    {10, {0, 96, 88, 144}, {15, 18, 75, 30}},     {12, {0, 144, 102, 192}, {15, 18, 87, 30}},
    {14, {0, 192, 118, 240}, {15, 18, 99, 30}},   {16, {0, 240, 131, 288}, {15, 18, 111, 30}},
    {18, {0, 288, 138, 336}, {15, 18, 123, 30}},  {20, {0, 336, 151, 396}, {15, 23, 135, 35}},
    {40, {0, 396, 160, 465}, {15, 20, 141, 52}},  {60, {0, 465, 168, 562}, {20, 26, 146, 78}},
    {80, {0, 562, 175, 687}, {22, 29, 148, 101}},
};
// With a single row, every text length gets row 0, so sizeId 0 is the one valid size for this
// shape.
constexpr LayoutRow kBehaveRows[] = {{40, {0, 0, 160, 69}, {15, 20, 141, 52}}};

constexpr int32_t kShapeCount = 3;
// Colour and alpha skin elements of each shape's sheet.
constexpr int32_t kShapeSkins[kShapeCount][2] = {{179, 180}, {167, 168}, {209, 210}};
constexpr int32_t kGlyphColorSkin = 181;
constexpr int32_t kGlyphAlphaSkin = 182;
// Indexed by colorId, in degrees. Entry 0 leaves the hue of the sheet as it is, and RandomColorId
// skips it.
constexpr float kHueOffsets[] = {0.0f, -33.0f, -180.0f, 135.0f, -92.0f};

// Fills one shape's table and then sorts its lengths, because the row search compares neighbouring
// lengths and takes the last one as the largest.
template <size_t N>
void AddRows(BubbleWndRect& rect, const LayoutRow (&rows)[N]) {
    for (const LayoutRow& row : rows) rect.AddRectItem(row.textLength, row.frame, row.text);
    rect.SortTextLengths();
}

// The standard RGB-to-HSV and back, on the channels as given.
void TurnHue(float& c0, float& c1, float& c2, float offset) {
    // The turn keeps the largest and smallest channel values and changes which channels hold them.
    // Example: (1, 0, 0) with offset 135 has hue 0, which becomes -135 and wraps to 225. That is
    // sector 3 with f = 0.75, so the result is (0, 0.25, 1).
    const float largest = std::max({c0, c1, c2});
    const float smallest = std::min({c0, c1, c2});
    const float v = largest;
    if (largest == 0.0f) return;  // black: hue -1, stays black
    const float delta = largest - smallest;
    const float s = delta / largest;
    // Leaving here also keeps delta above zero for the divisions below.
    if (s == 0.0f) return;  // grey keeps its value in every channel
    float h;
    // The largest channel sets the base of the hue: 0, 2 or 4 sixths of the circle, plus or minus
    // up to one sixth. The first case can therefore be negative, which the wrap after the scaling
    // to degrees corrects.
    if (c0 == largest)
        h = (c1 - c2) / delta;
    else if (c1 == largest)
        h = 2.0f + (c2 - c0) / delta;
    else
        h = 4.0f + (c0 - c1) / delta;
    h *= 60.0f;
    if (h < 0.0f) h += 360.0f;
    // One wrap in either direction is enough, as the hue starts between 0 and 360 and the offsets
    // in the table are at most 180 in size.
    h -= offset;
    if (h > 360.0f) h -= 360.0f;
    if (h < 0.0f) h += 360.0f;
    const float sector = h / 60.0f;
    const int i = static_cast<int>(std::floor(sector));
    const float f = sector - static_cast<float>(i);
    // p is the smallest channel value, q falls from v to p across a sector and t rises from p to
    // v. The switch hands them out by sector.
    const float p = v * (1.0f - s);
    const float q = v * (1.0f - s * f);
    const float t = v * (1.0f - s * (1.0f - f));
    switch (i) {
    case 0: c0 = v, c1 = t, c2 = p; break;
    case 1: c0 = q, c1 = v, c2 = p; break;
    case 2: c0 = p, c1 = v, c2 = t; break;
    case 3: c0 = p, c1 = q, c2 = v; break;
    case 4: c0 = t, c1 = p, c2 = v; break;
    default: c0 = v, c1 = p, c2 = q; break;
    }
}

// Cuts off the fraction, so 0.5 gives 127. The clamp catches float results slightly outside the
// range before they are packed into a pixel.
uint32_t ToByte(float channel) { return static_cast<uint32_t>(std::clamp(channel * 255.0f, 0.0f, 255.0f)); }

// The behaviour texts' way to the pool.
class PoolBehaveBubbles : public BehaveBubbles {
public:
    // The manager owns this object and drops it in Release, so the reference stays valid for the
    // object's whole life.
    explicit PoolBehaveBubbles(BubbbleWndManager& manager) : mManager(manager) {}

    BubbleFrameWnd* Take(uint8_t shape, uint8_t colour, uint8_t size) override {
        // The index lists its fields as size, shape, colour, unlike the parameters here. All three
        // are uint8_t, so a swapped order would still compile.
        BubbleFrameWnd* bubble = mManager.GetBubbleWnd(BubbleWndIndex{size, shape, colour});
        if (!bubble) TV_LOG_ERROR("no bubble for the behaviour text");
        return bubble;
    }
    void SetText(BubbleFrameWnd* bubble, const std::string& text) override { bubble->SetText(text); }
    void SetDrift(BubbleFrameWnd* bubble, int32_t length) override { bubble->SetMovingLength(length); }
    void SetHoldingTime(BubbleFrameWnd* bubble, int32_t milliseconds) override {
        bubble->SetHoldingTime(milliseconds);
    }
    void Redraw(BubbleFrameWnd* bubble) override { bubble->Redraw(0); }
    void Show(BubbleFrameWnd* bubble, bool shown) override {
        // SW_SHOWNOACTIVATE shows the window without activating it, so a bubble that pops up does
        // not take the keyboard focus from the window in use.
        bubble->ShowWindow(shown ? win::SW_SHOWNOACTIVATE : win::SW_HIDE);
    }
    void MoveAnchored(BubbleFrameWnd* bubble, win::POINT point, int32_t anchorType, win::POINT offset) override {
        WndMethod::MoveAnchored(bubble->GetSafeHwnd(), point, anchorType, offset);
    }
    void Recycle(BubbleFrameWnd* bubble) override { mManager.RecycleBubbleWnd(bubble); }

private:
    BubbbleWndManager& mManager;
};

}  // namespace

// ---- BubbleWndRect ----

void BubbleWndRect::AddRectItem(int32_t textLength, const win::RECT& frameRect, const win::RECT& textRect) {
    // Shifts the text rectangle into sheet coordinates. The public row for length 10 has its frame
    // at top 96, so text {11, 18, 71, 30} is stored as {11, 114, 71, 126}.
    const win::RECT text{textRect.left + frameRect.left, textRect.top + frameRect.top, textRect.right + frameRect.left,
                         textRect.bottom + frameRect.top};
    // Lengths within a table must differ: a repeated one would replace the stored item but still
    // add another row id.
    mRectItems[textLength] = RectItem{frameRect, text};
    mTextLengths.push_back(textLength);
}

void BubbleWndRect::SortTextLengths() { std::stable_sort(mTextLengths.begin(), mTextLengths.end()); }

// Needs sorted lengths. In the public table, length 7 gives row 1 (6 < 7 <= 8), 80 gives row 10,
// and 81 is logged and also gets row 10. Zero gives row 0, and so does an empty table, for which
// the rectangle getters then return empty rectangles.
int32_t BubbleWndRect::GetIdFromTextLength(int32_t textLength) const {
    if (mTextLengths.empty()) return 0;
    if (textLength > mTextLengths.back()) {
        TV_LOG_NOTICE("too long");
        return static_cast<int32_t>(mTextLengths.size()) - 1;
    }
    if (textLength <= mTextLengths[0]) return 0;
    for (size_t i = 1; i < mTextLengths.size(); ++i) {
        if (mTextLengths[i - 1] < textLength && textLength <= mTextLengths[i]) return static_cast<int32_t>(i);
    }
    TV_ASSERT(0);
    return 0;
}

// A row id is a position in the sorted lengths, and the length found there is the key into the
// map. An id out of range gives null, which the getters turn into an empty rectangle.
const BubbleWndRect::RectItem* BubbleWndRect::Item(int32_t id) const {
    if (id < 0 || id >= static_cast<int32_t>(mTextLengths.size())) return nullptr;
    const auto found = mRectItems.find(mTextLengths[static_cast<size_t>(id)]);
    TV_ASSERT(found != mRectItems.end() && "MapFind(mRectItems, mTextLengths[id])");
    return found == mRectItems.end() ? nullptr : &found->second;
}

win::RECT BubbleWndRect::GetFrameRect(int32_t id) const {
    const RectItem* item = Item(id);
    return item ? item->frameRect : win::RECT{};
}

win::RECT BubbleWndRect::GetTextRect(int32_t id) const {
    const RectItem* item = Item(id);
    return item ? item->textRect : win::RECT{};
}

// Works from the frames alone, so it gives the true sheet size when they are stacked without gaps
// from the top-left corner.
win::SIZE BubbleWndRect::GetImageSize() const {
    win::SIZE size{0, 0};
    for (const auto& [length, item] : mRectItems) {
        size.cx = std::max(size.cx, item.frameRect.right - item.frameRect.left);
        size.cy += item.frameRect.bottom - item.frameRect.top;
    }
    return size;
}

// ---- BubbleImageCache ----

bool BubbleImageCache::AddImage(const BubbleWndIndex& index, std::unique_ptr<gdi::Image> image) {
    // The image enters with no references; GetImage counts the first one. Duplicates are not
    // looked for here, so the caller checks HasImage first, as GetBubbleImage does.
    mImageCacheItems.push_back(Item{0, index, std::move(image)});
    return true;
}

bool BubbleImageCache::HasImage(const BubbleWndIndex& index) const {
    return std::any_of(mImageCacheItems.begin(), mImageCacheItems.end(),
                       [&](const Item& item) { return item.index == index; });
}

gdi::Image* BubbleImageCache::GetImage(const BubbleWndIndex& index) {
    for (Item& item : mImageCacheItems) {
        if (item.index == index) {
            // The cache keeps ownership. Every successful call has to be matched by one
            // RecycleImage, or the image can never be evicted.
            ++item.ref;
            return item.image.get();
        }
    }
    return nullptr;
}

int32_t BubbleImageCache::GetRef(const BubbleWndIndex& index) const {
    for (const Item& item : mImageCacheItems) {
        if (item.index == index) return item.ref;
    }
    return -1;
}

bool BubbleImageCache::RecycleImage(gdi::Image*& image) {
    // Finds the item by image address, so the caller needs no index. A null pointer matches
    // nothing and ends in the failure branch.
    auto it = std::find_if(mImageCacheItems.begin(), mImageCacheItems.end(),
                           [&](const Item& item) { return image && item.image.get() == image; });
    if (it == mImageCacheItems.end()) {
        TV_ASSERT(it != mImageCacheItems.end());
        return false;
    }
    // Cleared before the eviction below, which may delete this very image.
    image = nullptr;
    if (--it->ref < 0) TV_ASSERT(it->ref >= 0);
    // A negative setting counts as 0; cast directly to size_t it would become a huge limit.
    const size_t limit = static_cast<size_t>(std::max(0, gLayout.MaxBubbleImageCacheNum));
    if (mImageCacheItems.size() > limit) {
        TV_LOG_DEBUG("clear cache");
        // Walks from the oldest entry and stops once the limit is met. With a limit of 2 and
        // entries A (in use), B and C (both unused), A is skipped, B is erased and C stays. If too
        // many images are in use, the cache remains above the limit until a later recycle.
        for (auto item = mImageCacheItems.begin(); item != mImageCacheItems.end() && mImageCacheItems.size() > limit;) {
            if (item->ref != 0) {
                ++item;
                continue;
            }
            item = mImageCacheItems.erase(item);
        }
        TV_LOG_DEBUG("after clear " << FormatNameValue("mImageCacheItems.size()", mImageCacheItems.size()));
    }
    return true;
}

// ---- BubbbleWndManager ----

BubbbleWndManager::BubbbleWndManager()
    : mColors(std::begin(kHueOffsets), std::end(kHueOffsets)), mImageCache(std::make_unique<BubbleImageCache>()) {}

// Runs while all members still exist, so windows are stopped and destroyed before the image cache
// goes away.
BubbbleWndManager::~BubbbleWndManager() { Release(); }

void BubbbleWndManager::EndTrimTask() {
    if (mTrimTaskId != 0) Helper::TerminateTask(mTrimTaskId);
    mTrimTaskId = 0;
}

int32_t BubbbleWndManager::Execute(int32_t id, uint32_t, uint32_t, int32_t) {
    // A call carrying any other id is ignored. The id is cleared next because the task runs once,
    // and EndTrimTask must not terminate a finished one.
    if (id != mTrimTaskId) return 0;
    mTrimTaskId = 0;
    const size_t keep = static_cast<size_t>(std::max(0, gLayout.WND_CACHE_NUM));
    // The count is taken now, not when the task was scheduled, so windows borrowed in the meantime
    // are left alone. With 8 free and 5 to keep, the last 3 in the list are destroyed.
    while (mFreeWnds.size() > keep) {
        std::unique_ptr<BubbleFrameWnd> window = std::move(mFreeWnds.back());
        mFreeWnds.pop_back();
        window->DestroyWindow();
    }
    return 0;
}

void BubbbleWndManager::Init() {
    // Layouts come first, because the sheet images below take their size from them.
    mBubbleWndRects.assign(kShapeCount, BubbleWndRect());
    AddRows(mBubbleWndRects[0], kPublicRows);
    AddRows(mBubbleWndRects[1], kPrivateRows);
    for (size_t shape = 2; shape < mBubbleWndRects.size(); ++shape) AddRows(mBubbleWndRects[shape], kBehaveRows);
    mShapeImages.clear();
    for (int32_t shape = 0; shape < kShapeCount; ++shape) {
        const win::SIZE size = mBubbleWndRects[static_cast<size_t>(shape)].GetImageSize();
        auto image = std::make_unique<gdi::Image>();
        if (image->Create(size.cx, size.cy, 32, gdi::Image::createAlphaChannel))
            WndMethod::SkinBkDrawImage(kShapeSkins[shape][0], kShapeSkins[shape][1], *image);
        // Stored even when Create failed, so that the position in the list still equals the shape
        // id. BuildImage copes with such a null sheet.
        mShapeImages.push_back(std::move(image));
    }
    LoadPrivateChatImages(gLayout.PRIVATE_CHAT_IMAGE_RECT);
    for (int32_t i = 0; i < gLayout.WND_CACHE_NUM; ++i) {
        // A window that could not be made is skipped; the pool starts smaller and GetBubbleWnd
        // tries again on demand.
        if (BubbleFrameWnd* window = CreateCache()) mFreeWnds.emplace_back(window);
    }
    mBehaveBubbles = std::make_unique<PoolBehaveBubbles>(*this);
    BehaveBubbles::Set(mBehaveBubbles.get());
}

void BubbbleWndManager::Release() {
    // The pending trim goes first, so it cannot fire after the pool has been emptied.
    EndTrimTask();
    // The shared hook is cleared just when it still points at this manager's object, so a hook set
    // by someone else stays in place.
    if (mBehaveBubbles && BehaveBubbles::Get() == mBehaveBubbles.get()) BehaveBubbles::Set(nullptr);
    mBehaveBubbles.reset();
    mPrivateChatImages.clear();
    mShapeImages.clear();
    for (auto* list : {&mUsedWnds, &mFreeWnds}) {
        for (auto& window : *list) {
            window->Stop();
            window->DestroyWindow();
        }
        list->clear();
    }
}

bool BubbbleWndManager::LoadPrivateChatImages(const win::RECT& rect) {
    // Old glyphs go before anything is loaded, so pointers from GetRandomPrivateChatImage do not
    // survive a call, even one that fails.
    mPrivateChatImages.clear();
    const int32_t width = rect.right - rect.left;
    const int32_t height = rect.bottom - rect.top;
    gdi::Image strip;
    if (width <= 0 || height <= 0 || !strip.Create(width, height, 32, gdi::Image::createAlphaChannel) ||
        !WndMethod::SkinBkDrawImage(kGlyphColorSkin, kGlyphAlphaSkin, strip)) {
        TV_LOG_ERROR("no private chat glyphs " << TV_NV(width) << TV_NV(height));
        return false;
    }
    // Whole pixels per glyph: a strip 205 wide gives ten pieces of 20, and the last 5 columns are
    // not used.
    const int32_t pieceWidth = width / kGlyphCount;
    if (pieceWidth <= 0) {
        TV_LOG_ERROR("private chat glyph strip too narrow " << TV_NV(width));
        return false;
    }
    for (int32_t i = 0; i < kGlyphCount; ++i) {
        auto piece = std::make_unique<gdi::Image>();
        if (!piece->Create(pieceWidth, height, 32, gdi::Image::createAlphaChannel)) return false;
        for (int32_t y = 0; y < height; ++y) {
            for (int32_t x = 0; x < pieceWidth; ++x)
                piece->GetBitmap()->SetPixel(x, y, strip.GetBitmap()->Pixel(i * pieceWidth + x, y));
        }
        // Keys run from 0 without gaps, which lets GetRandomPrivateChatImage draw a key from the
        // count.
        mPrivateChatImages[i] = std::move(piece);
    }
    return true;
}

BubbleFrameWnd* BubbbleWndManager::CreateCache() {
    auto window = std::make_unique<BubbleFrameWnd>();
    if (!window->Create(win::SIZE{0, 2})) {
        TV_LOG_ERROR("Fail");
        TV_ASSERT(0 && "Create BubbleFrameWnd Fail");
        return nullptr;
    }
    // Ownership passes to the caller, which must put the window into one of the lists. A window
    // whose Create failed is freed by the unique_ptr instead.
    return window.release();
}

BubbleFrameWnd* BubbbleWndManager::GetBubbleWnd(BubbleWndIndex index) {
    // Corrected before the window sees it, so SetIndex receives a row, shape and colour that exist
    // once Init has run.
    CheckBubbleWndIndex(index);
    if (mFreeWnds.empty()) {
        if (BubbleFrameWnd* window = CreateCache()) mFreeWnds.emplace_back(window);
    }
    if (mFreeWnds.empty()) {
        TV_LOG_ERROR("no bubble window");
        return nullptr;
    }
    // Windows are taken from the front, while recycled ones join at the back. The returned pointer
    // stays owned by the used list until RecycleBubbleWnd.
    std::unique_ptr<BubbleFrameWnd> window = std::move(mFreeWnds.front());
    mFreeWnds.pop_front();
    window->SetIndex(index);
    window->Start();
    mUsedWnds.push_back(std::move(window));
    return mUsedWnds.back().get();
}

void BubbbleWndManager::RecycleBubbleWnd(BubbleFrameWnd* window) {
    // Compares addresses without touching the window, so an unknown pointer, or one already given
    // back, is reported and changes nothing.
    auto it = std::find_if(mUsedWnds.begin(), mUsedWnds.end(), [&](const auto& used) { return used.get() == window; });
    if (it == mUsedWnds.end()) {
        TV_ASSERT(0 && "sth wrong");
        TV_LOG_ERROR("sth wrong");
        return;
    }
    std::unique_ptr<BubbleFrameWnd> recycled = std::move(*it);
    mUsedWnds.erase(it);
    recycled->ShowWindow(win::SW_HIDE);
    recycled->Stop();
    mFreeWnds.push_back(std::move(recycled));
    if (mFreeWnds.size() > static_cast<size_t>(std::max(0, gLayout.WND_CACHE_NUM))) {
        // Each return that leaves too many free windows restarts the wait, so a burst of returns
        // leads to one trim, 10000 ms after the last of them.
        EndTrimTask();
        mTrimTaskId = Helper::ScheduleTimeTaskOnce(this, 0, kQuietMs);
    }
}

int32_t BubbbleWndManager::GetIdFromTextLength(int32_t shapeId, int32_t textLength) const {
    if (!(shapeId < (int)mBubbleWndRects.size()) || shapeId < 0) {
        TV_ASSERT(shapeId < (int)mBubbleWndRects.size());
        return 0;
    }
    return mBubbleWndRects[static_cast<size_t>(shapeId)].GetIdFromTextLength(textLength);
}

int32_t BubbbleWndManager::RandomColorId() const {
    Random* random = Helper::GetRandom();
    // Colour 0 is left out of the choice: five colours give four choices, and adding 1 moves them
    // past it. Without a random generator the answer is 1.
    const int32_t choices = static_cast<int32_t>(mColors.size()) - 1;
    return 1 + (random ? random->Next(choices) : 0);
}

void BubbbleWndManager::CheckBubbleWndIndex(BubbleWndIndex& index) const {
    if (index.shapeId >= mShapeImages.size() || index.shapeId >= mBubbleWndRects.size()) {
        TV_ASSERT(0 && "sth worng");
        TV_LOG_ERROR(FormatNameValue("index.shapeId", int32_t(index.shapeId)));
        index.shapeId = 0;
    }
    if (index.colorId >= mColors.size()) {
        TV_ASSERT(0 && "sth worng");
        TV_LOG_ERROR(FormatNameValue("index.colorId", int32_t(index.colorId)));
        index.colorId = 0;
    }
    // Checked last, because the number of rows depends on the shape, which may just have been
    // replaced. Size 3 is valid for shape 0 but becomes 0 for shape 2, which has one row.
    const int32_t rows = index.shapeId < mBubbleWndRects.size() ? mBubbleWndRects[index.shapeId].GetRowCount() : 0;
    if (index.sizeId >= rows) {
        TV_ASSERT(0 && "sth worng");
        TV_LOG_ERROR(FormatNameValue("index.sizeId", int32_t(index.sizeId)));
        index.sizeId = 0;
    }
}

gdi::Image* BubbbleWndManager::GetBubbleImage(BubbleWndIndex index) {
    CheckBubbleWndIndex(index);
    // A new image is added with no references, and GetImage below raises it to one. The index is
    // corrected beforehand, so a bad index shares the cache entry of the one it was corrected to.
    if (!mImageCache->HasImage(index) && !BuildImage(index)) return nullptr;
    return mImageCache->GetImage(index);
}

void BubbbleWndManager::RecycleImage(gdi::Image*& image) { mImageCache->RecycleImage(image); }

// Changes the pixels in place and keeps the alpha byte. The image must already have a bitmap.
void BubbbleWndManager::Recolor(gdi::Image& image, float hueOffset) {
    gdi::Bitmap& bitmap = *image.GetBitmap();
    for (int32_t y = 0; y < bitmap.Height(); ++y) {
        uint32_t* row = bitmap.Row(y);
        for (int32_t x = 0; x < bitmap.Width(); ++x) {
            const uint32_t pixel = row[x];
            // The low byte goes in as the first channel. Where that byte is blue, as in Windows
            // 32-bit bitmaps, the computed hue runs backwards, so subtracting the offset in
            // TurnHue turns the real hue forward by it.
            float c0 = static_cast<float>(pixel & 0xFF) / 255.0f;
            float c1 = static_cast<float>((pixel >> 8) & 0xFF) / 255.0f;
            float c2 = static_cast<float>((pixel >> 16) & 0xFF) / 255.0f;
            TurnHue(c0, c1, c2, hueOffset);
            row[x] = (pixel & 0xFF000000u) | ToByte(c2) << 16 | ToByte(c1) << 8 | ToByte(c0);
        }
    }
}

bool BubbbleWndManager::BuildImage(const BubbleWndIndex& index) {
    // Checked again because before Init there are no shapes at all, and even the corrected index 0
    // is then out of range.
    if (index.shapeId >= mShapeImages.size() || index.colorId >= mColors.size()) return false;
    const win::RECT frameRect = mBubbleWndRects[index.shapeId].GetFrameRect(index.sizeId);
    const int32_t width = frameRect.right - frameRect.left;
    const int32_t height = frameRect.bottom - frameRect.top;
    auto frameImage = std::make_unique<gdi::Image>();
    if (width <= 0 || height <= 0 || !frameImage->Create(width, height, 32)) {
        TV_LOG_ERROR("frameImage->Create failed " << FormatNameValue("frameRect.Width()", width)
                                                  << FormatNameValue("frameRect.Height()", height));
        TV_ASSERT(0 && "frameImage->Create failed");
        return false;
    }
    const gdi::Image& sheet = *mShapeImages[index.shapeId];
    for (int32_t y = 0; y < height; ++y) {
        for (int32_t x = 0; x < width; ++x) {
            const int32_t sx = frameRect.left + x;
            const int32_t sy = frameRect.top + y;
            // Pixels outside the sheet, or all of them when the sheet is null, become 0. The frame
            // then still has its full size and is cached like any other.
            const bool inside = !sheet.IsNull() && sx < sheet.GetWidth() && sy < sheet.GetHeight();
            frameImage->GetBitmap()->SetPixel(x, y, inside ? sheet.GetBitmap()->Pixel(sx, sy) : 0);
        }
    }
    // Recolours the copy, so the sheet keeps its own colours for the next index.
    Recolor(*frameImage, mColors[index.colorId]);
    return mImageCache->AddImage(index, std::move(frameImage));
}

win::RECT BubbbleWndManager::GetTextRect(BubbleWndIndex index) const {
    CheckBubbleWndIndex(index);
    if (index.shapeId >= mBubbleWndRects.size()) return win::RECT{};
    const BubbleWndRect& rect = mBubbleWndRects[index.shapeId];
    const win::RECT frame = rect.GetFrameRect(index.sizeId);
    const win::RECT text = rect.GetTextRect(index.sizeId);
    // Undoes the shift made by AddRectItem: {11, 114, 71, 126} in a frame with top 96 becomes {11,
    // 18, 71, 30} again.
    return win::RECT{text.left - frame.left, text.top - frame.top, text.right - frame.left, text.bottom - frame.top};
}

// Glyphs are not counted by reference: the manager keeps ownership, and the pointer is valid until
// the glyphs are reloaded or released.
gdi::Image* BubbbleWndManager::GetRandomPrivateChatImage() {
    Random* random = Helper::GetRandom();
    const int32_t count = static_cast<int32_t>(mPrivateChatImages.size());
    const int32_t key = random && count > 0 ? random->Next(count) : 0;
    const auto found = mPrivateChatImages.find(key);
    TV_ASSERT(found != mPrivateChatImages.end() && "MapFind(mPrivateChatImages, index)");
    return found == mPrivateChatImages.end() ? nullptr : found->second.get();
}

// An id out of range gives null. A valid id can still give an image without a bitmap if its Create
// failed, so callers should also check IsNull.
const gdi::Image* BubbbleWndManager::GetShapeImage(int32_t shapeId) const {
    return shapeId >= 0 && shapeId < static_cast<int32_t>(mShapeImages.size()) ? mShapeImages[size_t(shapeId)].get()
                                                                                : nullptr;
}

}  // namespace tavlin
