/*
 * Matches the scene logic's answers to the requests that wait for them. Both classes register for
 * Logic events when constructed and unregister when destroyed, and both filter events through
 * AnswerId. SpriteLoader stays registered and serves many request ids, while SpriteLoad serves one
 * and then disposes of itself.
 */
#include "library/client/scene/SpriteLoader.h"

#include "library/common/ClientOptions.h"
#include "library/common/EventDispatcher.h"
#include "library/common/EventType.h"
#include "library/common/Helper.h"
#include "library/common/LEC.h"
#include "library/common/Logger.h"
#include "library/common/NextFrameDelete.h"

namespace tavlin {

namespace {

void RegisterForLogic(IEventHandler* handler) {
    if (EventDispatcher* dispatcher = Helper::GetEventDispatcher()) dispatcher->Register(EventType::Logic, handler);
}

void UnregisterAll(IEventHandler* handler) {
    if (EventDispatcher* dispatcher = Helper::GetEventDispatcher()) dispatcher->UnregisterAll(handler);
}

// The request id of an answer; null for another event (and logged when an answer carries none).
const int32_t* AnswerId(Event* event) {
    if (event->GetType() != EventType::Logic) return nullptr;
    if (event->GetCode() != LEC::SpriteLoaded && event->GetCode() != LEC::SceneLoadFailed) return nullptr;
    const int32_t* id = event->GetUserData().Get<int32_t>();
    if (!id) TV_LOG_ERROR("seqId is null ");
    return id;
}

}  // namespace

SpriteLoader::SpriteLoader() { RegisterForLogic(this); }

SpriteLoader::~SpriteLoader() { UnregisterAll(this); }

void SpriteLoader::Handle(Event* event) {
    const int32_t* id = AnswerId(event);
    // CheckSeqId decides whether the answer belongs to this object; answers to other loaders'
    // requests end here.
    if (!id || !CheckSeqId(*id)) return;
    if (event->GetCode() == LEC::SpriteLoaded) {
        OnLoaded();
    } else {
        OnLoadFailed();
    }
}

SpriteLoad::SpriteLoad(int32_t seqId, std::function<void()> loaded, std::function<void()> failed)
    : mLoaded(std::move(loaded)), mFailed(std::move(failed)), mSeqId(seqId) {
    RegisterForLogic(this);
}

SpriteLoad::~SpriteLoad() { UnregisterAll(this); }

void SpriteLoad::Handle(Event* event) {
    if (mAnswered) return;
    const int32_t* id = AnswerId(event);
    if (!id || *id != mSeqId || *id == gClientConst.INVALID_SEQ_ID) return;
    // Set before the callback runs, so an event raised from inside it cannot answer the request
    // twice.
    mAnswered = true;
    UnregisterAll(this);
    const std::function<void()>& callback = event->GetCode() == LEC::SpriteLoaded ? mLoaded : mFailed;
    if (callback) callback();
    // Deletion waits because this method, and the callback stored in the object, are still in use
    // by the current call.
    DeleteOnNextFrame(this);
}

}  // namespace tavlin
