/*
 * Gives the scene tests an application with a sprite manager, a render target without graphics,
 * and sprites, items and listeners whose calls turn into data a test can compare. Render passes
 * and updates go as short strings into one journal shared by reference, so the order of entries is
 * the order in which the tree made the calls. Notices to listeners are kept apart, as pairs of
 * sprite and code. The journal has to outlive the sprites, items and strategies that write to it.
 */
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "library/client/net/ItemInfo.h"
#include "library/client/render/DxReset.h"
#include "library/client/render/RenderItem.h"
#include "library/client/render/RenderWrapper.h"
#include "library/client/scene/ISpriteListener.h"
#include "library/client/scene/RenderStrategy.h"
#include "library/client/scene/Sprite.h"
#include "library/client/resource/SpriteEvent.h"
#include "library/client/scene/SpriteManager.h"
#include "tests/library/common/TestApplication.h"

namespace tavlin::test {

// An item record with the fields the figure reads.
inline ItemInfo MakeItem(int32_t templateId, int32_t type, int32_t part, const std::string& resName) {
    ItemInfo item;
    item.templateId = templateId;
    item.itemType = type;
    item.part = part;
    item.resName = resName;
    return item;
}

// The Application frame with a sprite manager (and the reset manager its items register with).
class SceneApplication : public TestApplication {
public:
    // The reset manager is created first because the render items of the manager's sprites
    // register with it.
    explicit SceneApplication(InputManager* input = nullptr) {
        DxResetManger::Create();
        manager = std::make_unique<SpriteManager>(input);
    }
    // Teardown runs in the reverse order: the sprites go while their manager still exists, then
    // the manager, and the reset manager last. Destroying the reset manager earlier would leave
    // render items registered with something already gone.
    ~SceneApplication() override {
        manager->DeleteAllSprites();
        manager.reset();
        DxResetManger::Destroy();
    }
    SpriteManager* GetSpriteManager() override { return manager.get(); }

    std::unique_ptr<SpriteManager> manager;
};

// A render target of a given size, in a window or none; draws nothing.
class FixedTarget : public RenderWrapper {
public:
    explicit FixedTarget(SIZE size = {240, 180}, win::HWND window = nullptr) : mSize(size), mWindow(window) {}
    // The pointer refers to the target's own member, so it is valid for as long as the target
    // lives.
    const SIZE* GetSize() override { return &mSize; }
    win::HWND GetHwnd() override { return mWindow; }

protected:
    // Both texture steps report success without touching a device, so callers go on as if a
    // texture existed.
    bool CreateTexture() override { return true; }
    bool DestroyTexture() override { return true; }

private:
    SIZE mSize;
    win::HWND mWindow;
};

// Writes what the passes do to a shared journal.
using Journal = std::vector<std::string>;

class JournalItem : public RenderItem {
public:
    JournalItem(Journal& journal, std::string name) : mJournal(journal), mName(std::move(name)) {}
    // The state key is part of this entry, so a test can tell which state text the item was begun
    // with, as in "root.begin:root_state".
    bool OneFrameBegin() override { return Note("begin:" + mStateKey); }
    bool MultiSampleRenderBegin() override { return Note("msBegin"); }
    bool NormalSampleRenderBegin() override { return Note("nsBegin"); }
    bool MultiSampleToNormalSample() override { return Note("reduce"); }
    bool PresentBegin() override { return Note("presentBegin"); }
    bool PresentEnd() override { return Note("presentEnd"); }
    // The two end steps succeed without an entry, which keeps the journal to the steps the tests
    // look at.
    bool MultiSampleRenderEnd() override { return true; }
    bool NormalSampleRenderEnd() override { return true; }

private:
    bool Note(const std::string& what) {
        mJournal.push_back(mName + "." + what);
        return true;
    }
    Journal& mJournal;
    std::string mName;
};

class JournalStrategy : public RenderStrategy {
public:
    explicit JournalStrategy(Journal& journal) : mJournal(journal) {}
    // The prefix names the pass, so the same sprite leaves "ms:text" or "ns:text" depending on
    // where it was drawn.
    void MultiSampleRender(Sprite* sprite) override { mJournal.push_back("ms:" + sprite->GetName()); }
    void NormalSampleRender(Sprite* sprite) override { mJournal.push_back("ns:" + sprite->GetName()); }

private:
    Journal& mJournal;
};

// A sprite that draws through the journal strategy, notes its updates and may own an item.
class JournalSprite : public Sprite {
public:
    JournalSprite(Sprite* parent, const std::string& name, Journal& journal, bool ownItem = false)
        : Sprite(parent), mJournal(journal), mStrategy(journal), mOwnItem(ownItem) {
        SetName(name);
    }
    // Hands out a new item on each call, or null for a sprite that has no item of its own.
    RenderItem* CreateRenderItem() override { return mOwnItem ? new JournalItem(mJournal, mName) : nullptr; }
    // The strategy is a member of the sprite, so the pointer must not be used after the sprite is
    // deleted.
    RenderStrategy* GetRenderStrategy() override { return &mStrategy; }
    std::string GetStateText() override { return mName + "_state"; }
    void DoUpdate(uint32_t elapsed) override { mJournal.push_back("update:" + mName + ":" + std::to_string(elapsed)); }

private:
    Journal& mJournal;
    JournalStrategy mStrategy;
    bool mOwnItem;
};

// Records the codes it receives; an action may run inside a notice.
class RecordingSpriteListener : public ISpriteListener {
public:
    void OnSpriteNotify(Sprite* sprite, int32_t code, void*) override {
        // The notice is stored before the action runs, so it is on record even when the action
        // detaches this listener.
        notices.push_back({sprite, code});
        if (onNotify) onNotify(sprite, code);
    }
    struct Notice {
        Sprite* sprite;
        int32_t code;
        // Compares the sprite by address and the code by value, which lets a test compare whole
        // lists of notices, order included.
        bool operator==(const Notice&) const = default;
    };
    // The codes received so far, which are then forgotten.
    std::vector<int32_t> TakeCodes() {
        std::vector<int32_t> codes;
        for (const Notice& notice : notices) codes.push_back(notice.code);
        notices.clear();
        return codes;
    }
    std::vector<Notice> notices;
    std::function<void(Sprite*, int32_t)> onNotify;
};

}  // namespace tavlin::test
