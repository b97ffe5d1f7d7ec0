#pragma once

#include <cstdint>

namespace tavlin {

struct PlayStatus {
    // 0 the movie or expression being edited (with sound and subtitles); 1, 2 previews (2: of a
    // material animation) without either.
    enum Enum : int32_t { Normal = 0, Preview = 1, MaterialPreview = 2 };
};

// How playing stopped, sent with LEC::StopPlaying: 0 the range was played to its end, 1 stopped on
// request, 2 forced by a new start (playing, recording or a script load).
struct StopStatus {
    enum Enum : int32_t { End = 0, Request = 1, Forced = 2 };
};

// The movie controller's progress record, sent with LEC::Playing, LEC::Recording and
// LEC::Outputing; a local of the sender, valid during the send.
struct MovieControlInfo {
    int32_t currIndex = 0;   // the animation being played, in the play queue
    int32_t currTime = 0;    // ms
    int32_t outputTime = 0;  // ms; LEC::Outputing only
    int32_t totalTime = 0;   // ms
    bool isPreview = false;
};

}  // namespace tavlin
