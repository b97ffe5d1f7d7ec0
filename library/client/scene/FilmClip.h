#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "library/common/Task.h"

namespace tavlin {

class FilmClip;
class FModSoundWidget;

// Told when a clip has loaded, started and ended; the film controllers.
class FilmClipMediator {
public:
    virtual ~FilmClipMediator() = default;
    virtual void OnClipLoaded(FilmClip* clip) = 0;
    virtual void OnClipStarted(FilmClip* clip) = 0;
    virtual void OnClipEnd(FilmClip* clip) = 0;
};

// One ingredient of a film: loads what it needs (often on a later tick), starts, is updated and
// ends, telling its mediator of each moment. Owned by its controller. Main thread only.
class FilmClip {
public:
    FilmClip(int32_t id, FilmClipMediator* mediator) : mId(id), mMediator(mediator) {}
    FilmClip(const FilmClip&) = delete;
    FilmClip& operator=(const FilmClip&) = delete;
    virtual ~FilmClip() = default;

    // Loading twice or starting before the load only writes a level-4 line.
    void Load();
    // An ended clip reports its end again at once; otherwise Reset, then DoStart.
    void Start();
    void Update(uint32_t elapsed);
    void Stop();

    virtual void Reset() { mEnded = false; }
    virtual bool IsEnd() const = 0;

    int32_t GetId() const { return mId; }
    bool IsLoaded() const { return mLoaded; }

protected:
    virtual void DoLoad() = 0;
    virtual void DoStart() = 0;
    virtual void DoStop() = 0;
    virtual void DoUpdate(uint32_t elapsed) = 0;
    virtual void OnUpdated() {}
    virtual void OnLoaded();
    virtual void NotifyStarted();
    virtual void OnEnd();

    int32_t mId;
    FilmClipMediator* mMediator;
    bool mLoaded = false;
    bool mLoading = false;
    bool mEnded = false;
};

// A sound item: loaded paused, played from the item's "OffsetTime" once, ended only by Stop. A
// missing item, or a sound path that is not a relative resource name, reports the clip's end at
// once; the clip then still loads and starts, without sound.
class SoundClip : public FilmClip {
public:
    SoundClip(int32_t id, FilmClipMediator* mediator, int32_t soundItem);
    ~SoundClip() override;

    bool IsEnd() const override { return mEnded; }
    bool HasSound() const { return mSoundWidget != nullptr; }

protected:
    void DoLoad() override;
    void DoStart() override;
    void DoStop() override;
    void DoUpdate(uint32_t) override {}

private:
    // "res/sound/" and the item's resource name, or the name alone for part value -1 (under the
    // program folder); empty, with the end reported, without a usable name.
    std::string GetSoundPath();
    void ReleaseSound();

    int32_t mSoundItem;
    FModSoundWidget* mSoundWidget = nullptr;  // one reference held
};

// Plays its clip again each time it ends, count times (0: until stopped), updating it every frame.
class RepeatedFilmClip : public FilmClip, public ITask {
public:
    RepeatedFilmClip(int32_t id, FilmClipMediator* mediator, std::unique_ptr<FilmClip> clip, int32_t repeatCount);
    ~RepeatedFilmClip() override;

    void Reset() override;
    bool IsEnd() const override { return mRepeatCount != 0 && mPlayedCount >= mRepeatCount; }
    int32_t Execute(int32_t id, uint32_t time, uint32_t frames, int32_t userParam) override;

    FilmClip* GetClip() const { return mClip.get(); }
    int32_t GetPlayedCount() const { return mPlayedCount; }

protected:
    void DoLoad() override;
    void DoStart() override;
    void DoStop() override;
    void DoUpdate(uint32_t elapsed) override;

private:
    std::unique_ptr<FilmClip> mClip;
    int32_t mRepeatCount;
    int32_t mPlayedCount = 0;
    int32_t mTaskId = 0;
};

}  // namespace tavlin
