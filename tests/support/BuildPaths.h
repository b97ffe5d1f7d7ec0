#pragma once

// Paths of this build, each defined by the test program's build (tavlin_build_paths in
// cmake/Tavlin.cmake) that runs it.
namespace tavlin::build {

extern const char kClientProgram[];      // tests_app_support
extern const char kCrashProbeProgram[];  // tests_app_support
extern const char kBuildDir[];           // tests_app_support
extern const char kCmake[];              // tests_app_support
extern const char kWebadapterCli[];      // tests_road
extern const char kTavlinLibFile[];      // tests_road
extern const char kLinkProgram[];        // tests_webadapter
extern const char kFigureShotProgram[];  // tests_figure_shot
extern const char kGalleryProgram[];     // tests_gallery

}  // namespace tavlin::build
