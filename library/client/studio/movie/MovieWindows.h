#pragma once

namespace tavlin {

// Registers the main panels of the movie and expression tabs with the studio's panel factory and
// the animation row's information box and subtitle edit. Called once at start; Remove takes the
// row's parts back to their stand-ins.
void InstallMovieWindows();
void RemoveMovieWindows();

}  // namespace tavlin
