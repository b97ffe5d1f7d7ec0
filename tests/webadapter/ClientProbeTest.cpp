#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>
#include <cstdlib>

#include "platform/sys/NamedMutex.h"
#include "platform/sys/Process.h"
#include "platform/win/Remote.h"
#include "platform/win/Window.h"
#include "tests/ScopedEnv.h"
#include "tests/support/TempFolder.h"
#include "webadapter/WebAdapter.h"
#include "webadapter/WebAdapterIds.h"

namespace {

using tavlin::test::TempFolder;

win::LRESULT gAnswer = 0;

win::LRESULT ClientMainProc(win::HWND hwnd, win::UINT message, win::WPARAM wParam, win::LPARAM lParam) {
    if (message == tavlin::kSignedInQuery) {
        win::PostQuitMessage(0);
        return gAnswer;
    }
    if (message == win::WM_TIMER) win::PostQuitMessage(2);  // nobody asked
    return win::DefWindowProc(hwnd, message, wParam, lParam);
}

// Runs only inside the stand-in client process that the test below starts: holds the client's
// marker and answers one signed-in query with TAVLIN_PROBE_ANSWER, then ends.
TEST(ClientProbe, StandInClient) {
    const char* answer = std::getenv("TAVLIN_PROBE_ANSWER");
    if (!answer) GTEST_SKIP() << "runs only as a helper process";
    gAnswer = std::strtoll(answer, nullptr, 10);
    sys::NamedMutex::CreateResult marker = sys::NamedMutex::Create(tavlin::kClientMarker);
    ASSERT_TRUE(marker.handle);
    win::WNDCLASS mainClass;
    mainClass.lpszClassName = "client-main";
    mainClass.lpfnWndProc = &ClientMainProc;
    ASSERT_TRUE(win::RegisterClass(mainClass));
    win::HWND main = win::CreateWindowEx(0, "client-main", tavlin::kClientWindowTitle, win::WS_POPUP, 0, 0, 1,
                                         1, nullptr, 0, nullptr);
    ASSERT_TRUE(win::PublishWindow(main, win::RemotePolicy{{tavlin::kSignedInQuery}, 0, {}}));
    win::SetTimer(main, 1, 30000, nullptr);
    int report = std::atoi(std::getenv("TAVLIN_REPORT_FD"));
    ASSERT_EQ(::write(report, "R", 1), 1);
    win::MSG msg;
    while (win::GetMessage(&msg, nullptr, 0, 0) > 0) win::DispatchMessage(&msg);
    EXPECT_EQ(msg.wParam, 0u);
    win::DestroyWindow(main);
}

TEST(ClientProbe, RunningAndSignedInFollowTheClient) {
    if (std::getenv("TAVLIN_PROBE_ANSWER")) GTEST_SKIP();
    TempFolder runtime;
    ScopedEnv runtimeDir("XDG_RUNTIME_DIR", runtime.Dir());
    tavlin::WebAdapter adapter({runtime.Dir(), "http://127.0.0.1/", "127.0.0.1", {}});
    auto probe = [&](com::DISPID id) {
        com::Variant result;
        EXPECT_EQ(adapter.Invoke(id, {}, &result), com::S_OK);
        return result.Bool();
    };
    EXPECT_FALSE(probe(tavlin::WebAdapterDispid::IsClientRunning));
    EXPECT_FALSE(probe(tavlin::WebAdapterDispid::IsClientSignedIn));  // no window, nothing sent

    struct Case {
        const char* answer;
        bool signedIn;
    };
    for (const Case& c : {Case{"-1", true}, Case{"0", false}, Case{"65536", false}}) {
        int report[2];
        ASSERT_EQ(::pipe(report), 0);
        ::fcntl(report[0], F_SETFD, FD_CLOEXEC);
        pid_t client =
            sys::StartProcess({sys::GetProgramPath(), "--gtest_filter=ClientProbe.StandInClient"},
                              {std::string("TAVLIN_PROBE_ANSWER=") + c.answer,
                               "TAVLIN_REPORT_FD=" + std::to_string(report[1]), "TAVLIN_DISPLAY=headless"});
        ::close(report[1]);
        ASSERT_GT(client, 0);
        char ready = 0;
        ASSERT_EQ(::read(report[0], &ready, 1), 1);
        ::close(report[0]);

        EXPECT_TRUE(probe(tavlin::WebAdapterDispid::IsClientRunning)) << c.answer;
        EXPECT_EQ(probe(tavlin::WebAdapterDispid::IsClientSignedIn), c.signedIn) << c.answer;
        EXPECT_EQ(sys::WaitProcess(client), 0);  // it ends after answering
        EXPECT_FALSE(probe(tavlin::WebAdapterDispid::IsClientRunning)) << c.answer;
        EXPECT_FALSE(probe(tavlin::WebAdapterDispid::IsClientSignedIn)) << c.answer;
    }
}

}  // namespace
