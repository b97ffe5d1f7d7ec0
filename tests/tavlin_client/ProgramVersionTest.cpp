/*
 * Checks that the version read from the built client file equals the project's configured version.
 */
#include <gtest/gtest.h>

#include "tests/support/BuildPaths.h"
#include "webadapter/VersionResource.h"

namespace tavlin {
namespace {

TEST(ProgramVersion, TheLauncherReadsTheProjectVersionFromTheProgram) {
    EXPECT_EQ(GetFileVersion(tavlin::build::kClientProgram), TAVLIN_CLIENT_VERSION);
}

}  // namespace
}  // namespace tavlin
