/*
 * Drives the top-level scenes and turns window messages into sprite events. Update empties the
 * input queue, moves the dragged scene to the cursor and then updates the top sprites; Render
 * draws the visible ones. Mouse handling shares the hovered, pressed and dragged sprite pointers
 * and the capture flag, so removing a top sprite must also clear those pointers. Sprites enter and
 * leave the tree through AddChildSprite and RemoveChildSprite, which Sprite::Attach and Detach
 * call. Walks that call out use copies of the lists, since the callee may change them.
 */
#include "library/client/scene/SpriteManager.h"

#include <algorithm>

#include "library/client/scene/SceneSprite.h"
#include "library/client/resource/SpriteEvent.h"
#include "library/common/ClientClock.h"
#include "library/common/Helper.h"
#include "library/common/InputManager.h"
#include "library/common/Logger.h"
#include "library/common/PerformanceMonitor.h"
#include "platform/win/Window.h"

namespace tavlin {

namespace {
constexpr win::UINT kLastMouseMessage = 0x20D;  // WM_XBUTTONDBLCLK
constexpr win::UINT kLastKeyMessage = 0x109;
}  // namespace

SpriteManager::SpriteManager(InputManager* inputManager)
    : mInputManager(inputManager), mLastTime(Helper::GetClock() ? Helper::GetClock()->GetCurrentTime() : 0) {}

SpriteManager::~SpriteManager() {
    ReleaseCapture();
}

void SpriteManager::Update(uint32_t time, uint32_t) {
    // Unsigned subtraction stays right when the clock wraps: from 0xFFFFFFF0 to 0x10 gives 32.
    const uint32_t elapsed = time - mLastTime;
    mLastTime = time;
    Update(elapsed);
}

void SpriteManager::Update(uint32_t elapsed) {
    TV_PROFILE_NAMED("tavlin::SpriteManager::Update");
    if (mInputManager) {
        auto& queue = mInputManager->GetMessages();
        while (!queue.empty()) {
            // The message is copied and removed before dispatch, so the handlers never work on a
            // reference into the queue.
            const win::MSG message = queue.front();
            queue.pop_front();
            Dispatch(message);
        }
    }
    // Polls the cursor, so the dragged scene follows it even in an update that had no mouse
    // message.
    if (mDragSprite) {
        win::POINT cursor{};
        win::GetCursorPos(&cursor);
        CenterOnCursor(cursor.x, cursor.y, mDragSprite);
    }
    // A sprite's update may take top sprites away.
    const std::list<SceneSprite*> tops = mTopSprites;
    for (SceneSprite* sprite : tops) {
        // A sprite in the copy may have been removed by an earlier one's update, so it is looked
        // up in the live list before it is touched.
        if (std::find(mTopSprites.begin(), mTopSprites.end(), sprite) != mTopSprites.end()) sprite->Update(elapsed);
    }
}

// Returns the smallest wait among the top sprites: answers of 5 and 3 give 3. A running drag or
// waiting input gives 0, meaning work is due now, and with no top sprites the result stays
// kNoWork.
uint32_t SpriteManager::FramesUntilChange() {
    if (mDragSprite || (mInputManager && !mInputManager->GetMessages().empty())) return 0;
    uint32_t frames = ITask::kNoWork;
    for (SceneSprite* sprite : mTopSprites) {
        frames = std::min(frames, sprite->FramesUntilChange());
        if (frames == 0) break;
    }
    return frames;
}

void SpriteManager::Dispatch(const win::MSG& message) {
    if (message.message >= win::WM_MOUSEMOVE && message.message <= kLastMouseMessage) {
        HandleMouseMessage(message);
    } else if (message.message >= win::WM_KEYDOWN && message.message <= kLastKeyMessage) {
        // keyboard input is read from the input manager's state
    } else if (message.message == win::WM_MOUSELEAVE) {
        OnMouseLeave();
    } else if (message.message == win::WM_MOUSEHOVER) {
        OnMouseHover(message.hwnd);
    } else {
        TV_LOG_ERROR("unexpected message " << TV_NV(message.message));
    }
}

void SpriteManager::Render(uint32_t, uint32_t) { Render(); }

void SpriteManager::Render() {
    TV_PROFILE_NAMED("tavlin::SpriteManager::Render");
    const std::list<SceneSprite*> tops = mTopSprites;
    // A hidden scene is drawn by its owner alone, as it is updated (a movie being exported, say).
    for (SceneSprite* sprite : tops) {
        if (!sprite->mHidden) sprite->Render();
    }
}

void SpriteManager::TrackMouse(win::HWND window, uint32_t flags) {
    win::TRACKMOUSEEVENT track{flags, window, win::HOVER_DEFAULT};
    win::TrackMouseEvent(&track);
}

void SpriteManager::EraseTop(Sprite* sprite) {
    // Compares addresses only and does not look into the sprite. A sprite that is not in the list
    // is ignored.
    mTopSprites.remove_if([sprite](SceneSprite* top) { return static_cast<Sprite*>(top) == sprite; });
}

SceneSprite* SpriteManager::FindByWindow(win::HWND window) const {
    auto found = std::find_if(mTopSprites.begin(), mTopSprites.end(),
                              [&](SceneSprite* sprite) { return sprite->GetHwnd() == window; });
    return found == mTopSprites.end() ? nullptr : *found;
}

void SpriteManager::HandleMouseMessage(const win::MSG& message) {
    // Leave tracking ends once the leave message is delivered, so OnMouseLeave clears the flag and
    // the next mouse message asks for it again.
    if (!mTracking) {
        TrackMouse(message.hwnd, win::TME_LEAVE);
        mTracking = true;
        TrackMouse(message.hwnd, win::TME_HOVER);
    }
    // During a drag the captured messages carry the dragged scene's window, so the scene under the
    // cursor is found by position instead.
    SceneSprite* target = mDragSprite ? HitTest(message.pt.x, message.pt.y) : FindByWindow(message.hwnd);
    Sprite* notified = target;
    const float x = static_cast<float>(message.pt.x);
    const float y = static_cast<float>(message.pt.y);
    int32_t code = SpriteEvent::None;
    switch (message.message) {
    case win::WM_MOUSEMOVE:
        if (mDragSprite) {
            CenterOnCursor(message.pt.x, message.pt.y, mDragSprite);
        } else if (Sprite* pressed = mLeftPressed ? mLeftPressed : mRightPressed) {
            // Keeps the grabbed point under the cursor. A scene at x 100 pressed at 130 has offset
            // -30, so moving to 150 puts it at 120.
            if (auto* scene = dynamic_cast<SceneSprite*>(pressed)) scene->SetPosition(mDragOffsetX + x, mDragOffsetY + y);
        }
        code = SpriteEvent::MouseMove;
        // Entering another scene first sends MouseLeave to the old one, and the event becomes
        // MouseEnter instead of MouseMove. OnMouseLeave also forgets the pressed buttons, which
        // ends a move by dragging.
        if (target != mHover) {
            OnMouseLeave();
            mHover = target;
            code = SpriteEvent::MouseEnter;
        }
        break;
    case win::WM_LBUTTONDOWN:
    case win::WM_RBUTTONDOWN: {
        const bool left = message.message == win::WM_LBUTTONDOWN;
        (left ? mLeftPressed : mRightPressed) = target;
        SetDragOffset(x, y, target);
        // Capture keeps the messages coming when the cursor leaves the window with the button
        // down.
        if (target) SetCapture(message.hwnd);
        code = left ? SpriteEvent::LeftBtnDown : SpriteEvent::RightBtnDown;
        break;
    }
    case win::WM_LBUTTONUP:
    case win::WM_RBUTTONUP: {
        const bool left = message.message == win::WM_LBUTTONUP;
        Sprite*& pressed = left ? mLeftPressed : mRightPressed;
        // The release goes to the scene that took the press, not to the one now under the cursor.
        // If the press was forgotten in between, no sprite is told, but the manager's listeners
        // still are, with null.
        notified = pressed;
        pressed = nullptr;
        mDragOffsetX = mDragOffsetY = 0;
        // A drag set by SetDragSprite holds the capture beyond a button release.
        if (!mDragSprite) ReleaseCapture();
        code = left ? SpriteEvent::LeftBtnUp : SpriteEvent::RightBtnUp;
        break;
    }
    case win::WM_LBUTTONDBLCLK:
    case win::WM_RBUTTONDBLCLK: {
        const bool left = message.message == win::WM_LBUTTONDBLCLK;
        (left ? mLeftPressed : mRightPressed) = target;
        SetDragOffset(x, y, target);
        code = left ? SpriteEvent::LeftBtnDblClk : SpriteEvent::RightBtnDblClk;
        break;
    }
    default:
        break;
    }
    if (notified && code != SpriteEvent::None) notified->NotifyListener(code, nullptr);
    // The dragged scene hears the event as well as the scene under it; the comparison keeps it
    // from being told twice.
    if (mDragSprite && mDragSprite != notified && code != SpriteEvent::None) mDragSprite->NotifyListener(code, nullptr);
    const std::vector<ISpriteManagerListener*> listeners = mListeners;
    // Listeners are called even for messages that map to no event, with the code None.
    for (ISpriteManagerListener* listener : listeners) listener->OnSpriteEvent(notified, code);
}

// Returns the first match in list order. The dragged scene sits under the cursor and would hide
// the others, so it is skipped. Right and bottom edges are outside: a scene at 100 with width 50
// covers 100 to 149.
SceneSprite* SpriteManager::HitTest(int32_t x, int32_t y) const {
    for (SceneSprite* sprite : mTopSprites) {
        if (sprite == mDragSprite) continue;
        const auto left = static_cast<int32_t>(sprite->GetPositionX());
        const auto top = static_cast<int32_t>(sprite->GetPositionY());
        const win::SIZE size = sprite->GetRenderSize();
        if (left <= x && x < left + size.cx && top <= y && y < top + size.cy) return sprite;
    }
    return nullptr;
}

void SpriteManager::CenterOnCursor(int32_t x, int32_t y, SceneSprite* sprite) {
    const win::SIZE size = sprite->GetRenderSize();
    const auto width = static_cast<uint32_t>(size.cx);
    const auto height = static_cast<uint32_t>(size.cy);
    // The half size is a whole number: width 101 and cursor x 200 give 200 - 50 = 150.
    sprite->SetPosition(static_cast<float>(x - static_cast<int32_t>(width / 2)),
                        static_cast<float>(y - static_cast<int32_t>(height / 2)));
}

// Starts a drag, or ends it when given null. SetTopMost is called on a scene being replaced and,
// once mDragSprite is updated, on the new one.
void SpriteManager::SetDragSprite(SceneSprite* sprite) {
    if (mDragSprite && mDragSprite != sprite) mDragSprite->SetTopMost();
    mDragSprite = sprite;
    if (!sprite) {
        ReleaseCapture();
        return;
    }
    win::POINT cursor{};
    win::GetCursorPos(&cursor);
    CenterOnCursor(cursor.x, cursor.y, sprite);
    sprite->SetTopMost();
    SetCapture(sprite->GetHwnd());
}

void SpriteManager::SetDragOffset(float x, float y, SceneSprite* sprite) {
    // The offset is scene position minus cursor, to be added back on each move. Without a scene it
    // is zero.
    mDragOffsetX = sprite ? sprite->GetPositionX() - x : 0;
    mDragOffsetY = sprite ? sprite->GetPositionY() - y : 0;
}

void SpriteManager::OnMouseLeave() {
    if (mHover) {
        Sprite* left = mHover;
        // Cleared before the call, so the manager no longer points at the sprite if a listener
        // deletes it or raises further mouse events.
        mHover = nullptr;
        left->NotifyListener(SpriteEvent::MouseLeave, nullptr);
    }
    mLeftPressed = nullptr;
    mRightPressed = nullptr;
    mTracking = false;
}

void SpriteManager::OnMouseHover(win::HWND window) {
    auto* hover = dynamic_cast<SceneSprite*>(mHover);
    // Hover is reported only for the scene that still has the mouse, and not while the left button
    // is held.
    if (!hover || hover->GetHwnd() != window || mLeftPressed) return;
    hover->NotifyListener(SpriteEvent::MouseHover, nullptr);
    // A hover request is used up by its message, so it is made again for the next one.
    TrackMouse(window, win::TME_HOVER);
}

void SpriteManager::SetCapture(win::HWND window) {
    // One capture at a time: a second request is logged and the first window keeps the mouse until
    // ReleaseCapture.
    if (mCaptured) {
        TV_LOG_ERROR("has been captured before");
        return;
    }
    win::SetCapture(window);
    mCaptured = true;
    TV_LOG_NOTICE("captured done " << TV_NV(static_cast<void*>(window)) << " "
                                   << FormatNameValue("::GetCapture()", static_cast<void*>(win::GetCapture())) << " ");
}

void SpriteManager::ReleaseCapture() {
    if (!mCaptured) return;
    win::ReleaseCapture();
    mCaptured = false;
    TV_LOG_NOTICE("done");
}

void SpriteManager::AttachListener(ISpriteManagerListener* listener) {
    TV_LOG_FUNC();
    if (std::find(mListeners.begin(), mListeners.end(), listener) == mListeners.end()) mListeners.push_back(listener);
}

void SpriteManager::DetachListener(ISpriteManagerListener* listener) {
    TV_LOG_FUNC();
    std::erase(mListeners, listener);
}

bool SpriteManager::AddChildSprite(Sprite* parent, Sprite* child) {
    if (!child) {
        TV_LOG_ERROR(" fail pointer");
        return false;
    }
    // The child is first taken from where it is, so attaching it again moves it to the end of the
    // list instead of entering it twice.
    if (Sprite* old = child->GetParent()) {
        old->RemoveChild(child);
    } else {
        EraseTop(child);
    }
    if (parent) {
        parent->AddChild(child);
        return true;
    }
    // The top level takes only scenes. Another kind of sprite without a parent is logged and not
    // added, yet the result is still true.
    if (auto* scene = dynamic_cast<SceneSprite*>(child)) {
        mTopSprites.push_back(scene);
    } else {
        TV_LOG_ERROR("dont add except sceneSprite in ");
    }
    return true;
}

void SpriteManager::RemoveChildSprite(Sprite* parent, Sprite* child) {
    if (parent) {
        parent->RemoveChild(child);
        return;
    }
    EraseTop(child);
    // The mouse and drag pointers hold top-level scenes, so only a removal at this level has to
    // clear them.
    ForgetSprite(child);
}

void SpriteManager::ForgetSprite(Sprite* sprite) {
    if (mDragSprite == sprite) mDragSprite = nullptr;
    // One sprite may be hovered and pressed at once, so each pointer is checked.
    for (Sprite** held : {&mHover, &mLeftPressed, &mRightPressed}) {
        if (*held == sprite) *held = nullptr;
    }
}

RenderWrapper* SpriteManager::GetSpriteRenderWrapper(Sprite* sprite) {
    // The wrapper belongs to the scene at the root, so any sprite below it finds the same one. A
    // null sprite, or a root that is no scene, gives null.
    auto* scene = sprite ? dynamic_cast<SceneSprite*>(sprite->GetRoot()) : nullptr;
    if (!scene) {
        TV_LOG_ERROR("sceneSprite is null ");
        return nullptr;
    }
    return scene->GetRenderWrapper();
}

RenderWrapper* FindRenderWrapper(Sprite* sprite) {
    SpriteManager* manager = Helper::GetSpriteManager();
    RenderWrapper* wrapper = manager ? manager->GetSpriteRenderWrapper(sprite) : nullptr;
    if (!wrapper) TV_LOG_ERROR("renderWrapper is null ");
    return wrapper;
}

void SpriteManager::DeleteAllSprites() {
    // The list is emptied and the held pointers cleared before the first delete, so a destructor
    // that calls back into the manager finds no sprite that is going away.
    const std::list<SceneSprite*> tops = std::move(mTopSprites);
    mTopSprites.clear();
    mHover = mLeftPressed = mRightPressed = nullptr;
    mDragSprite = nullptr;
    for (SceneSprite* sprite : tops) delete sprite;
}

}  // namespace tavlin
