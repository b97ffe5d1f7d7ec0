/*
 * Feeds a timeline panel with track records through logic events and checks the marks, sound
 * columns, labels, playhead and clear buttons that result. The scale, in milliseconds per pixel,
 * links them: animations set it to their length divided by the row's 630 pixels, music sets it
 * only when there are no animations, and voice needs one to be there already. The fixture's
 * helpers build records that live only while Send runs, so the panel has to copy what it keeps. In
 * the other direction, clicks and drags come back as user-interface events, and the music offsets
 * among them are noted in offsets.
 */
#include "library/client/studio/movie/TrackPanel.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "library/client/export/MovieControlInfo.h"
#include "library/common/LEC.h"
#include "library/common/LayoutKeys.h"
#include "library/common/TrackUiData.h"
#include "library/common/UEC.h"
#include "tests/library/client/studio/movie/MovieTestSupport.h"

namespace tavlin {
namespace {

// The timeline at (100, 100) on the screen: the rows start at panel x 56 (screen 156); the voice
// row at panel y 21, the music row at y 40. The default layout: 630 pixels wide, 16 high.
class TrackPanelTest : public test::MovieFixture {
protected:
    void SetUp() override {
        MovieFixture::SetUp();
        mOnEvent = [this](Event* event) {
            if (event->GetType() == EventType::UserInterface && event->GetCode() == UEC::SetMusicOffset) {
                // The event carries a pointer to the offset. A payload without one is noted as -1,
                // which shows up in the comparison instead of crashing the test.
                const int32_t* const* offset = event->GetUserData().Get<int32_t*>();
                offsets.push_back(offset && *offset ? **offset : -1);
            }
        };
        mPanel = std::make_unique<TrackPanel>();
        ASSERT_TRUE(mPanel->Create({0, 0, 761, 60}, &mHost));
        test::PumpMessages();
    }
    void TearDown() override {
        mPanel.reset();
        MovieFixture::TearDown();
    }
    // The values are the lengths of the single animations in milliseconds, and the total is passed
    // separately; an empty list with 0 clears the row.
    void Animations(std::vector<int> values, int32_t total) {
        TrackUiData<int> track{&values, total, 0, 0, 0};
        Send(EventType::Logic, LEC::UpdateAnimationTrack, &track);
    }
    void Sound(int32_t code, std::vector<unsigned char> bytes, int32_t length, int32_t offset = 0, int32_t from = 0,
               int32_t to = -2) {
        // An end of -2 means the whole length, so Sound(code, bytes, 150) gives the range 0 to
        // 150. The record points at the by-value bytes, which are gone when this returns.
        TrackUiData<unsigned char> track{&bytes, length, from, to == -2 ? length : to, offset};
        Send(EventType::Logic, code, &track);
    }
    void Playing(int32_t time, PlayStatus::Enum status) {
        MovieControlInfo info;
        info.currTime = time;
        Send(EventType::Logic, LEC::Playing, &info, {}, status);
    }
    // Measured in the panel, where the rows begin at 56, so a playhead at row pixel 210 gives 266.
    int32_t PlayheadX() const { return PlaceOf(*mPanel->GetPlayhead()).left; }
    // Measured in the row, so a track that starts with the row has left 0.
    win::RECT TrackPlace(SoundTrackWnd* row) const { return PlaceOf(*row->GetTrackWnd()); }
    // The order is animation, voice, music, from the top row down.
    std::vector<bool> ClearButtons() const {
        return {win::IsWindowEnabled(mPanel->GetAnimationClear().GetSafeHwnd()),
                win::IsWindowEnabled(mPanel->GetVoiceClear().GetSafeHwnd()),
                win::IsWindowEnabled(mPanel->GetMusicClear().GetSafeHwnd())};
    }
    // Presses on the music track at a row x, starts a drag with one pixel and moves (dx, dy) more.
    void DragTrack(int32_t rowTop, int32_t x, int32_t dx, int32_t dy) {
        // Aims at the middle of a row 16 pixels high. The x counts from the row's left edge and
        // has to lie on the track for the press to reach it.
        const win::POINT at{100 + TrackPanel::kRowLeft + x, 100 + rowTop + 8};
        MoveTo(at);
        Button(win::MouseButton::Left, true);
        // The first pixel goes the same way as the drag but only starts it, so the track moves by
        // dx alone. For x 210 and dx -30 the pointer goes from 366 to 365 to 335.
        MoveTo({at.x + (dx < 0 ? -1 : 1), at.y});
        MoveTo({at.x + (dx < 0 ? -1 : 1) + dx, at.y + dy});
        Button(win::MouseButton::Left, false);
    }

