/*
 * Keeps a process-wide map from table ids to accelerator rows and turns a key message into a
 * WM_COMMAND sent to a window. Tables are added first and looked up by id; the span found is then
 * passed to the translation, which reads the rows without taking the lock.
 */
#include "platform/ui/Accelerator.h"

#include <map>
#include <mutex>

#include "platform/win/Window.h"

namespace ui {
namespace {

std::mutex gMutex;
// Holds views, not copies of the rows, so the arrays behind them must outlive their use; callers
// lock gMutex first.
std::map<uint32_t, std::span<const ACCEL>>& Tables() {
    static std::map<uint32_t, std::span<const ACCEL>> tables;
    return tables;
}

uint8_t HeldModifiers() {
    uint8_t held = 0;
    if (win::GetKeyState(win::VK_SHIFT) < 0) held |= FSHIFT;
    if (win::GetKeyState(win::VK_CONTROL) < 0) held |= FCONTROL;
    if (win::GetKeyState(win::VK_MENU) < 0) held |= FALT;
    return held;
}

bool Matches(const ACCEL& row, const win::MSG& msg, uint8_t held) {
    if (row.fVirt & FVIRTKEY) {
        const bool keyDown = msg.message == win::WM_KEYDOWN || msg.message == win::WM_SYSKEYDOWN;
        // Exact equality: a Ctrl+S row masks to 0x08, so Ctrl+Shift+S, held as 0x0C, does not
        // match.
        return keyDown && msg.wParam == row.key && (row.fVirt & (FSHIFT | FCONTROL | FALT)) == held;
    }
    const bool character = msg.message == win::WM_CHAR || msg.message == win::WM_SYSCHAR;
    return character && msg.wParam == row.key && ((row.fVirt & FALT) != 0) == ((held & FALT) != 0);
}

}  // namespace

void AddAcceleratorTables(std::span<const AcceleratorTable> tables) {
    std::lock_guard<std::mutex> lock(gMutex);
    for (const AcceleratorTable& table : tables) Tables()[table.id] = table.entries;
}

std::span<const ACCEL> LoadAccelerators(uint32_t id) {
    std::lock_guard<std::mutex> lock(gMutex);
    auto found = Tables().find(id);
    return found == Tables().end() ? std::span<const ACCEL>() : found->second;
}

bool TranslateAccelerator(HWND hwnd, std::span<const ACCEL> table, const win::MSG* msg) {
    if (!hwnd || !msg) return false;
    const uint8_t held = HeldModifiers();
    for (const ACCEL& row : table) {
        if (!Matches(row, *msg, held)) continue;
        // The first matching row wins, so row order decides between duplicates.
        win::SendMessage(hwnd, win::WM_COMMAND, MAKEWPARAM(row.cmd, 1), 0);
        return true;
    }
    return false;
}

}  // namespace ui
