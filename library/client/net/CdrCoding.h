#pragma once

// Value coders of the service's CDR records: little-endian, alignment counted from the stream start,
// padding written as zeros, strings converted UTF-8 <-> GBK. Records provide
//   bool CdrWrite(ACE_OutputCDR&, const Record&)   and   bool CdrRead(ACE_InputCDR&, Record&)
// in namespace tavlin; the sequence templates and the links find them by name.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class ACE_InputCDR;
class ACE_OutputCDR;

namespace tavlin {

// Largest string length (in GBK bytes) and sequence count the 16-bit fields can carry.
constexpr size_t kCdrMaxCount = 32767;

bool CdrGood(const ACE_OutputCDR& out);
bool CdrGood(const ACE_InputCDR& in);
// Marks an input stream as failed: every later read fails.
void CdrFail(ACE_InputCDR& in);
// Every byte written so far, padding included, as one string.
std::string CdrBytes(const ACE_OutputCDR& out);

void CdrWriteInt(ACE_OutputCDR& out, const int32_t& value);
void CdrReadInt(ACE_InputCDR& in, int32_t& value);
// Unsigned 16-bit values: command codes and the short enumerations of some records.
void CdrWriteShort(ACE_OutputCDR& out, const uint16_t& value);
void CdrReadShort(ACE_InputCDR& in, uint16_t& value);

// Writes the GBK form of a UTF-8 string; false, with nothing written, when it is longer than
// kCdrMaxCount bytes (the caller must then drop the record).
bool CdrWriteString(ACE_OutputCDR& out, const std::string& value);
// Appends the UTF-8 form of the string read. A negative length or one beyond the bytes left fails.
bool CdrReadString(ACE_InputCDR& in, std::string& value);

// Count field of a sequence: false (nothing written) above kCdrMaxCount.
bool CdrWriteCount(ACE_OutputCDR& out, size_t count);
// Reads a count; fails the stream when it is negative or when count elements of at least
// minElementBytes each cannot fit in the bytes left, so nothing is reserved for a lie.
bool CdrReadCount(ACE_InputCDR& in, int32_t& count, size_t minElementBytes);

inline bool CdrWrite(ACE_OutputCDR& out, const int32_t& value) {
    CdrWriteInt(out, value);
    return CdrGood(out);
}
inline bool CdrRead(ACE_InputCDR& in, int32_t& value) {
    CdrReadInt(in, value);
    return CdrGood(in);
}
inline bool CdrWrite(ACE_OutputCDR& out, const std::string& value) { return CdrWriteString(out, value); }
inline bool CdrRead(ACE_InputCDR& in, std::string& value) { return CdrReadString(in, value); }

// A 16-bit count, then every element with its own CdrWrite.
template <class T>
bool CdrWriteSequence(ACE_OutputCDR& out, const std::vector<T>& values) {
    if (!CdrWriteCount(out, values.size())) {
        return false;
    }
    bool ok = true;
    for (const T& value : values) {
        ok = CdrWrite(out, value) && ok;
    }
    return ok && CdrGood(out);
}

// Empties values, then reads the count and that many fresh elements with their own CdrRead.
template <class T>
bool CdrReadSequence(ACE_InputCDR& in, std::vector<T>& values, size_t minElementBytes) {
    values.clear();
    int32_t count = 0;
    if (!CdrReadCount(in, count, minElementBytes)) {
        return false;
    }
    values.reserve(static_cast<size_t>(count));
    for (int32_t i = 0; i < count && CdrGood(in); ++i) {
        T value{};
        CdrRead(in, value);
        values.push_back(std::move(value));
    }
    return CdrGood(in);
}

bool CdrWriteIntSequence(ACE_OutputCDR& out, const std::vector<int32_t>& values);
bool CdrReadIntSequence(ACE_InputCDR& in, std::vector<int32_t>& values);
bool CdrWriteStringSequence(ACE_OutputCDR& out, const std::vector<std::string>& values);
bool CdrReadStringSequence(ACE_InputCDR& in, std::vector<std::string>& values);

}  // namespace tavlin
