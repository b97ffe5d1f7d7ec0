/*
 * Formats failed assertions and hands them to the prompt hook, or to the debug output when no hook
 * is set. The enabled switch is read from the configuration on first use and then cached; Fail
 * itself does not consult it.
 */
#include "library/common/Assert.h"

#include <atomic>

#include "library/common/ConfigInstance.h"
#include "platform/sys/DebugOutput.h"

namespace tavlin {

namespace {

constexpr int kUnread = -1;
std::atomic<int> gEnabled{kUnread};
std::atomic<Assertion::PromptHook> gPromptHook{nullptr};

}  // namespace

bool Assertion::IsEnabled() {
    int enabled = gEnabled.load(std::memory_order_acquire);
    if (enabled == kUnread) {
        const int read = gSysCfg->GetBool("DebugOption", "QA_ASSERT", false) ? 1 : 0;
        // Stores the configured value only while the switch is still unread, so a SetEnabled call
        // made during the read wins; the load after it picks up whichever value stands.
        gEnabled.compare_exchange_strong(enabled, read, std::memory_order_acq_rel);
        enabled = gEnabled.load(std::memory_order_acquire);
    }
    return enabled == 1;
}

void Assertion::SetEnabled(bool enabled) {
    gEnabled.store(enabled ? 1 : 0, std::memory_order_release);
}

void Assertion::SetPromptHook(PromptHook hook) {
    gPromptHook.store(hook, std::memory_order_release);
}

std::string Assertion::FormatText(const char* condition, const char* file, int line) {
    std::string text = "Assert:mark bug:";
    text += condition;
    text += file;
    text += ':';
    text += std::to_string(line);
    return text;
}

void Assertion::Fail(const char* condition, const char* file, int line) {
    const std::string text = FormatText(condition, file, line);
    // Loaded once, so the pointer tested is the one called even if SetPromptHook changes it
    // meanwhile.
    if (PromptHook hook = gPromptHook.load(std::memory_order_acquire)) {
        hook(text);
    } else {
        sys::OutputDebugString(text + "\n");
    }
}

}  // namespace tavlin
