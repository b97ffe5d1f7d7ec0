// A read-only rich edit holding lines of two coloured runs: appending one line at 100 and at 5,000
// lines (flat when only the appended paragraph is laid out), and repainting the last page beside
// gdi's DrawText of the same visible text on the same window.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "bench/BenchSupport.h"
#include "platform/gdi/WindowDc.h"
#include "platform/ui/CommonControlConstants.h"
#include "platform/ui/Controls.h"
#include "platform/win/Display.h"

namespace {

using namespace ui;

constexpr int32_t kWidth = 400;
constexpr int32_t kHeight = 300;

// Building one leaves a filled control ready for a benchmark to use, and each benchmark function
// builds its own, so no text carries over between them. The frame owns the edit as its child, so
// destroying the frame also destroys the edit.
struct ChatWindow {
    win::HWND frame = nullptr;
    win::HWND edit = nullptr;

    explicit ChatWindow(int lines) {
        // The display backend has to be in place before classes are registered and windows created
        // on it.
        win::UseDisplayBackend(win::CreateHeadlessBackend(1024, 768));
        RegisterControlClasses();
        frame = win::CreateWindowEx(0, "Static", "", win::WS_POPUP | win::WS_VISIBLE, 0, 0, kWidth, kHeight, nullptr, 0,
                                    nullptr);
        edit = win::CreateWindowEx(0, "RichEdit20A", "", win::WS_CHILD | win::WS_VISIBLE | ES_MULTILINE | ES_READONLY |
                                                             ES_AUTOVSCROLL | WS_VSCROLL,
                                   0, 0, kWidth, kHeight, frame, 1, nullptr);
        // A line is about 45 characters, so 5,000 lines come to some 225,000. The limit of 1 << 22
        // (4,194,304) leaves room for them, where a rich edit's default limit would cut the
        // history short.
        win::SendMessage(edit, EM_EXLIMITTEXT, 0, 1 << 22);
        for (int i = 0; i < lines; ++i) AppendLine(i);
        win::UpdateWindow(frame);
    }
    ~ChatWindow() { win::DestroyWindow(frame); }

    // Collapses the selection to the end of the text, sets the format there, then inserts. With
    // nothing selected, the format applies to the text inserted next, so earlier runs keep their
    // colours.
    void Run(const char* text, win::COLORREF colour) const {
        win::SendMessage(edit, EM_SETSEL, static_cast<WPARAM>(-1), -1);
        CHARFORMAT format;
        format.dwMask = CFM_COLOR | CFM_SIZE | CFM_FACE;
        format.crTextColor = colour;
        // Heights are in twips: 180 is 9 points, the size the DrawText benchmark asks for as 90
        // tenths of a point.
        format.yHeight = 12 * 15;
        std::strcpy(format.szFaceName, "Tahoma");
        win::SendMessage(edit, EM_SETCHARFORMAT, SCF_SELECTION, reinterpret_cast<LPARAM>(&format));
        win::SendMessage(edit, EM_REPLACESEL, 0, reinterpret_cast<LPARAM>(text));
    }
    void AppendLine(int i) const {
        const std::string name = "\nuser" + std::to_string(i % 97) + ": ";
        Run(name.c_str(), win::RGB(0, 0, 255));
        Run("a message of the chat history, 聊天记录", win::RGB(0, 128, 0));
    }
};

void BM_AppendLine(benchmark::State& state) {
    ChatWindow chat(static_cast<int>(state.range(0)));
    // Counts lines as laid out, including the empty first one and any made by wrapping, so it can
    // differ from the argument.
    const LRESULT lines = win::SendMessage(chat.edit, EM_GETLINECOUNT, 0, 0);
    int i = 0;
    for (auto _ : state) {
        state.PauseTiming();
        DWORD end = 0;
        win::SendMessage(chat.edit, EM_SETSEL, static_cast<WPARAM>(-1), -1);
        // The selection is collapsed at the end, so its start is the text length before the
        // append, which is where the later removal begins.
        win::SendMessage(chat.edit, EM_GETSEL, 0, reinterpret_cast<LPARAM>(&end));
        state.ResumeTiming();
        chat.AppendLine(i++);
        state.PauseTiming();
        // Back to the same size: the line just appended goes.
        win::SendMessage(chat.edit, EM_SETSEL, end, -1);
        win::SendMessage(chat.edit, EM_REPLACESEL, 0, reinterpret_cast<LPARAM>(""));
        state.ResumeTiming();
    }
    state.counters["lines"] = static_cast<double>(lines);
}

void BM_RepaintLastPage(benchmark::State& state) {
    ChatWindow chat(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        win::InvalidateRect(chat.edit, nullptr, false);
        // Paints at once, keeping the work inside the timed iteration.
        win::UpdateWindow(chat.edit);
    }
}

// The visible lines as plain text in one DrawText on the same window.
void BM_DrawTextLastPage(benchmark::State& state) {
    ChatWindow chat(static_cast<int>(state.range(0)));
    std::string page;
    // 300 / 14 + 1 gives 22 lines, so for 5,000 the page holds messages 4978 to 4999. An argument
    // below 22 would produce negative numbers.
    const int lines = kHeight / 14 + 1;
    for (int i = static_cast<int>(state.range(0)) - lines; i < state.range(0); ++i)
        page += "user" + std::to_string(i % 97) + ": a message of the chat history, 聊天记录\n";
    gdi::Font font;
    font.CreatePointFont(90, "Tahoma");
    for (auto _ : state) {
        gdi::WindowDc dc(chat.edit);
        dc.SelectFont(font);
        // Text is drawn with a transparent background, so the fill must first cover the previous
        // iteration's page.
        dc.FillSolidRect(0, 0, kWidth, kHeight, win::RGB(255, 255, 255));
        dc.SetBkMode(gdi::TRANSPARENT);
        dc.SetTextColor(win::RGB(0, 128, 0));
        dc.DrawText(page, gdi::Rect{2, 2, kWidth - 16, kHeight - 2}, gdi::DT_LEFT | gdi::DT_WORDBREAK | gdi::DT_NOPREFIX);
    }
}

// The arguments become part of the benchmark names that main looks up, such as BM_AppendLine/100,
// so change both together.
BENCHMARK(BM_AppendLine)->Arg(100)->Arg(5000);
BENCHMARK(BM_RepaintLastPage)->Arg(5000);
BENCHMARK(BM_DrawTextLastPage)->Arg(5000);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    bench::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const double rich = reporter.CpuTime("BM_RepaintLastPage/5000");
    const double plain = reporter.CpuTime("BM_DrawTextLastPage/5000");
    // Skipped unless both times are positive, which also prevents dividing by zero.
    if (rich > 0 && plain > 0) std::printf("repaint / DrawText: %.2f (goal: at most 3)\n", rich / plain);
    const double small = reporter.CpuTime("BM_AppendLine/100");
    const double large = reporter.CpuTime("BM_AppendLine/5000");
    if (small > 0 && large > 0) std::printf("append at 5000 / at 100 lines: %.2f (flat: about 1)\n", large / small);
    benchmark::Shutdown();
    return 0;
}
