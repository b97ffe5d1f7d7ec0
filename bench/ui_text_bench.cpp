// Big text in the plain controls: a caret key in a multi-line edit holding 10 MB (flat when the
// lines are laid out once per change), a message box of 1 MB of text (measured only as far as the
// screen shows it), and a window asked to be 100,000 px on each side.
#include <benchmark/benchmark.h>

#include <string>

#include "platform/ui/ControlConstants.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/MessageBox.h"
#include "platform/win/Display.h"

namespace {

using namespace ui;

std::string Lines(size_t bytes) {
    std::string text;
    while (text.size() < bytes) text += "A line of the long text, number " + std::to_string(text.size()) + "\r\n";
    return text;
}

void BM_EditCaretKeyIn10MB(benchmark::State& state) {
    win::UseDisplayBackend(win::CreateHeadlessBackend(1024, 768));
    RegisterControlClasses();
    const win::HWND frame = win::CreateWindowEx(0, "Static", "", win::WS_POPUP | win::WS_VISIBLE, 0, 0, 400, 300,
                                                nullptr, 0, nullptr);
    const win::HWND edit = win::CreateWindowEx(
        0, "Edit", "", win::WS_CHILD | win::WS_VISIBLE | ES_MULTILINE | ES_AUTOVSCROLL | WS_VSCROLL, 0, 0, 400, 300,
        frame, 1, nullptr);
    win::SendMessage(edit, EM_LIMITTEXT, 0, 0);
    const std::string text = Lines(10u << 20);
    win::SendMessage(edit, win::WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));
    win::SetFocus(edit);
    bool down = true;
    for (auto _ : state) {
        win::SendMessage(edit, win::WM_KEYDOWN, down ? win::VK_DOWN : win::VK_UP, 0);
        down = !down;
    }
    win::DestroyWindow(frame);
}
BENCHMARK(BM_EditCaretKeyIn10MB)->Unit(benchmark::kMillisecond);

void BM_MessageBoxOf1MB(benchmark::State& state) {
    win::UseDisplayBackend(win::CreateHeadlessBackend(1024, 768));
    RegisterControlClasses();
    SetModalAnswerer([](uint32_t) -> std::optional<intptr_t> { return IDOK; });
    const std::string text = Lines(1u << 20);
    for (auto _ : state) benchmark::DoNotOptimize(MessageBox(nullptr, text, "tavlin"));
    SetModalAnswerer({});
}
BENCHMARK(BM_MessageBoxOf1MB)->Unit(benchmark::kMillisecond);

void BM_WindowAskedToBe100000px(benchmark::State& state) {
    win::UseDisplayBackend(win::CreateHeadlessBackend(1024, 768));
    RegisterControlClasses();
    for (auto _ : state) {
        const win::HWND hwnd = win::CreateWindowEx(0, "Static", "", win::WS_POPUP | win::WS_VISIBLE, 0, 0, 100000,
                                                   100000, nullptr, 0, nullptr);
        win::UpdateWindow(hwnd);
        win::DestroyWindow(hwnd);
    }
}
BENCHMARK(BM_WindowAskedToBe100000px)->Unit(benchmark::kMillisecond);

}  // namespace
