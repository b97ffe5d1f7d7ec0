#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "library/client/scene/SceneLogic.h"
#include "library/common/Task.h"
#include "platform/win/Types.h"

namespace figureshot {

// Runs in the client's tick: builds the scene through the scene logic, dresses the figure in an outfit,
// plays an animation and takes a shot at each of the times into it (counted once the background stands
// too); one row of shots per outfit and animation, the whole sheet written as one picture, then the
// client stops (with --show the first plays on).
class ShotTask : public tavlin::ITask {
public:
    struct Options {
        std::string itemsIni;   // the sample item list
        std::string outPath;    // where the picture goes
        std::vector<int> outfits{1};                  // "outfitN" sections of the item list
        std::vector<std::string> animations{"wave"};
        std::vector<uint32_t> times{500};             // ms into the animation, in order
        bool show = false;      // a window target instead of a bitmap
        bool desktop = false;   // a desktop figure (layered target and its viewer); the screen is written
        uint32_t frameMs = 33;  // one tick
    };
    explicit ShotTask(Options options) : mOptions(std::move(options)) {}

    int32_t Execute(int32_t id, uint32_t time, uint32_t frames, int32_t userParam) override;
    // 0 when the picture was written (or the window shown), else a message was printed.
    int Result() const { return mResult; }

private:
    void Build();
    void Play();
    void Finish(int result, const std::string& message);
    void Shoot();
    bool WritePicture();
    int Outfit() const { return mOptions.outfits[mRow / mOptions.animations.size()]; }
    const std::string& Animation() const { return mOptions.animations[mRow % mOptions.animations.size()]; }
    size_t Rows() const { return mOptions.outfits.size() * mOptions.animations.size(); }

    Options mOptions;
    tavlin::SceneLogic mLogic;
    enum class Step { Start, Loading, Playing, Done } mStep = Step::Start;
    std::chrono::steady_clock::time_point mStarted = std::chrono::steady_clock::now();  // of the row's loading
    bool mBackgroundReady = false;  // the picture is taken on the whole scene
    uint32_t mPlayedMs = 0;       // animation time so far
    bool mDrawnPlaying = false;   // a frame was drawn since the animation started
    size_t mRow = 0;              // outfit and animation being shot
    size_t mShot = 0;             // the next time of the row
    std::vector<uint32_t> mSheet; // every shot so far
    int mResult = 1;
    win::HWND mWindow = nullptr;  // with --show
};

}  // namespace figureshot
