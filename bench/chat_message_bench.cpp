// The chat message window: appending one record to a window opened over 5,000 records of the chat
// log, beside appending one record to an empty window, in the same run. Flat when only the new
// record is laid out (goal: at most twice the empty window's append). A flood of 10,000 records into
// one window, whose oldest records are dropped past the window's bound: the cost a record and the
// characters the window holds at the end.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "bench/BenchSupport.h"
#include "library/client/chat/ChatMessageItem.h"
#include "library/client/chat/ChatMessageWnd.h"
#include "library/client/net/ChatRecords.h"
#include "platform/ui/StringTable.h"
#include "platform/win/Display.h"
#include "platform/win/Window.h"
#include "tavlin_client/resources/ProgramResources.h"

namespace {

constexpr int64_t kNoon = 1797165296;

std::unique_ptr<tavlin::ChatMessageItem> Line(int i) {
    tavlin::ServerChatInf chat;
    chat.fromUserId = 2000 + i % 3;
    chat.text = "line " + std::to_string(i) + " 今天一起去公园散步吗?";
    chat.textLength = static_cast<int32_t>(chat.text.size());
    return std::make_unique<tavlin::UserChatMsg>(chat, "ana", "", kNoon + i);
}

// A message window holding `records` records of the log.
struct MessageWindow {
    tavlin::ChatMessageWnd* window = nullptr;

    explicit MessageWindow(int records) {
        window = new tavlin::ChatMessageWnd(nullptr);  // deletes itself when destroyed
        if (!window->Create(tavlin::ChatMessageWnd::kTemplateId, nullptr)) {
            delete window;
            window = nullptr;
            return;
        }
        window->ShowWindow(win::SW_SHOWNOACTIVATE);
        for (int i = 0; i < records; ++i) window->AddMessage(*Line(i));
    }
    ~MessageWindow() {
        if (window) window->DestroyWindow();
    }
};

void AppendOne(benchmark::State& state, int records) {
    MessageWindow message(records);
    if (!message.window) {
        state.SkipWithError("no message window");
        return;
    }
    const auto line = Line(records);
    for (auto _ : state) message.window->AddMessage(*line);
}

}  // namespace

void Setup() {
    static const bool ready = [] {
        bench::PinToOneCore();
        win::UseDisplayBackend(win::CreateHeadlessBackend(1024, 768));
        tavlin::resources::RegisterProgramResources();
        ui::SetStringLanguage(ui::kLanguageChinese);
        return true;
    }();
    (void)ready;
}

void AppendToEmptyWindow(benchmark::State& state) {
    Setup();
    AppendOne(state, 0);
}

void AppendOver5000Records(benchmark::State& state) {
    Setup();
    AppendOne(state, 5000);
}

void FloodOf10000Records(benchmark::State& state) {
    Setup();
    constexpr int kRecords = 10000;
    std::vector<std::unique_ptr<tavlin::ChatMessageItem>> lines;
    for (int i = 0; i < kRecords; ++i) lines.push_back(Line(i));
    int length = 0;
    for (auto _ : state) {
        MessageWindow message(0);
        if (!message.window) {
            state.SkipWithError("no message window");
            return;
        }
        for (const auto& line : lines) message.window->AddMessage(*line);
        length = message.window->GetCtrl().GetTextLength();
    }
    state.SetItemsProcessed(state.iterations() * kRecords);
    state.counters["characters_held"] = length;
}

BENCHMARK(AppendToEmptyWindow)->Unit(benchmark::kMicrosecond);
BENCHMARK(AppendOver5000Records)->Unit(benchmark::kMicrosecond);
BENCHMARK(FloodOf10000Records)->Unit(benchmark::kMillisecond)->Iterations(1);
