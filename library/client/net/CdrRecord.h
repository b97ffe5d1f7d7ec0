#pragma once

// Coding of plain message records. A record lists its wire fields once, in wire order:
//   template <class Self> static auto Wire(Self& self) { return std::tie(self.seqId, self.result); }
// and gets CdrWrite / CdrRead from here; fields are integers, strings, short values, nested
// records and vectors of any of them (a 16-bit count, then the elements).

#include <cstdint>
#include <string>
#include <tuple>
#include <type_traits>
#include <vector>

#include "library/client/net/CdrCoding.h"

namespace tavlin {

inline bool CdrWrite(ACE_OutputCDR& out, const uint16_t& value) {
    CdrWriteShort(out, value);
    return CdrGood(out);
}
inline bool CdrRead(ACE_InputCDR& in, uint16_t& value) {
    CdrReadShort(in, value);
    return CdrGood(in);
}

// Fewest wire bytes one element can take: bounds a count read from the wire.
template <class T>
constexpr size_t CdrMinBytes() {
    return std::is_same_v<T, int32_t> ? 4 : 2;
}

template <class T>
bool CdrWrite(ACE_OutputCDR& out, const std::vector<T>& values) {
    return CdrWriteSequence(out, values);
}
template <class T>
bool CdrRead(ACE_InputCDR& in, std::vector<T>& values) {
    return CdrReadSequence(in, values, CdrMinBytes<T>());
}

template <class R>
concept CdrWireRecord = requires(R& record) {
    R::Wire(record);
};

template <CdrWireRecord R>
bool CdrWrite(ACE_OutputCDR& out, const R& record) {
    return std::apply([&out](const auto&... field) { return (CdrWrite(out, field) && ...); },
                      R::Wire(record));
}

// The string reader appends: a field is emptied first so that reading replaces it.
template <class T>
bool CdrReadField(ACE_InputCDR& in, T& field) {
    if constexpr (std::is_same_v<T, std::string>) {
        field.clear();
    }
    return CdrRead(in, field);
}

// Replaces every wire field; stops at the first field that cannot be read.
template <CdrWireRecord R>
bool CdrRead(ACE_InputCDR& in, R& record) {
    return std::apply([&in](auto&... field) { return (CdrReadField(in, field) && ...); }, R::Wire(record));
}

}  // namespace tavlin
