/*
 * Checks which requests from other processes a window takes, first with win::CheckRemoteRequest on
 * a table of cases, then through a window that is really published. In the second test the window
 * lives on a thread of its own with its own message loop, while the test thread finds it by title
 * and sends to it. MainProc logs what got through in the shared Recorder and in gReceived, and
 * both are judged after the owner thread has been joined.
 */
#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <thread>
#include <unistd.h>

#include "platform/win/Remote.h"
#include "platform/win/detail/Remote.h"
#include "tests/platform/win/WindowTestSupport.h"
#include "tests/support/TempFolder.h"

namespace {

// Each pair is the offset and length of a text inside the record: 8 + 1024 ends at 1032, and 1036
// + 64 ends at 1100, which is the record size, so the second text runs to the last byte.
win::RemotePolicy MainWindowPolicy() {
    return win::RemotePolicy{{1123, 1124, 1125}, 1100, {{8, 1024}, {1036, 64}}};
}

// Everything after the first byte is zero, so both text ranges of the policy are terminated at
// once; the refused cases overwrite one whole range.
std::vector<uint8_t> ValidRecord() {
    std::vector<uint8_t> record(1100, 0);
    record[0] = 3;
    return record;
}

TEST(RemoteCheck, RefusesOtherUsersMessagesSizesAndOpenTexts) {
    const uid_t me = 1000;
    struct Case {
        const char* name;
        win::RemoteRequest request;
        uid_t peer;
        win::RemoteVerdict verdict;
    };
    std::vector<uint8_t> open = ValidRecord();
    // Bytes 8 to 1031 lose every zero while 1032 stays zero, so a terminator just past the range
    // must not count.
    std::fill(open.begin() + 8, open.begin() + 8 + 1024, 'x');
    std::vector<uint8_t> openSession = ValidRecord();
    std::fill(openSession.begin() + 1036, openSession.end(), 'y');
    // The wrong sizes miss 1100 by one byte either way. The last case has peer 0, so even root is
    // refused when it is not the window's user.
    const Case cases[] = {
        {"golden record", {win::WM_COPYDATA, 0, 0, 0, ValidRecord()}, me, win::RemoteVerdict::Accepted},
        {"other uid", {win::WM_COPYDATA, 0, 0, 0, ValidRecord()}, 1001, win::RemoteVerdict::WrongUser},
        {"short record", {win::WM_COPYDATA, 0, 0, 0, std::vector<uint8_t>(1099)}, me, win::RemoteVerdict::WrongSize},
        {"long record", {win::WM_COPYDATA, 0, 0, 0, std::vector<uint8_t>(1101)}, me, win::RemoteVerdict::WrongSize},
        {"params unterminated", {win::WM_COPYDATA, 0, 0, 0, open}, me, win::RemoteVerdict::Unterminated},
        {"session unterminated", {win::WM_COPYDATA, 0, 0, 0, openSession}, me, win::RemoteVerdict::Unterminated},
        {"signed-in query", {1123, 0, 0, 0, {}}, me, win::RemoteVerdict::Accepted},
        {"event post", {1125, 5, 119, 0, {}}, me, win::RemoteVerdict::Accepted},
        {"other message", {win::WM_CLOSE, 0, 0, 0, {}}, me, win::RemoteVerdict::MessageRefused},
        {"plain message with bytes", {1124, 0, 0, 0, {1}}, me, win::RemoteVerdict::WrongSize},
        {"plain message, other uid", {1124, 0, 0, 0, {}}, 0, win::RemoteVerdict::WrongUser},
    };
    for (const Case& c : cases)
        EXPECT_EQ(win::CheckRemoteRequest(c.request, c.peer, me, MainWindowPolicy()), c.verdict) << c.name;
}

// Filled by MainProc on the owner thread and read after the join, so it needs no lock.
std::vector<std::vector<uint8_t>> gReceived;

// The answers 1 and 42 differ from the 0 of a refused request, which lets the sender tell whether
// its message got here.
win::LRESULT MainProc(win::HWND hwnd, win::UINT message, win::WPARAM wParam, win::LPARAM lParam) {
    Recorder::Get().Add({hwnd, message, wParam, lParam});
    if (message == win::WM_COPYDATA) {
        const win::COPYDATASTRUCT* copy = win::CopyDataOf(lParam);
        const auto* bytes = static_cast<const uint8_t*>(copy->lpData);
        gReceived.emplace_back(bytes, bytes + copy->cbData);
        return 1;
    }
    if (message == 1123) return 42;
    // The quit message ends the owner thread's loop, without which the join in the test would not
    // return.
    if (message == win::WM_CLOSE) {
        win::DestroyWindow(hwnd);
        win::PostQuitMessage(0);
        return 0;
    }
    return win::DefWindowProc(hwnd, message, wParam, lParam);
}

TEST_F(WindowTest, PublishedWindowAnswersOnlyAcceptedRequests) {
    gReceived.clear();  // repeat-safe
    const tavlin::test::TempFolder temp("tavlin-remote-test");
    const std::string runtime = temp.Dir();
    const char* oldRuntime = std::getenv("XDG_RUNTIME_DIR");
    // Copied because the later setenv may invalidate what getenv returned; after that the old
    // pointer serves only as a test for null.
    std::string restore = oldRuntime ? oldRuntime : "";
    ::setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    win::WNDCLASS main;
    main.lpszClassName = "remote-main";
    main.lpfnWndProc = &MainProc;
    win::RegisterClass(main);

    std::atomic<win::HWND> window{nullptr};
    std::atomic<bool> published{false};
    std::thread owner([&] {
        win::HWND hwnd = win::CreateWindowEx(0, "remote-main", "remote test", win::WS_POPUP, 0, 0, 1, 1, nullptr, 0,
                                             nullptr);
        // Stored before the handle: the test thread spins on window, so once that is set this
        // result can be read.
        published = win::PublishWindow(hwnd, MainWindowPolicy());
        window = hwnd;
        win::MSG msg;
        while (win::GetMessage(&msg, nullptr, 0, 0) > 0) win::DispatchMessage(&msg);
    });
    while (!window) std::this_thread::yield();
    ASSERT_TRUE(published);
    Recorder::Get().Take();

    win::HWND remote = win::detail::FindRemoteWindow("remote test");
    ASSERT_NE(remote, nullptr);
    EXPECT_EQ(win::detail::FindRemoteWindow("no such title"), nullptr);
    EXPECT_EQ(win::SendMessage(remote, 1123, 0, 0), 42);
    std::vector<uint8_t> record = ValidRecord();
    win::COPYDATASTRUCT copy{0, 1100, record.data()};
    EXPECT_EQ(win::SendMessage(remote, win::WM_COPYDATA, 0, reinterpret_cast<win::LPARAM>(&copy)), 1);
    // MainProc would answer 1 to any size, so the 0 shows that the short record never reached it.
    win::COPYDATASTRUCT shortCopy{0, 1000, record.data()};
    EXPECT_EQ(win::SendMessage(remote, win::WM_COPYDATA, 0, reinterpret_cast<win::LPARAM>(&shortCopy)), 0);
    EXPECT_TRUE(win::PostMessage(remote, 1125, 5, 119));
    EXPECT_EQ(win::SendMessage(remote, win::WM_CLOSE, 0, 0), 0);  // refused: the window stays
    // MainProc answers 0 to a close as well, so it is the surviving window that proves the
    // refusal.
    EXPECT_TRUE(win::IsWindow(window));

    // Sent to the local handle, where the policy does not apply, so this close is handled.
    win::PostMessage(window, win::WM_CLOSE, 0, 0);
    owner.join();
    ASSERT_EQ(gReceived.size(), 1u);
    EXPECT_EQ(gReceived[0], record);
    std::vector<win::UINT> seen;
    for (const Recorded& r : Recorder::Get().Take())
        if (r.message == 1123 || r.message == 1125 || r.message == win::WM_COPYDATA || r.message == win::WM_CLOSE)
            seen.push_back(r.message);
    // One copy and one close are left of the two sent of each.
    EXPECT_EQ(seen, (std::vector<win::UINT>{1123, win::WM_COPYDATA, 1125, win::WM_CLOSE}));
    // The socket is gone with the window.
    EXPECT_EQ(win::detail::FindRemoteWindow("remote test"), nullptr);
    if (oldRuntime) ::setenv("XDG_RUNTIME_DIR", restore.c_str(), 1);
    else
        ::unsetenv("XDG_RUNTIME_DIR");
}

}  // namespace
