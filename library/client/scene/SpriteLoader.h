#pragma once

#include <cstdint>
#include <functional>

#include "library/common/IEventHandler.h"
#include "library/common/SeqIdCounter.h"

namespace tavlin {

// Turns the scene logic's answers (39 loaded, 40 failed) to this object's pending request ids into
// calls of OnLoaded or OnLoadFailed.
class SpriteLoader : public IEventHandler, public SeqIdCounter {
public:
    SpriteLoader();
    ~SpriteLoader() override;
    void Handle(Event* event) override;
    virtual void OnLoaded() {}
    virtual void OnLoadFailed() {}
};

// Waits for the answer to one request, calls the matching callback and deletes itself on the next
// frame. Made with new; it owns itself from then on.
class SpriteLoad : public IEventHandler {
public:
    SpriteLoad(int32_t seqId, std::function<void()> loaded, std::function<void()> failed);
    ~SpriteLoad() override;
    void Handle(Event* event) override;

private:
    std::function<void()> mLoaded;
    std::function<void()> mFailed;
    int32_t mSeqId;
    bool mAnswered = false;
};

}  // namespace tavlin
