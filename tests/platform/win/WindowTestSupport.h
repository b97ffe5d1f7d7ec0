/*
 * Gives window tests a headless screen, a clock under their control and a log of the messages
 * their windows receive. RecordingProc, the procedure of class "rec", logs a message and then
 * hands it to DefWindowProc, so a watched window behaves normally. The log is one per process, so
 * the fixture empties it before and after every test.
 */
#pragma once

#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <vector>

#include "platform/win/Display.h"
#include "platform/win/Window.h"
#include "tests/support/MessagePump.h"

// Records the messages of test windows; classes "rec" (double clicks) and "plain".
struct Recorded {
    win::HWND hwnd;
    win::UINT message;
    win::WPARAM wParam;
    win::LPARAM lParam;
};

class Recorder {
public:
    static Recorder& Get() {
        static Recorder recorder;
        return recorder;
    }
    void Add(const Recorded& r) {
        // Window procedures may run on a thread other than the one that reads the log.
        std::lock_guard<std::mutex> lock(mMutex);
        mMessages.push_back(r);
    }
    std::vector<Recorded> Take() {
        std::lock_guard<std::mutex> lock(mMutex);
        // Hands over the log and leaves it empty in one locked step, so no message is lost or
        // returned twice.
        return std::exchange(mMessages, {});
    }

private:
    std::mutex mMutex;
    std::vector<Recorded> mMessages;
};

inline win::LRESULT RecordingProc(win::HWND hwnd, win::UINT message, win::WPARAM wParam, win::LPARAM lParam) {
    Recorder::Get().Add({hwnd, message, wParam, lParam});
    return win::DefWindowProc(hwnd, message, wParam, lParam);
}

// Headless screen, a controllable clock and no windows left behind.
class WindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        win::UseDisplayBackend(win::CreateHeadlessBackend(200, 100));
        win::WNDCLASS rec;
        rec.lpszClassName = "rec";
        rec.style = win::CS_DBLCLKS;
        rec.lpfnWndProc = &RecordingProc;
        rec.hCursor = win::IDC_HAND;
        win::RegisterClass(rec);
        win::WNDCLASS plain;
        plain.lpszClassName = "plain";
        plain.lpfnWndProc = &win::DefWindowProc;
        win::RegisterClass(plain);
        // The clock reads a member of this fixture, so TearDown has to unset it before the object
        // goes away.
        win::SetTimeSource([this] { return mNow; });
        Recorder::Get().Take();
    }
    void TearDown() override {
        for (win::HWND hwnd : win::GetTopLevelWindows()) win::DestroyWindow(hwnd);
        tavlin::test::PumpMessages();
        win::SetTimeSource({});
        Recorder::Get().Take();
    }
    // The recorded messages of the listed kinds, in order.
    static std::vector<std::pair<win::HWND, win::UINT>> Take(const std::vector<win::UINT>& kinds) {
        // Messages of other kinds are dropped from the log too, so a second call cannot find them.
        std::vector<std::pair<win::HWND, win::UINT>> out;
        for (const Recorded& r : Recorder::Get().Take())
            for (win::UINT kind : kinds)
                if (r.message == kind) out.emplace_back(r.hwnd, r.message);
        return out;
    }
    // The rectangle gives edges, not a size: {10, 10, 14, 12} makes a window of 4 x 2.
    win::HWND Create(const char* cls, win::DWORD exStyle, win::RECT r, win::DWORD style = win::WS_POPUP | win::WS_VISIBLE) {
        return win::CreateWindowEx(exStyle, cls, "", style, r.left, r.top, r.Width(), r.Height(), nullptr, 0, nullptr);
    }

    // Time stands still until a test changes this.
    win::DWORD mNow = 1000;
};
