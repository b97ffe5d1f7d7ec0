#pragma once

#include <cstdint>
#include <span>

#include "platform/ui/Constants.h"

// Accelerator tables: (modifiers, key, command) rows; a matching key press becomes WM_COMMAND with
// the command in the low word and 1 in the high word, and the key is consumed.
namespace ui {

constexpr uint8_t FVIRTKEY = 0x01, FNOINVERT = 0x02, FSHIFT = 0x04, FCONTROL = 0x08, FALT = 0x10;

struct ACCEL {
    uint8_t fVirt = 0;  // FVIRTKEY: `key` is a virtual key with exactly these modifiers; else a character
    uint16_t key = 0;
    uint16_t cmd = 0;
};

struct AcceleratorTable {
    uint32_t id = 0;
    std::span<const ACCEL> entries;
};

void AddAcceleratorTables(std::span<const AcceleratorTable> tables);
// Empty for an unknown id.
std::span<const ACCEL> LoadAccelerators(uint32_t id);

// Sends WM_COMMAND to `hwnd` for a key message that matches a row; true when one matched.
bool TranslateAccelerator(HWND hwnd, std::span<const ACCEL> table, const win::MSG* msg);

}  // namespace ui
