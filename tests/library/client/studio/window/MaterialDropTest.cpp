/*
 * Checks what the preview window and the image adjust window do with a dragged window: which
 * cursor OnDragOver sets and which add request OnDrop raises. No mouse drag takes place; a test
 * fills a cell through Picture, then CursorOver and Drop hand that cell's picture to the target's
 * hooks at the target's middle. Requests come back through mOnEvent, which SetUp installs before
 * it creates the panels and which appends to requests. A test reuses one cell for its cases, so a
 * picture carries whatever Picture last put into the cell.
 */
#include <memory>
#include <vector>

#include "library/client/net/ItemInfo.h"
#include "library/client/net/NetworkEvent.h"
#include "library/client/net/PresenceResponses.h"
#include "library/client/studio/logic/ItemDragManager.h"
#include "library/client/studio/window/FaceAdjustPanel.h"
#include "library/client/studio/window/ImageAdjustWnd.h"
#include "library/client/studio/window/PreviewPanel.h"
#include "library/client/studio/window/ThumbnailWnd.h"
#include "library/common/Helper.h"
#include "library/common/HelperHooks.h"
#include "library/common/UEC.h"
#include "platform/win/Window.h"
#include "tests/library/client/studio/window/PanelTestSupport.h"

namespace tavlin {
namespace {

// What a drop asked for: the request and its record.
struct Request {
    // Zero stands for no request; the first test's table leaves it so for the kind that must raise
    // nothing.
    int32_t code = 0;
    // Compared by address, so a match proves that the very record given to the cell reached the
    // event, not an equal copy.
    const void* record = nullptr;
    bool operator==(const Request&) const = default;
};

// A dragged window that is no material picture.
class OtherDragable : public DragableWnd {
public:
    using DragableWnd::DragableWnd;
    ui::Wnd* CreateDragImage() override { return nullptr; }
};

// A material cell, the preview panel and the face adjust panel in the host window; the drop hooks
// get the cell's picture as the studio's drag broker hands it over.
class MaterialDropTest : public test::PanelFixture {
protected:
    void SetUp() override {
        PanelFixture::SetUp();
        // Makes a cursor's handle equal to its resource id, so the tests can compare
        // win::GetCursor with plain numbers such as 240.
        Helper::Hooks().cursor = [](uint32_t id) { return static_cast<win::HCURSOR>(id); };
        mOnEvent = [this](Event* event) {
            if (event->GetType() != EventType::UserInterface) return;
            const int32_t code = event->GetCode();
            if (code == UEC::GetItemDragManager) {
                // The event carries the address where the asker wants the manager's pointer, so
                // the answer is written through it; a null address is skipped.
                if (ItemDragManager** reply = PointerParam<ItemDragManager*>(event->GetUserData())) *reply = &mManager;
            } else if (code == UEC::AddAspectItem || code == UEC::AddBgItem || code == UEC::AddBodycardItem ||
                       code == UEC::AddFaceItem) {
                requests.push_back({code, PointerParam<ItemInfo>(event->GetUserData())});
            } else if (code == UEC::AddScriptItem) {
                requests.push_back({code, PointerParam<ScriptItemInfo>(event->GetUserData())});
            }
        };
        mPreview = std::make_unique<PreviewPanel>();
        ASSERT_TRUE(mPreview->Create({0, 0, 262, 387}, &mHost, 7, 0, win::WS_CHILD | win::WS_VISIBLE));
        mFace = std::make_unique<FaceAdjustPanel>();
        ASSERT_TRUE(mFace->Create({300, 0, 670, 220}, &mHost, 10, 0, win::WS_CHILD | win::WS_VISIBLE));
        test::PumpMessages();
    }
    void TearDown() override {
        // The windows go before the base fixture's TearDown, and the cursor hook is taken back
        // because Helper::Hooks() is not owned by this fixture.
        mCell.reset();
        mFace.reset();
        mPreview.reset();
        Helper::Hooks().cursor = nullptr;
        PanelFixture::TearDown();
    }
    // The cell of a kind holding the record; its picture is what a drag carries.
    DragableWnd* Picture(int32_t kind, ItemInfo* item, ScriptItemInfo* script = nullptr) {
        // The cell object is made once per test and created again for each kind. Clear then drops
        // the previous case's record, so that a null item or script really means none.
        if (!mCell) mCell = std::make_unique<ThumbnailWnd>(&mManager);
        EXPECT_TRUE(mCell->Create(kind, {0, 400, 116, 505}, &mHost, 1, 0));
        mCell->Clear();
        if (item) mCell->SetItem(item);
        if (script) mCell->SetScriptItem(script);
        return mCell->GetPicture();
    }
    static win::POINT Middle(const ui::Wnd& window) {
        const win::RECT rect = window.GetWindowRect();
        return {(rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2};
    }
    // The cursor a drag over the target shows, as a resource id (0 unchanged).
    template <class Target>
    uint32_t CursorOver(Target& target, DragableWnd* picture, int32_t dragType = 0) {
        // Cleared first, so a 0 afterwards means that OnDragOver set no cursor, not that an
        // earlier case left one.
        win::SetCursor(0);
        const win::POINT at = Middle(target);
        target.OnDragOver(picture, at.x, at.y, dragType);
        return win::GetCursor();
    }
    template <class Target>
    void Drop(Target& target, DragableWnd* picture, int32_t dragType = 0) {
        const win::POINT at = Middle(target);
        target.OnDrop(picture, at.x, at.y, dragType);
    }
    // Callers keep the result in a local variable, because the cell and the expected requests take
    // its address.
    static ItemInfo Item(int32_t itemType, int32_t part = 0) {
        ItemInfo item;
        item.itemType = itemType;
        item.part = part;
        item.name = "item";
        return item;
    }

    // Declared before the windows, so it is destroyed after them; the cell is built with its
    // address.
    ItemDragManager mManager{nullptr};
    std::vector<Request> requests;
    std::unique_ptr<PreviewPanel> mPreview;
    std::unique_ptr<FaceAdjustPanel> mFace;
    std::unique_ptr<ThumbnailWnd> mCell;
};

// For ShopAspect the hooks must show cursor 240 and raise one AddAspectItem with the address of
// aspect. A face picture must show 241 and raise nothing.
TEST_F(MaterialDropTest, ThePreviewAddsTheDraggedPicturesItemOrScript) {
    ItemInfo aspect = Item(2), background = Item(4), bodycard = Item(6), face = Item(1, 13);
    ScriptItemInfo script;
    script.title = "海边";
    struct Case {
        int32_t kind;
        ItemInfo* item;
        ScriptItemInfo* script;
        uint32_t cursor;
        Request request;
    };
    const Case cases[] = {
        {ThumbnailWnd::ShopAspect, &aspect, nullptr, 240, {UEC::AddAspectItem, &aspect}},
        {ThumbnailWnd::PackAspect, &aspect, nullptr, 240, {UEC::AddAspectItem, &aspect}},
        {ThumbnailWnd::Background, &background, nullptr, 240, {UEC::AddBgItem, &background}},
        {ThumbnailWnd::ShopBodycard, &bodycard, nullptr, 240, {UEC::AddBodycardItem, &bodycard}},
        {ThumbnailWnd::Script, nullptr, &script, 240, {UEC::AddScriptItem, &script}},
        {ThumbnailWnd::Face, &face, nullptr, 241, {}},
    };
    PreviewWnd& preview = *mPreview->GetPreviewWnd();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        requests.clear();
        DragableWnd* picture = Picture(c.kind, c.item, c.script);
        EXPECT_EQ(CursorOver(preview, picture), c.cursor);
        Drop(preview, picture);
        // Comparing whole lists also catches a second request, or one raised where the code is 0.
        const std::vector<Request> expected = c.request.code ? std::vector<Request>{c.request} : std::vector<Request>{};
        EXPECT_EQ(requests, expected);
    }
}

TEST_F(MaterialDropTest, OnlyMaterialPicturesOfTheMaterialDragTypeCount) {
    ItemInfo aspect = Item(2);
    OtherDragable other(&mManager);
    DragableWnd* picture = Picture(ThumbnailWnd::ShopAspect, &aspect);
    PreviewWnd& preview = *mPreview->GetPreviewWnd();
    // A foreign window leaves the cursor alone (0), unlike a material picture the target refuses,
    // which sets 241.
    EXPECT_EQ(CursorOver(preview, &other), 0u);
    Drop(preview, &other);
    EXPECT_EQ(CursorOver(preview, picture, 1), 0u);
    Drop(preview, picture, 1);
    // A drop beside the window is not its own.
    const win::RECT rect = preview.GetWindowRect();
    // The hook is called directly with a point 5 past the right edge, so the target has to check
    // the position itself.
    preview.OnDrop(picture, rect.right + 5, rect.top + 5, 0);
    EXPECT_TRUE(requests.empty());
    mCell->Clear();  // an empty cell carries nothing
    EXPECT_EQ(CursorOver(preview, picture), 0u);
    Drop(preview, picture);
    EXPECT_TRUE(requests.empty());
}

// Type 1 with part 13 is taken and shows 240. Part 12, type 2 and a script are refused with 241,
// while the same face under drag type 1 does not touch the cursor.
TEST_F(MaterialDropTest, TheImageAdjustWindowTakesOnlyFaceItems) {
    ItemInfo face = Item(1, 13), hair = Item(1, 12), aspect = Item(2, 13);
    ScriptItemInfo script;
    struct Case {
        int32_t kind;
        ItemInfo* item;
        ScriptItemInfo* script;
        int32_t dragType;
        uint32_t cursor;
        bool added;
    };
    const Case cases[] = {
        {ThumbnailWnd::Face, &face, nullptr, 0, 240, true},     {ThumbnailWnd::Face, &face, nullptr, 1, 0, false},
        {ThumbnailWnd::Face, &hair, nullptr, 0, 241, false},    {ThumbnailWnd::ShopAspect, &aspect, nullptr, 0, 241, false},
        {ThumbnailWnd::Script, nullptr, &script, 0, 241, false},
    };
    // Ends the test here on null, since the next line dereferences the pointer.
    ASSERT_NE(mFace->mImageAdjustWnd, nullptr);
    ImageAdjustWnd& window = *mFace->mImageAdjustWnd;
    for (const Case& c : cases) {
        // A script case has no item, so the trace prints -1 for its part.
        SCOPED_TRACE(testing::Message() << c.kind << " " << (c.item ? c.item->part : -1) << " " << c.dragType);
        requests.clear();
        DragableWnd* picture = Picture(c.kind, c.item, c.script);
        EXPECT_EQ(CursorOver(window, picture, c.dragType), c.cursor);
        Drop(window, picture, c.dragType);
        const std::vector<Request> expected =
            c.added ? std::vector<Request>{{UEC::AddFaceItem, c.item}} : std::vector<Request>{};
        EXPECT_EQ(requests, expected);
    }
}

}  // namespace
}  // namespace tavlin