    std::unique_ptr<TrackPanel> mPanel;
    std::vector<int32_t> offsets;
};

TEST_F(TrackPanelTest, AfterCreationEverythingIsEmptyAndTheButtonsDisabled) {
    EXPECT_EQ(mPanel->GetAnimationLabel().GetWindowText(), "00:00");
    EXPECT_EQ(mPanel->GetVoiceLabel().GetWindowText(), "00:00");
    EXPECT_EQ(mPanel->GetMusicLabel().GetWindowText(), "00:00");
    EXPECT_EQ(ClearButtons(), (std::vector<bool>{false, false, false}));
    // Zero means that no track has set a scale yet.
    EXPECT_EQ(mPanel->GetScale(), 0.0f);
    EXPECT_EQ(PlaceOf(*mPanel->GetPlayhead()), (win::RECT{56, 0, 58, 100}));
    EXPECT_TRUE(mPanel->GetPlayhead()->IsWindowVisible());
    EXPECT_EQ(PlaceOf(*mPanel->GetAnimationRow()), (win::RECT{56, 6, 686, 13}));
    EXPECT_EQ(PlaceOf(*mPanel->GetVoiceRow()), (win::RECT{56, 21, 686, 37}));
    EXPECT_EQ(PlaceOf(*mPanel->GetMusicRow()), (win::RECT{56, 40, 686, 56}));
    EXPECT_EQ(PlaceOf(mPanel->GetMusicClear()), (win::RECT{688, 40, 704, 56}));
    EXPECT_EQ(PlaceOf(mPanel->GetMusicLabel()), (win::RECT{715, 41, 754, 54}));  // inside the card's edge
}

TEST_F(TrackPanelTest, AnimationsEndInMarksOnTheRowsScaleWithAClosingLine) {
    Animations({1000, 1500, 500}, 3000);
    EXPECT_NEAR(mPanel->GetScale(), 4.7619f, 1e-4);
    // Each mark is the sum of the lengths so far divided by the scale 3000 / 630 = 4.7619: 1000
    // gives 210, 2500 gives 525 and 3000 gives 630.
    EXPECT_EQ(mPanel->GetAnimationRow()->GetMarks(), (std::vector<int32_t>{210, 525, 630}));
    EXPECT_EQ(mPanel->GetAnimationLabel().GetWindowText(), "00:03");
    EXPECT_EQ(ClearButtons(), (std::vector<bool>{true, false, false}));
    const win::HWND row = mPanel->GetAnimationRow()->GetSafeHwnd();
    // The fixture gives each skin id its own grey, so a pixel's colour tells which element painted
    // it.
    const uint32_t fill = SkinColor(AnimationTrackWnd::kFillColorSkinId);
    const uint32_t mark = SkinColor(AnimationTrackWnd::kMarkColorSkinId);
    struct Column {
        int32_t x;
        uint32_t colour;
    };
    // The last mark is at 630, one past the row's last pixel, so its line is drawn at 629. Pixel
    // 628 is still fill, which shows that the line is one pixel wide.
    for (const Column& c : {Column{5, fill}, Column{210, mark}, Column{211, fill}, Column{525, mark},
                            Column{628, fill}, Column{629, mark}}) {
        SCOPED_TRACE(c.x);
        EXPECT_EQ(PixelOf(row, c.x, 3), c.colour);
    }
    // No animations: the row is cleared, the playhead hidden, the scale kept.
    Animations({}, 0);
    EXPECT_TRUE(mPanel->GetAnimationRow()->GetMarks().empty());
    EXPECT_FALSE(mPanel->GetPlayhead()->IsWindowVisible());
    EXPECT_NEAR(mPanel->GetScale(), 4.7619f, 1e-4);
    EXPECT_EQ(ClearButtons(), (std::vector<bool>{false, false, false}));
}

TEST_F(TrackPanelTest, TheLabelsShowMinutesAndSeconds) {
    struct Case {
        int32_t ms;
        const char* text;
    };
    // Seconds are cut off, not rounded, so 59999 is still 00:59. There are no hours: 100 minutes
    // simply take a third digit.
    for (const Case& c : {Case{0, "00:00"}, Case{59999, "00:59"}, Case{60000, "01:00"}, Case{65000, "01:05"},
                          Case{6000000, "100:00"}}) {
        EXPECT_EQ(TrackPanel::FormatTime(c.ms), c.text) << c.ms;
    }
    Sound(LEC::UpdateMusicTrack, {0, 0}, 59999);
    EXPECT_EQ(mPanel->GetMusicLabel().GetWindowText(), "00:59");
}

TEST_F(TrackPanelTest, ThePlayheadIsClampedToTheRow) {
    Animations({3000}, 3000);
    ProgressBar* head = mPanel->GetPlayhead();
    struct Case {
        int32_t pixel;
        int32_t x;
    };
    // Positions are row pixels and 56 is added for the panel. They are held between 0 and 625, so
    // 700 ends at 681 just as 625 does.
    for (const Case& c : {Case{-3, 56}, Case{0, 56}, Case{300, 356}, Case{625, 681}, Case{700, 681}}) {
        head->SetPos(c.pixel);
        EXPECT_EQ(PlayheadX(), c.x) << c.pixel;
    }
}

TEST_F(TrackPanelTest, OnlyTheMoviesOwnPlayMovesThePlayheadAndStopsFollowTheFlags) {
    Animations({1000, 2000}, 3000);
    Playing(1000, PlayStatus::Preview);
    EXPECT_EQ(PlayheadX(), 56) << "a preview leaves the playhead";
    EXPECT_EQ(ClearButtons(), (std::vector<bool>{false, false, false})) << "but disables the buttons";
    Playing(1000, PlayStatus::Normal);
    EXPECT_EQ(PlayheadX(), 56 + 210);
    // After a forced stop the buttons wait for the ordinary end below, and only then does the one
    // with something to clear come back.
    Send(EventType::Logic, LEC::StopPlaying, 0, StopStatus::Forced, PlayStatus::Normal);
    EXPECT_EQ(ClearButtons(), (std::vector<bool>{false, false, false})) << "a forced stop keeps them disabled";
    Send(EventType::Logic, LEC::StopPlaying, 0, StopStatus::End, PlayStatus::Normal);
    EXPECT_EQ(ClearButtons(), (std::vector<bool>{true, false, false}));
    MovieControlInfo info;
    info.currTime = 2000;
    Send(EventType::Logic, LEC::Recording, &info);
    // Recording moves the playhead like the movie's own play: 2000 / 4.7619 = 420.
    EXPECT_EQ(PlayheadX(), 56 + 420);
    EXPECT_EQ(ClearButtons(), (std::vector<bool>{false, false, false}));
    Send(EventType::Logic, LEC::StopRecording);
    EXPECT_EQ(ClearButtons(), (std::vector<bool>{true, false, false}));
    Send(EventType::Logic, LEC::AnimationCleared);
    EXPECT_EQ(PlayheadX(), 56);
    EXPECT_TRUE(mPanel->GetAnimationRow()->GetMarks().empty());
}

TEST_F(TrackPanelTest, AClearButtonDisablesItselfAndAsks) {
    // The three tracks need content first, since a clear button without any is disabled and would
    // take no click.
    Animations({1000}, 1000);
    Sound(LEC::UpdateVoiceTrack, {0, 0, 0}, 150);
    Sound(LEC::UpdateMusicTrack, {0, 0, 0}, 150);
    ASSERT_EQ(ClearButtons(), (std::vector<bool>{true, true, true}));
    struct Case {
        const ui::Button& button;
        int32_t code;
    };
    for (const Case& c : {Case{mPanel->GetAnimationClear(), UEC::ClearAnimationTrack},
                          Case{mPanel->GetVoiceClear(), UEC::ClearVoice}, Case{mPanel->GetMusicClear(), UEC::ClearMusic}}) {
        const win::RECT r = c.button.GetWindowRect();
        Click({(r.left + r.right) / 2, (r.top + r.bottom) / 2});
        // Nobody answers the request here and the tracks still hold their data, so it is the click
        // itself that disables the button.
        EXPECT_FALSE(win::IsWindowEnabled(c.button.GetSafeHwnd()));
        EXPECT_EQ(Count(EventType::UserInterface, c.code), 1) << c.code;
    }
}

TEST_F(TrackPanelTest, MusicTakesTheScaleOnlyWithoutAnimations) {
    // Without animations the music sets the scale, 6300 / 630 = 10. The offset of 2000 ms then
    // puts the track at 200, and its 630 pixels run past the row's end to 830.
    Sound(LEC::UpdateMusicTrack, {0, 0}, 6300, 2000);
    EXPECT_FLOAT_EQ(mPanel->GetScale(), 10.0f);
    EXPECT_EQ(TrackPlace(mPanel->GetMusicRow()), (win::RECT{200, 0, 830, 16}));
    EXPECT_EQ(ClearButtons(), (std::vector<bool>{false, false, true}));
    Animations({3000}, 3000);
    Sound(LEC::UpdateMusicTrack, {0, 0}, 6300, 0);
    EXPECT_NEAR(mPanel->GetScale(), 4.7619f, 1e-4) << "the animations keep their scale";
    EXPECT_EQ(TrackPlace(mPanel->GetMusicRow()).left, 0);
    // At the animations' scale the same music is about 6300 / 4.7619 = 1323 pixels wide.
    EXPECT_GT(TrackPlace(mPanel->GetMusicRow()).right, 1300);
    // An empty record empties the row whatever it holds.
    Sound(LEC::UpdateMusicTrack, {0, 0, 0}, 0);
    EXPECT_TRUE(mPanel->GetMusicRow()->GetTrackWnd()->GetColumns().empty());
    EXPECT_EQ(ClearButtons(), (std::vector<bool>{true, false, false}));
}

TEST_F(TrackPanelTest, MusicColumnsComeFromItsPreviewBytesAndAreKeptAsACopy) {
    // 630 ms over the row: 1 ms a pixel, a preview byte every 50 ms; the last byte covers the rest.
    {
        std::vector<unsigned char> bytes{0x00, 0x80, 0x7F};
        TrackUiData<unsigned char> track{&bytes, 630, 0, 630, 0};
        Send(EventType::Logic, LEC::UpdateMusicTrack, &track);
        // Overwrites the sender's bytes after the event; columns that still referred to them would
        // change.
        bytes.assign(3, 0x40);
    }
    const std::vector<int32_t>& columns = mPanel->GetMusicRow()->GetTrackWnd()->GetColumns();
    // One more than the 630 pixels, because the columns at both ends count.
    ASSERT_EQ(columns.size(), 631u);
    // The byte counts as signed: 0x00 is the centre 8, 0x80 the lowest value 0 and 0x7F the
    // highest 15. Column 50 is at 50 ms and so the first to use the second byte.
    EXPECT_EQ(columns[0], 8);
    EXPECT_EQ(columns[49], 8);
    EXPECT_EQ(columns[50], 0);
    EXPECT_EQ(columns[100], 15);
    // At 630 ms the byte index would be 12 with only three bytes there, so the last one is used.
    EXPECT_EQ(columns[630], 15);
}

TEST_F(TrackPanelTest, FortyHoursOfMusicOrAWildRangeGiveAtMostAWindowOfColumns) {
    // At 2^27 neighbouring float values are 16 apart, so adding a step of a few milliseconds
    // changes nothing and a loop on such a clock would not end.
    const int32_t fortyHours = 40 * 3600 * 1000;  // 2^27 ms and more: a float clock stops advancing
    Sound(LEC::UpdateMusicTrack, std::vector<unsigned char>(4096, 0x7F), fortyHours);
    const std::vector<int32_t>& music = mPanel->GetMusicRow()->GetTrackWnd()->GetColumns();
    EXPECT_EQ(music.size(), 631u) << "the music takes the row's scale";
    EXPECT_EQ(music.back(), 15);
    // Sets a scale of about 1.59 ms a pixel. The longest music would then need over a billion
    // columns, so the number has to be capped before they are made.
    Animations({1000}, 1000);
    Sound(LEC::UpdateMusicTrack, {0x00, 0x7F}, INT32_MAX);
    EXPECT_EQ(mPanel->GetMusicRow()->GetTrackWnd()->GetColumns().size(), static_cast<size_t>(TrackWnd::kMaxColumns));
    EXPECT_LE(TrackPlace(mPanel->GetMusicRow()).right, TrackWnd::kMaxColumns);
    // The distance between these two ends does not fit in 32 bits, so the range has to be limited
    // or widened before it is subtracted.
    Sound(LEC::UpdateVoiceTrack, {0x00, 0x7F}, INT32_MAX, 0, INT32_MIN, INT32_MAX);
    EXPECT_LE(mPanel->GetVoiceRow()->GetTrackWnd()->GetColumns().size(), static_cast<size_t>(TrackWnd::kMaxColumns));
    // A range that ends before it starts, then play times at both extremes. Nothing is compared:
    // the calls only have to return.
    Sound(LEC::UpdateVoiceTrack, {0x00, 0x7F}, 1000, 0, INT32_MAX, INT32_MIN);
    Playing(INT32_MAX, PlayStatus::Normal);
    Playing(INT32_MIN, PlayStatus::Normal);
}

TEST_F(TrackPanelTest, AColumnAtTheCentreIsOnePixelAndZeroTheLongestLine) {
    SoundTrackWnd* row = mPanel->GetVoiceRow();
    // Puts the track's left edge at row pixel 10, so the three values below land at x 10, 11 and
    // 12.
    row->MoveTrack(10, 20);
    row->SetTrackData({8, 0, 15});
    const win::HWND hwnd = row->GetSafeHwnd();
    const uint32_t wave = SkinColor(TrackPanel::kVoiceWaveSkinId);
    // A value v is drawn from y = v towards 16 - v without the end pixel: 0 fills 0 to 15, and 15
    // fills 15 up to 2. For 8 both ends meet and one pixel is drawn.
    for (int32_t y = 0; y < 16; ++y) {
        SCOPED_TRACE(y);
        EXPECT_EQ(PixelOf(hwnd, 10, y) == wave, y == 8) << "the centre column";
        EXPECT_EQ(PixelOf(hwnd, 11, y) == wave, y < 16) << "value 0: from 0 to 16, the end excluded";
        EXPECT_EQ(PixelOf(hwnd, 12, y) == wave, y >= 2) << "value 15: from 15 up to 1, the end excluded";
        EXPECT_NE(PixelOf(hwnd, 9, y), wave) << "left of the track";
    }
}

TEST_F(TrackPanelTest, VoiceMergesTheRecordedRangeOnlyWithAScale) {
    // With no animations the scale is still 0, so the range cannot be turned into columns. The
    // label reads 00:00 because half a second is cut off.
    Sound(LEC::UpdateVoiceTrack, {0x80}, 500, 0, 0, 500);
    EXPECT_EQ(mPanel->GetVoiceLabel().GetWindowText(), "00:00");
    EXPECT_TRUE(mPanel->GetVoiceRow()->GetTrackWnd()->GetColumns().empty()) << "no scale yet";
    Animations({630}, 630);  // 1 ms a pixel
    Sound(LEC::UpdateVoiceTrack, {0x00, 0x00, 0x7F}, 150, 0, 100, 100);
    EXPECT_TRUE(mPanel->GetVoiceRow()->GetTrackWnd()->GetColumns().empty()) << "from and to in one column";
    Sound(LEC::UpdateVoiceTrack, {0x00, 0x00, 0x7F}, 150, 0, 100, 105);
    const std::vector<int32_t>& columns = mPanel->GetVoiceRow()->GetTrackWnd()->GetColumns();
    // The list reaches to the range's end at column 105. Columns 100 to 104 use byte 100 / 50 = 2,
    // which is 0x7F and gives 15.
    ASSERT_EQ(columns.size(), 105u);
    EXPECT_EQ(columns[99], 0) << "grown with zeros";
    EXPECT_EQ(columns[100], 15);
    EXPECT_EQ(columns[104], 15);
    EXPECT_EQ(ClearButtons(), (std::vector<bool>{true, true, false}));
    Sound(LEC::UpdateVoiceTrack, {}, 0);
    EXPECT_TRUE(mPanel->GetVoiceRow()->GetTrackWnd()->GetColumns().empty());
    EXPECT_EQ(ClearButtons(), (std::vector<bool>{true, false, false}));
}

TEST_F(TrackPanelTest, TheVoiceRowTellsWhatTheMicrophoneFilledNotTheMoviesLength) {
    Animations({10000}, 10000);
    std::vector<unsigned char> silence(100, 0x80);
    // The sixth field is the length recorded so far. It is given as 0 here, while the Sound helper
    // leaves it out and its voice still enables the clear button.
    TrackUiData<unsigned char> track{&silence, 10000, 0, 10000, 0, 0};
    Send(EventType::Logic, LEC::UpdateVoiceTrack, &track);
    EXPECT_EQ(mPanel->GetVoiceLabel().GetWindowText(), "00:00") << "room for a voice, none recorded";
    EXPECT_EQ(ClearButtons(), (std::vector<bool>{true, false, false}));
    // The panel does not watch the record, so it is sent again after the change. Only the 2500 ms
    // recorded count for the label, cut to 00:02, although the record is 10000 long.
    track.recorded = 2500;
    Send(EventType::Logic, LEC::UpdateVoiceTrack, &track);
    EXPECT_EQ(mPanel->GetVoiceLabel().GetWindowText(), "00:02");
    EXPECT_EQ(ClearButtons(), (std::vector<bool>{true, true, false}));
}

TEST_F(TrackPanelTest, DraggingTheMusicSendsItsNewOffset) {
    Sound(LEC::UpdateMusicTrack, {0, 0}, 6300, 2000);
    ASSERT_EQ(TrackPlace(mPanel->GetMusicRow()).left, 200);
    DragTrack(40, 210, -30, 0);
    EXPECT_EQ(TrackPlace(mPanel->GetMusicRow()).left, 170);
    // The track's new left times the scale: 170 * 10 = 1700 ms.
    EXPECT_EQ(offsets, std::vector<int32_t>{1700});
    // Right and down: only the horizontal move counts.
    DragTrack(40, 180, 10, 4);
    // The second drag goes on from where the first left the track, 170 + 10 = 180. The 4 pixels
    // down leave its top at 0.
    EXPECT_EQ(TrackPlace(mPanel->GetMusicRow()), (win::RECT{180, 0, 810, 16}));
    EXPECT_EQ(offsets, (std::vector<int32_t>{1700, 1800}));
}

TEST_F(TrackPanelTest, TheVoiceTrackDoesNotMove) {
    Animations({6300}, 6300);
    Sound(LEC::UpdateVoiceTrack, {0, 0}, 3000, 1000);
    // At 10 ms a pixel the voice's offset of 1000 ms puts it at 100, so the press at row x 150
    // does land on the track.
    ASSERT_EQ(TrackPlace(mPanel->GetVoiceRow()).left, 100);
    DragTrack(21, 150, 30, 0);
    EXPECT_EQ(TrackPlace(mPanel->GetVoiceRow()).left, 100);
    EXPECT_EQ(mPanel->GetVoiceRow()->GetOffset(), 0);
    EXPECT_TRUE(offsets.empty());
}

}  // namespace
}  // namespace tavlin
