#include <gtest/gtest.h>

#include "webadapter/VersionResource.h"

namespace tavlin {
namespace {

TEST(ProgramVersion, TheLauncherReadsTheProjectVersionFromTheProgram) {
    EXPECT_EQ(GetFileVersion(TAVLIN_CLIENT_PROGRAM), TAVLIN_CLIENT_VERSION);
}

}  // namespace
}  // namespace tavlin
