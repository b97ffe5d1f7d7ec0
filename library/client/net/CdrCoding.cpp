/*
 * Writes and reads the basic CDR values that records are built from, over ACE streams fixed to
 * little-endian. Writers put explicit zero padding before an aligned value; readers leave the
 * skipping of padding to ACE. Lengths and counts are signed 16-bit fields, checked before they are
 * written or used to size anything. A failed read shows in the stream's good bit, which is the
 * only sign the void readers give.
 */
#include "library/client/net/CdrCoding.h"

#include "library/client/net/CdrStreams.h"
#include "library/common/TextEncoding.h"

namespace tavlin {
namespace {

constexpr ACE_CDR::Octet kMajor = 1;
constexpr ACE_CDR::Octet kMinor = 2;
constexpr size_t kMemcpyTradeoff = 256;

// ACE leaves padding bytes unwritten; write them as zeros before an aligned value.
void ZeroPad(ACE_OutputCDR& out, size_t alignment) {
    // The outer remainder turns a full step into none: with alignment 4, length 6 gives 2 bytes
    // and length 8 gives 0.
    size_t pad = (alignment - out.total_length() % alignment) % alignment;
    for (; pad > 0; --pad) {
        out.write_octet(0);
    }
}

}  // namespace

CdrOutput::CdrOutput()
    : ACE_OutputCDR(static_cast<size_t>(0), ACE_CDR::BYTE_ORDER_LITTLE_ENDIAN, nullptr, nullptr, nullptr,
                    kMemcpyTradeoff, kMajor, kMinor) {}

CdrInput::CdrInput(const char* data, size_t size)
    : ACE_InputCDR(static_cast<size_t>(0), ACE_CDR::BYTE_ORDER_LITTLE_ENDIAN, kMajor, kMinor) {
    // Alignment is counted by address: copy the bytes to an 8-aligned start.
    ACE_Message_Block aligned(size + ACE_CDR::MAX_ALIGNMENT);
    // Moves the start up by at most 7 bytes, which the MAX_ALIGNMENT spare bytes allow for.
    ACE_CDR::mb_align(&aligned);
    aligned.copy(data, size);
    reset(&aligned, ACE_CDR::BYTE_ORDER_LITTLE_ENDIAN);
}

CdrInput::CdrInput(const ACE_Message_Block* block)
    : ACE_InputCDR(block, ACE_CDR::BYTE_ORDER_LITTLE_ENDIAN, kMajor, kMinor) {}

bool CdrGood(const ACE_OutputCDR& out) { return out.good_bit(); }
bool CdrGood(const ACE_InputCDR& in) { return in.good_bit(); }

void CdrFail(ACE_InputCDR& in) {
    // Skipping past the end is the stream's own way to turn its good bit off.
    in.skip_bytes(in.length() + 1);
}

std::string CdrBytes(const ACE_OutputCDR& out) {
    std::string bytes;
    bytes.reserve(out.total_length());
    for (const ACE_Message_Block* block = out.begin(); block != nullptr; block = block->cont()) {
        bytes.append(block->rd_ptr(), block->length());
    }
    return bytes;
}

void CdrWriteInt(ACE_OutputCDR& out, const int32_t& value) {
    ZeroPad(out, 4);
    out.write_long(value);
}

// On failure value keeps what it held, so the caller must check CdrGood.
void CdrReadInt(ACE_InputCDR& in, int32_t& value) {
    ACE_CDR::Long read = 0;
    if (in.read_long(read)) {
        value = read;
    }
}

void CdrWriteShort(ACE_OutputCDR& out, const uint16_t& value) {
    ZeroPad(out, 2);
    out.write_ushort(value);
}

void CdrReadShort(ACE_InputCDR& in, uint16_t& value) {
    ACE_CDR::UShort read = 0;
    if (in.read_ushort(read)) {
        value = read;
    }
}

bool CdrWriteString(ACE_OutputCDR& out, const std::string& value) {
    std::string gbk;
    Utf8ToGbk(value, gbk, Unconvertible::Replace);
    // The limit applies to the GBK size: 16000 common Chinese characters take 48000 bytes in UTF-8
    // but 32000 in GBK, and pass.
    if (gbk.size() > kCdrMaxCount) {
        return false;
    }
    ZeroPad(out, 2);
    out.write_short(static_cast<ACE_CDR::Short>(gbk.size()));
    if (!gbk.empty()) {
        out.write_char_array(gbk.data(), gbk.size());
    }
    return out.good_bit();
}

bool CdrReadString(ACE_InputCDR& in, std::string& value) {
    ACE_CDR::Short length = 0;
    if (!in.read_short(length)) {
        return false;
    }
    if (length < 0 || static_cast<size_t>(length) > in.length()) {
        CdrFail(in);
        return false;
    }
    std::string_view gbk(in.rd_ptr(), static_cast<size_t>(length));
    std::string utf8;
    GbkToUtf8(gbk, utf8, Unconvertible::Replace);
    in.skip_bytes(static_cast<size_t>(length));
    value += utf8;
    return in.good_bit();
}

bool CdrWriteCount(ACE_OutputCDR& out, size_t count) {
    if (count > kCdrMaxCount) {
        return false;
    }
    ZeroPad(out, 2);
    out.write_short(static_cast<ACE_CDR::Short>(count));
    return out.good_bit();
}

bool CdrReadCount(ACE_InputCDR& in, int32_t& count, size_t minElementBytes) {
    count = 0;
    ACE_CDR::Short read = 0;
    if (!in.read_short(read)) {
        return false;
    }
    // With minElementBytes 4 and 20 bytes left, a count of 5 passes and 6 fails. Padding is not
    // counted, so this is only a lower bound on the bytes needed.
    if (read < 0 || static_cast<size_t>(read) * minElementBytes > in.length()) {
        CdrFail(in);
        return false;
    }
    count = read;
    return true;
}

bool CdrWriteIntSequence(ACE_OutputCDR& out, const std::vector<int32_t>& values) {
    return CdrWriteSequence(out, values);
}

bool CdrReadIntSequence(ACE_InputCDR& in, std::vector<int32_t>& values) {
    return CdrReadSequence(in, values, 4);
}

bool CdrWriteStringSequence(ACE_OutputCDR& out, const std::vector<std::string>& values) {
    return CdrWriteSequence(out, values);
}

bool CdrReadStringSequence(ACE_InputCDR& in, std::vector<std::string>& values) {
    // An empty string still takes its 2-byte length, hence the minimum of 2.
    return CdrReadSequence(in, values, 2);
}

}  // namespace tavlin
