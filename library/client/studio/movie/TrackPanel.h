#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "library/client/studio/movie/TrackWnds.h"
#include "library/common/IEventHandler.h"
#include "platform/ui/Controls.h"

namespace tavlin {

// The movie editor's timeline: the animation row (a mark where each queued animation ends), the
// voice row and the music row (waveforms; the music can be dragged along the timeline), each with
// an "mm:ss" length label and a clear button, and the playhead over them. All rows share one scale
// of milliseconds per pixel: the animation queue fills the row width, or the music while there are
// no animations. Fed by logic events of the movie controller and the sound channels; answers with
// the clear requests and the new music offset. Registered on the logic channel from construction
// to destruction. Main thread only.
class TrackPanel : public ui::Wnd, public IEventHandler {
public:
    static constexpr win::UINT kAnimationClearId = 4096;
    static constexpr win::UINT kVoiceClearId = 4097;
    static constexpr win::UINT kMusicClearId = 4098;
    static constexpr int32_t kBackgroundSkinId = 28;
    static constexpr int32_t kLabelSkinId = 29;
    static constexpr int32_t kVoiceRowSkinId = 50;
    static constexpr int32_t kMusicRowSkinId = 51;
    static constexpr int32_t kAnimationClearSkinId = 57;
    static constexpr int32_t kMusicClearSkinId = 58;
    static constexpr int32_t kVoiceClearSkinId = 59;
    static constexpr int32_t kVoiceWaveSkinId = 62;
    static constexpr int32_t kMusicWaveSkinId = 63;
    static constexpr int32_t kRowLeft = 56;

    TrackPanel();
    ~TrackPanel() override;
    std::string_view GetRuntimeClassName() const override { return "TrackPanel"; }

    bool Create(const win::RECT& rect, ui::Wnd* parent);
    void Handle(Event* event) override;
    // The end of a drag of a sound row's track: its new left edge in the row.
    void OnSoundTrackMoved(int32_t x, SoundTrackWnd* row);
    void RedrawUnderPlayhead();

    // "mm:ss", at least two digits each.
    static std::string FormatTime(int32_t milliseconds);
    // A preview byte's waveform value: 0 .. TRACK_HEIGHT − 1, silence in the middle.
    static int32_t ColumnValue(uint8_t previewByte);

    AnimationTrackWnd* GetAnimationRow() const { return mAnimationRow.get(); }
    SoundTrackWnd* GetVoiceRow() const { return mVoiceRow.get(); }
    SoundTrackWnd* GetMusicRow() const { return mMusicRow.get(); }
    ProgressBar* GetPlayhead() const { return mPlayhead.get(); }
    const ui::Static& GetAnimationLabel() const { return mAnimationLabel; }
    const ui::Static& GetVoiceLabel() const { return mVoiceLabel; }
    const ui::Static& GetMusicLabel() const { return mMusicLabel; }
    const ui::Button& GetAnimationClear() const { return mAnimationClear; }
    const ui::Button& GetVoiceClear() const { return mVoiceClear; }
    const ui::Button& GetMusicClear() const { return mMusicClear; }
    float GetScale() const { return mScale; }

protected:
    bool OnEraseBkgnd(win::WPARAM dc) override;
    void OnPaint() override;
    void OnDestroy() override;
    bool OnCommand(win::WPARAM wParam, win::LPARAM lParam) override;

private:
    void OnAnimationTrack(Event* event);
    void OnMusicTrack(Event* event);
    void OnRecordTrackData(Event* event);
    void OnProgress(Event* event, bool playing);
    void PlaceTrack(SoundTrackWnd& row, int32_t offset, int32_t length);
    // The columns of the preview bytes from `from` to `to` ms, one per scale step.
    std::vector<int32_t> Columns(const std::vector<uint8_t>* bytes, float from, int32_t to, bool clampAtZero) const;
    void DisableClearButtons();
    void SetButtonsFromFlags();
    void RedrawPlayhead();
    void MakeRowControls(int32_t row, ui::Static& label, ui::Button& button, win::UINT buttonId);

    std::unique_ptr<AnimationTrackWnd> mAnimationRow;
    std::unique_ptr<SoundTrackWnd> mVoiceRow;
    std::unique_ptr<SoundTrackWnd> mMusicRow;
    std::unique_ptr<ProgressBar> mPlayhead;
    ui::Static mAnimationLabel, mVoiceLabel, mMusicLabel;
    ui::Button mAnimationClear, mVoiceClear, mMusicClear;
    float mScale = 0.0f;
    int32_t mAnimationTime = 0;
    int32_t mVoiceTime = 0;
    bool mHasAnimation = false;
    bool mHasVoice = false;
    bool mHasMusic = false;
    int32_t mBackground = 0;
};

}  // namespace tavlin
