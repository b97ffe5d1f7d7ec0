#include "platform/sys/Process.h"

#include <gtest/gtest.h>

namespace {

TEST(Process, ArgumentsReachTheChildUnchangedWithoutAShell) {
    // A shell would expand $HOME and split at ';'; the child must see the words exactly.
    pid_t pid = sys::StartProcess({"sh", "-c", "test \"$1\" = '$HOME; x' && test \"$T_VAR\" = v", "sh", "$HOME; x"},
                                  {"T_VAR=v"});
    ASSERT_GT(pid, 0);
    EXPECT_EQ(sys::WaitProcess(pid), 0);
}

TEST(Process, MissingProgramFails) {
    EXPECT_EQ(sys::StartProcess({"/nonexistent/program"}), -1);
    EXPECT_EQ(sys::StartProcess({}), -1);
}

TEST(Process, ShellOpenRefusesOptionLikeTargets) {
    EXPECT_FALSE(sys::ShellOpen(""));
    EXPECT_FALSE(sys::ShellOpen("--help"));
}

TEST(Process, ProgramPathIsThisExecutable) {
    std::string path = sys::GetProgramPath();
    ASSERT_FALSE(path.empty());
    EXPECT_EQ(path[0], '/');
    EXPECT_NE(path.find("tests_platform_sys"), std::string::npos);
}

}  // namespace
