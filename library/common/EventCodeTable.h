#pragma once

#include <cstddef>
#include <cstdint>

// Each channel lists its codes once as X(Name, number); the list yields the enumeration and the
// name table that logs use. Two names may share one number; a lookup gives the first.
#define TAVLIN_EVENT_CODE_ENUMERATOR(name, number) name = number,
#define TAVLIN_EVENT_CODE_ENTRY(name, number) {number, #name},

namespace tavlin {

struct EventCodeName {
    int32_t code;
    const char* name;
};

// The first name of the code in the table, or null.
template <std::size_t N>
const char* FindEventCodeName(const EventCodeName (&table)[N], int32_t code) {
    for (const EventCodeName& entry : table) {
        if (entry.code == code) return entry.name;
    }
    return nullptr;
}

}  // namespace tavlin
