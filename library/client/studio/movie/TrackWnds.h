#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "library/client/studio/movie/DragManager.h"
#include "platform/gdi/Bitmap.h"
#include "platform/ui/Wnd.h"

namespace tavlin {

class TrackPanel;

// The invisible child of a sound row that covers the span of its sound on the timeline: the drag
// handle of the row, and the holder of the row's waveform columns (column i is the value at pixel
// i from its left edge). It paints nothing; the row draws the columns at its place.
class TrackWnd : public DragManager {
public:
    // The most columns a track holds: the widest window.
    static constexpr int32_t kMaxColumns = 32767;

    TrackWnd();
    std::string_view GetRuntimeClassName() const override { return "TrackWnd"; }

    bool Create(const win::RECT& rect, ui::Wnd* parent);
    // Grows the columns to `end` entries when shorter (new ones 0), then copies values[0 .. end −
    // first − 1] into columns first .. end − 1; nothing when end <= first. End is at most kMaxColumns.
    void SetSoundData(const std::vector<int32_t>& values, int32_t first, int32_t end);
    // At most kMaxColumns of them.
    void SetColumns(const std::vector<int32_t>& values);
    void ClearColumns() { mColumns.clear(); }
    const std::vector<int32_t>& GetColumns() const { return mColumns; }

protected:
    void OnPaint() override;
    bool OnEraseBkgnd(win::WPARAM) override { return true; }

private:
    std::vector<int32_t> mColumns;
};

// The timeline's animation row: a filled strip with one line where each animation ends and a
// closing line at the right edge; nothing at all while it has no marks.
class AnimationTrackWnd : public ui::Wnd {
public:
    static constexpr int32_t kFillColorSkinId = 60;
    static constexpr int32_t kMarkColorSkinId = 61;

    std::string_view GetRuntimeClassName() const override { return "AnimationTrackWnd"; }
    bool Create(const win::RECT& rect, ui::Wnd* parent);
    void SetMarks(const std::vector<int32_t>& marks);
    void ClearMarks();
    const std::vector<int32_t>& GetMarks() const { return mMarks; }

protected:
    void OnPaint() override;
    bool OnEraseBkgnd(win::WPARAM) override { return true; }

private:
    void RedrawNow();

    std::vector<int32_t> mMarks;
    uint32_t mFillColor = 0;
    uint32_t mMarkColor = 0;
};

// The playhead: a thin picture over the rows, moved along the timeline by pixel.
class ProgressBar : public ui::Wnd {
public:
    std::string_view GetRuntimeClassName() const override { return "ProgressBar"; }
    bool Create(const win::RECT& rect, ui::Wnd* parent);
    // Clamped to 0 .. TRACK_WIDTH − 5, placed at x origin + pixel.
    void SetPos(int32_t pixel);
    int32_t GetOrigin() const { return mOrigin; }
    int32_t GetX() const { return mX; }

protected:
    void OnPaint() override;
    bool OnEraseBkgnd(win::WPARAM) override { return true; }

private:
    int32_t mOrigin = 0;
    int32_t mX = 0;
    int32_t mY = 0;
    gdi::BitmapPtr mPicture;
};

// A sound row of the timeline (voice or music): its background and the waveform of its track
// window's columns. It listens to the track window's drags and moves the music along the timeline
// (no bound), telling the panel where the track ends up.
class SoundTrackWnd : public ui::Wnd, public DragListener {
public:
    explicit SoundTrackWnd(TrackPanel* panel) : mPanel(panel) {}
    ~SoundTrackWnd() override;
    std::string_view GetRuntimeClassName() const override { return "SoundTrackWnd"; }

    bool Create(const win::RECT& rect, TrackPanel* panel, int32_t backgroundSkinId, int32_t colorSkinId);
    void MoveTrack(int32_t x, int32_t width);
    void DisableDrag();
    void UpdateTrackData(const std::vector<int32_t>& values, int32_t first, int32_t end);
    void SetTrackData(const std::vector<int32_t>& values);
    void ClearTrack();

    void DragBegin(win::POINT) override {}
    void DragEnd(win::POINT point) override;
    void DragMove(int32_t dx, int32_t dy) override;

    TrackWnd* GetTrackWnd() const { return mTrackWnd.get(); }
    int32_t GetOffset() const { return mOffset; }
    // The track window's left edge in the row's client coordinates.
    int32_t TrackLeft() const;

protected:
    bool OnEraseBkgnd(win::WPARAM dc) override;
    void OnPaint() override;
    void OnDestroy() override;

private:
    void RedrawNow(const win::RECT* rect = nullptr);

    TrackPanel* mPanel;
    std::unique_ptr<TrackWnd> mTrackWnd;
    int32_t mBackground = 0;
    uint32_t mWaveColor = 0;
    int32_t mOffset = 0;
};

}  // namespace tavlin
