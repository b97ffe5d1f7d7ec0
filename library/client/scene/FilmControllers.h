#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "library/client/scene/FilmClip.h"
#include "library/common/Task.h"

namespace tavlin {

// Owns the clips of one film of a desktop figure, orders their loads, starts and ends, and
// announces the film on channel 2 (queued): 187 started, 188 ended, each with the request id and
// the user id. A film that has not started 5,000 ms after Load is stopped, so that it always ends.
class FilmController : public FilmClipMediator, public ITask {
public:
    static constexpr uint32_t kLoadTimeout = 5000;

    explicit FilmController(int32_t userId) : mUserId(userId) {}
    ~FilmController() override;

    // Keeps the request id and loads the film.
    void Start(int32_t requestId);
    virtual void Stop() = 0;
    virtual void Update(uint32_t elapsed) = 0;
    virtual void Load() = 0;
    int32_t Execute(int32_t id, uint32_t time, uint32_t frames, int32_t userParam) override;

    int32_t GetUserId() const { return mUserId; }
    int32_t GetRequestId() const { return mRequestId; }

protected:
    void SendFilmEvent(int32_t code);
    // The film is playing: the load timeout is off.
    void MarkStarted();

    int32_t mUserId;
    int32_t mRequestId = 0;

private:
    int32_t mLoadTimeoutTaskId = 0;
};

// An animation of the figure, queued behind the one playing, with an optional sound: each clip
// starts as soon as it has loaded, the film ends with the animation.
class IdleAnimFilmController : public FilmController {
public:
    using FilmController::FilmController;

    void AddClip(std::unique_ptr<FilmClip> clip) { mClips.push_back(std::move(clip)); }
    void Load() override;
    void Stop() override;
    void Update(uint32_t elapsed) override;
    void OnClipLoaded(FilmClip* clip) override;
    void OnClipStarted(FilmClip* clip) override;
    void OnClipEnd(FilmClip* clip) override;

private:
    std::vector<std::unique_ptr<FilmClip>> mClips;
    bool mFilmEnded = false;  // 188 is sent once
};

// An interactive prop: its animation (replacing the figure's), picture effects and sound load one
// after the other, then start together; when the prop animation ends the endless final animation
// follows; everything stops 5,000 ms after the start.
class InterpropFilmController : public FilmController {
public:
    static constexpr uint32_t kPlayTimeout = 5000;

    using FilmController::FilmController;
    ~InterpropFilmController() override;

    // The next clip id (ids start at 1).
    int32_t NextClipId() { return ++mClipCounter; }
    virtual void AddClip(std::unique_ptr<FilmClip> clip) { mClips.push_back(std::move(clip)); }
    void SetMainClipId(int32_t id) { mMainClipId = id; }
    // The final clip (played endlessly by its wrapper) and the id of the clip inside it.
    void SetFinalClip(std::unique_ptr<FilmClip> clip, int32_t innerId);

    void Load() override;
    void Stop() override;
    void Update(uint32_t elapsed) override;
    void OnClipLoaded(FilmClip* clip) override;
    void OnClipStarted(FilmClip*) override {}
    void OnClipEnd(FilmClip* clip) override;
    int32_t Execute(int32_t id, uint32_t time, uint32_t frames, int32_t userParam) override;

    bool IsStopped() const { return mStopped; }
    FilmClip* GetFinalClip() const { return mFinalClip.get(); }

private:
    // Loads the next clip of the chain, or starts the film after the last.
    void LoadNext();

    std::vector<std::unique_ptr<FilmClip>> mClips;
    std::unique_ptr<FilmClip> mFinalClip;
    int32_t mTimeoutTaskId = 0;
    int32_t mFinalTaskId = 0;
    int32_t mClipCounter = 0;
    int32_t mMainClipId = 0;
    int32_t mFinalClipId = 0;
    size_t mLoadIndex = 0;
    bool mStopped = false;
};

}  // namespace tavlin
