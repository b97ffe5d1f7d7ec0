#include "library/client/chat/ChatMessageItem.h"

#include <tinyxml.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstring>
#include <ctime>
#include <istream>
#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#elif defined(__SSE2__)
#include <emmintrin.h>
#endif
#include <ostream>

#include "library/client/net/ChatRecords.h"
#include "library/common/Aes.h"
#include "library/common/ClientOptions.h"
#include "library/common/ConfigInstance.h"
#include "library/common/Helper.h"
#include "library/common/KeyValueParams.h"
#include "library/common/Logger.h"
#include "library/common/TextEncoding.h"

namespace tavlin {

namespace {

// Strings of the chat log texts.
constexpr int32_t kPrivatePrefixString = 356;
constexpr int32_t kUserEnterString = 405;
constexpr int32_t kUserLeaveString = 406;
constexpr int32_t kSeparatorString = 408;
constexpr int32_t kDailyAlarmString = 409;
constexpr int32_t kSystemMessageString = 421;

// Section types of history pages.
constexpr int32_t kSectionText = 1;
constexpr int32_t kSectionSelf = 2;
constexpr int32_t kSectionOther = 3;
constexpr int32_t kSectionSystem = 4;

constexpr const char* kHiddenText = "*****";
constexpr const char* kHtmlIndent = "&nbsp;&nbsp;";

win::COLORREF SystemColor() {
    return gSysCfg->GetColor(gClientConst.CONST_SEC, "CHAT_SYSTEM_COLOR", 0xFF0000);
}
win::COLORREF CommonColor() { return gSysCfg->GetColor(gClientConst.CONST_SEC, "CHAT_COMMON_COLOR", 0x000000); }

std::string FormatTime(int64_t time, const char* format) {
    const std::time_t value = static_cast<std::time_t>(time);
    std::tm local{};
    if (static_cast<int64_t>(value) != time || !localtime_r(&value, &local)) return {};
    char buffer[128];
    const size_t length = std::strftime(buffer, sizeof(buffer), format, &local);
    return std::string(buffer, length);
}

bool IsSpace(char c) {
    const auto byte = static_cast<unsigned char>(c);
    return byte < 0x80 ? byte == ' ' || (byte >= '\t' && byte <= '\r') : std::isspace(byte) != 0;
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

int64_t ToInt64(std::string_view text) {
    size_t i = 0;
    while (i < text.size() && IsSpace(text[i])) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
    uint64_t value = 0;
    for (; i < text.size() && IsDigit(text[i]); ++i) {
        if (value > (uint64_t(INT64_MAX) - 9) / 10) return 0;
        value = value * 10 + uint64_t(text[i] - '0');
    }
    return negative ? -static_cast<int64_t>(value) : static_cast<int64_t>(value);
}

int32_t ToInt32(std::string_view text) {
    const int64_t value = ToInt64(text);
    return value < INT32_MIN || value > INT32_MAX ? 0 : static_cast<int32_t>(value);
}

int64_t ReadInt64(const RecordFields& fields, std::string_view key) {
    return ToInt64(fields.Get(key));
}

int32_t ReadInt32(const RecordFields& fields, std::string_view key) {
    return ToInt32(fields.Get(key));
}

bool IsBlank(char c) {
    return c == ' ' || (c >= '\t' && c <= '\r');
}

// Reads a record text as the writer writes it, 64 bytes at a time: fields "key" or "key=value"
// between ";" without quotes, escapes or zero bytes, none empty or starting with a blank or a byte
// outside printable ASCII, none with a second "=", the last not "key=", and a last "Type" key whose
// value is digits. Any other text is read the long way.
class WrittenText {
public:
    explicit WrittenText(std::string_view text) : mText(text) {}

    // The bytes from `at` as bit masks: ";", "=", escapes, quotes and zero bytes, bytes that may not
    // start a key, and "T" (or only those a "Type" may start at); no bit past the text's end. False
    // when they cannot be the writer's.
    bool Read(size_t at, uint64_t semicolons, uint64_t equals, uint64_t others, uint64_t notKeys,
              uint64_t ts) {
        if (others != 0) return false;
        const uint64_t stops = semicolons | equals;
        const uint64_t starts = semicolons << 1 | mFieldCarry;
        mFieldCarry = semicolons >> 63;
        if ((starts & (stops | notKeys)) != 0) return false;
        // The stop that follows each "=": adding the bit after it to the bits that are no stop
        // carries it to that stop, which must be a ";".
        uint64_t next = 0;
        const bool over = __builtin_add_overflow(~stops, equals << 1, &next);
        const bool overAgain = __builtin_add_overflow(next, mEqualCarry, &next);
        if ((next & equals) != 0) return false;
        mEqualCarry = (over || overAgain || (equals >> 63) != 0) ? 1 : 0;
        for (uint64_t keys = starts & ts; keys != 0; keys &= keys - 1) {
            const size_t field = at + static_cast<size_t>(__builtin_ctzll(keys));
            if (mText.size() - field < 4 || std::memcmp(mText.data() + field, "Type", 4) != 0) continue;
            // "Type" with blanks after it, or bare, is "Type" as well.
            if (field + 4 == mText.size() || mText[field + 4] == ';' || IsBlank(mText[field + 4])) return false;
            if (mText[field + 4] == '=') mType = field + 5;
        }
        return true;
    }

    // The kind once every byte was read.
    bool Kind(int32_t& kind) const {
        if (mType == std::string_view::npos) return false;
        size_t end = mType;
        while (end < mText.size() && IsDigit(mText[end])) ++end;
        if (end == mType || (end < mText.size() && mText[end] != ';')) return false;
        if (end - mType > 9) {
            kind = ToInt32(mText.substr(mType, end - mType));
            return true;
        }
        // Nine digits and fewer fit.
        kind = 0;
        for (size_t i = mType; i < end; ++i) kind = kind * 10 + (mText[i] - '0');
        return true;
    }

private:
    std::string_view mText;
    uint64_t mFieldCarry = 1;  // the text starts a field
    uint64_t mEqualCarry = 0;
    size_t mType = std::string_view::npos;  // of the last "Type" value
};

bool EndsWritten(std::string_view text) { return !text.empty() && text.back() != ';' && text.back() != '='; }

#if defined(__x86_64__) && defined(__GNUC__)
// The same with 64-byte registers where the processor has them.
__attribute__((target("avx512bw"))) bool WideWrittenTextKind(std::string_view text, int32_t& kind) {
    if (!EndsWritten(text)) return false;
    WrittenText reader(text);
    // Zero bytes, quotes and escapes have low nibbles of their own: one look-up by the low nibble finds
    // them (0x00 at 0, '"' at 2, '\\' at 12, 0xFF elsewhere).
    const __m512i others = _mm512_set4_epi32(int32_t(0xFFFFFF5C), -1, -1, int32_t(0xFF22FF00));
    const __m512i semicolon = _mm512_set1_epi8(';');
    const __m512i equal = _mm512_set1_epi8('=');
    const __m512i t = _mm512_set1_epi8('T');
    const __m512i y = _mm512_set1_epi8('y');
    const __m512i keyFloor = _mm512_set1_epi8(0x21);
    const __m512i keyRange = _mm512_set1_epi8(0x7E - 0x21);
    for (size_t at = 0; at < text.size(); at += 64) {
        const size_t rest = text.size() - at;
        const __mmask64 valid = rest >= 64 ? ~__mmask64{0} : (__mmask64{1} << rest) - 1;
        const __m512i bytes = _mm512_maskz_loadu_epi8(valid, text.data() + at);
        // "T" before "y": the other keys the writer writes with "T" are passed at once.
        const __m512i next =
            _mm512_maskz_loadu_epi8(rest > 64 ? ~__mmask64{0} : valid >> 1, text.data() + at + 1);
        const __mmask64 ts =
            _mm512_mask_cmpeq_epi8_mask(_mm512_mask_cmpeq_epi8_mask(valid, bytes, t), next, y);
        // The bytes that may not start a key, outside 0x21 to 0x7E, by one unsigned comparison.
        if (!reader.Read(at, _mm512_mask_cmpeq_epi8_mask(valid, bytes, semicolon),
                         _mm512_mask_cmpeq_epi8_mask(valid, bytes, equal),
                         _mm512_mask_cmpeq_epi8_mask(valid, _mm512_shuffle_epi8(others, bytes), bytes),
                         _mm512_mask_cmpgt_epu8_mask(valid, _mm512_sub_epi8(bytes, keyFloor), keyRange), ts))
            return false;
    }
    return reader.Kind(kind);
}

// The same with 32-byte registers, `readable` bytes at the text's start readable: zero bytes, quotes,
// escapes and field starts that may not start a key are found in the registers. A last stretch of
// less than 64 bytes is read where it lies when the bytes after it are readable, else among bytes that
// are none of the kinds.
__attribute__((target("avx2"))) bool MiddleWrittenTextKind(std::string_view text, size_t readable,
                                                           int32_t& kind) {
    if (!EndsWritten(text)) return false;
    WrittenText reader(text);
    // As above: zero bytes, quotes and escapes by one look-up by the low nibble.
    const __m256i others = _mm256_set_epi32(int32_t(0xFFFFFF5C), -1, -1, int32_t(0xFF22FF00),
                                            int32_t(0xFFFFFF5C), -1, -1, int32_t(0xFF22FF00));
    const __m256i semicolon = _mm256_set1_epi8(';');
    const __m256i equal = _mm256_set1_epi8('=');
    const __m256i t = _mm256_set1_epi8('T');
    const __m256i y = _mm256_set1_epi8('y');
    const __m256i keyFloor = _mm256_set1_epi8(0x21);
    const __m256i del = _mm256_set1_epi8(0x7F);
    // The 32 bytes before the ones read, for the byte before each: a ";" before the text's first.
    __m256i before = semicolon;
    __m256i bad = _mm256_setzero_si256();
    const __m256i index = _mm256_setr_epi8(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18,
                                           19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31);
    char tail[64];
    for (size_t at = 0; at < text.size(); at += 64) {
        const char* bytes = text.data() + at;
        const size_t rest = text.size() - at;
        if (rest < 64 && readable - at < 64) {
            std::memset(tail, 'a', sizeof(tail));
            std::memcpy(tail, bytes, rest);
            bytes = tail;
        }
        // Bytes past the text's end, read where they can be, count for nothing.
        const __m256i end = _mm256_set1_epi8(static_cast<char>(std::min<size_t>(rest, 64)));
        uint64_t masks[4] = {};
        for (int i = 0; i < 2; ++i) {
            const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(bytes + 32 * i));
            const __m256i previous = _mm256_alignr_epi8(b, _mm256_permute2x128_si256(before, b, 0x21), 15);
            before = b;
            const __m256i semicolons = _mm256_cmpeq_epi8(b, semicolon);
            const __m256i equals = _mm256_cmpeq_epi8(b, equal);
            // Signed: bytes from 0x80 are below 0x21 as well.
            const __m256i notKey =
                _mm256_or_si256(_mm256_or_si256(_mm256_cmpgt_epi8(keyFloor, b), _mm256_cmpeq_epi8(b, del)),
                                _mm256_or_si256(semicolons, equals));
            const __m256i inText =
                _mm256_cmpgt_epi8(end, _mm256_add_epi8(index, _mm256_set1_epi8(char(32 * i))));
            const __m256i odd =
                _mm256_or_si256(_mm256_cmpeq_epi8(_mm256_shuffle_epi8(others, b), b),
                                _mm256_and_si256(_mm256_cmpeq_epi8(previous, semicolon), notKey));
            bad = _mm256_or_si256(bad, _mm256_and_si256(odd, inText));
            const __m256i kinds[4] = {semicolons, equals, _mm256_cmpeq_epi8(b, t), _mm256_cmpeq_epi8(b, y)};
            for (int k = 0; k < 4; ++k)
                masks[k] |= uint64_t(uint32_t(_mm256_movemask_epi8(kinds[k]))) << (32 * i);
        }
        if (rest < 64)
            for (uint64_t& mask : masks) mask &= (uint64_t{1} << rest) - 1;
        // "T" before "y", or before the next bytes.
        const uint64_t ts = masks[2] & (masks[3] >> 1 | uint64_t{1} << 63);
        if (!reader.Read(at, masks[0], masks[1], 0, 0, ts)) return false;
    }
    return _mm256_testz_si256(bad, bad) && reader.Kind(kind);
}
#endif

bool NarrowWrittenTextKind(std::string_view text, int32_t& kind) {
    if (!EndsWritten(text)) return false;
    WrittenText reader(text);
    char tail[64];
    for (size_t at = 0; at < text.size(); at += 64) {
        const char* bytes = text.data() + at;
        if (text.size() - at < 64) {
            // The last bytes among bytes that are none of the kinds.
            std::memset(tail, 'a', sizeof(tail));
            std::memcpy(tail, bytes, text.size() - at);
            bytes = tail;
        }
        uint64_t masks[5] = {};
#if defined(__SSE2__)
        const __m128i semicolon = _mm_set1_epi8(';');
        const __m128i equal = _mm_set1_epi8('=');
        const __m128i escape = _mm_set1_epi8('\\');
        const __m128i quote = _mm_set1_epi8('"');
        const __m128i zero = _mm_setzero_si128();
        const __m128i keyFloor = _mm_set1_epi8(0x21);
        const __m128i del = _mm_set1_epi8(0x7F);
        const __m128i t = _mm_set1_epi8('T');
        for (int i = 0; i < 4; ++i) {
            const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + 16 * i));
            const __m128i kinds[5] = {
                _mm_cmpeq_epi8(b, semicolon), _mm_cmpeq_epi8(b, equal),
                _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(b, escape), _mm_cmpeq_epi8(b, quote)), _mm_cmpeq_epi8(b, zero)),
                // Signed: bytes from 0x80 are below 0x21 as well.
                _mm_or_si128(_mm_cmplt_epi8(b, keyFloor), _mm_cmpeq_epi8(b, del)), _mm_cmpeq_epi8(b, t)};
            for (int k = 0; k < 5; ++k)
                masks[k] |= uint64_t(uint32_t(_mm_movemask_epi8(kinds[k]))) << (16 * i);
        }
#else
        for (int i = 0; i < 64; ++i) {
            const auto c = static_cast<unsigned char>(bytes[i]);
            masks[0] |= uint64_t(c == ';') << i;
            masks[1] |= uint64_t(c == '=') << i;
            masks[2] |= uint64_t(c == '\\' || c == '"' || c == '\0') << i;
            masks[3] |= uint64_t(c <= ' ' || c >= 0x7F) << i;
            masks[4] |= uint64_t(c == 'T') << i;
        }
#endif
        if (!reader.Read(at, masks[0], masks[1], masks[2], masks[3], masks[4])) return false;
    }
    return reader.Kind(kind);
}

// The kind of a record text as the writer writes it (WrittenText); false for any other text.
bool WrittenTextKind(std::string_view text, int32_t& kind, size_t readable = 0) {
#if defined(__x86_64__) && defined(__GNUC__)
    static const bool wide = __builtin_cpu_supports("avx512bw");
    static const bool middle = __builtin_cpu_supports("avx2");
    if (wide) return WideWrittenTextKind(text, kind);
    if (middle) return MiddleWrittenTextKind(text, std::max(readable, text.size()), kind);
#endif
    return NarrowWrittenTextKind(text, kind);
}

// Stored texts are UTF-8; older files may hold GBK. Text that is neither keeps what it can.
std::string ReadText(const RecordFields& fields, std::string_view key) {
    std::string text(fields.Get(key));
    if (!ToUtf8FromForeign(text)) text = ReplaceMalformedUtf8(text);
    return text;
}

// The pairs of a parsed text.
class ParamsFields : public RecordFields {
public:
    explicit ParamsFields(const KeyValueParams& params) : mParams(params) {}
    std::string_view Get(std::string_view key) const override { return mParams.GetString(key); }

private:
    const KeyValueParams& mParams;
};

// The pairs of a plain text in its order: a key met again takes the new value.
class PairFields : public RecordFields {
public:
    explicit PairFields(const std::vector<std::pair<std::string_view, std::string_view>>& pairs)
        : mPairs(pairs) {}
    std::string_view Get(std::string_view key) const override {
        for (auto it = mPairs.rbegin(); it != mPairs.rend(); ++it)
            if (it->first == key) return it->second;
        return {};
    }

private:
    const std::vector<std::pair<std::string_view, std::string_view>>& mPairs;
};

std::string Text(int32_t id) { return Helper::LoadResourceString(id); }

}  // namespace

TiXmlElement* AddLine(TiXmlElement* parent) {
    return parent->LinkEndChild(new TiXmlElement("line"))->ToElement();
}

void AddSection(int32_t type, const std::string& text, TiXmlElement* line) {
    auto* section = new TiXmlElement("section");
    section->SetAttribute("type", type);
    section->LinkEndChild(new TiXmlText(ToXmlText(text)));
    line->LinkEndChild(section);
}

std::string HtmlEscape(const std::string& text) {
    std::string out = text;
    Helper::ReplaceAll(out, "&", "&amp;");
    Helper::ReplaceAll(out, "<", "&lt;");
    Helper::ReplaceAll(out, ">", "&gt;");
    return out;
}

void DecipherRecordText(std::string_view cipher, const Aes& aes, std::string& out) {
    out.clear();
    const size_t whole = cipher.size() / Aes::kBlockSize * Aes::kBlockSize;
    if (whole == 0) return;
    out.resize(whole);
    uint8_t* plain = reinterpret_cast<uint8_t*>(out.data());
    aes.DecryptBlocks(reinterpret_cast<const uint8_t*>(cipher.data()), plain, whole / Aes::kBlockSize);
    const size_t lengthByte = plain[0];
    // The text and its length byte end in the last block: the length lies in whole - 16 to whole - 1.
    const size_t low = whole - Aes::kBlockSize;
    const size_t length = std::min(low + (lengthByte + 256 - low % 256) % 256, whole - 1);
    out.erase(0, 1);
    out.resize(length);
}

void DecipherRecordText(const std::string& cipher, const std::string& key, std::string& out) {
    Aes aes;
    uint8_t keyBytes[Aes::kBlockSize] = {};
    std::memcpy(keyBytes, key.data(), std::min(key.size(), sizeof(keyBytes)));
    aes.SetKey(keyBytes, 128);
    DecipherRecordText(std::string_view(cipher), aes, out);
}

// ---- ChatMessageItem ----

ChatMessageItem::ChatMessageItem(const RecordFields& fields)
    : Type(ReadInt32(fields, "Type")), Time(ReadInt64(fields, "Time")) {}

std::string ChatMessageItem::ClockText() const {
    return FormatTime(Time, "%H:%M:%S");
}
std::string ChatMessageItem::DateTimeText() const {
    return FormatTime(Time, "%Y-%m-%d %H:%M:%S");
}
std::string ChatMessageItem::DateText() const {
    return FormatTime(Time, "%Y-%m-%d 00:00:00");
}

// ---- UserChatMsg ----

UserChatMsg::UserChatMsg(const ServerChatInf& chat, const std::string& fromUserName, const std::string& toUserName,
                         int64_t now)
    : ChatMessageItem(KindUserChatMsg, now),
      SendTime(now),
      Message(chat.text),
      FromUserId(chat.fromUserId),
      FromUserName(fromUserName),
      ToUserId(chat.toUserId),
      ToUserName(toUserName),
      AnimationId(chat.animationId),
      AnimationName(chat.animationName),
      ChatType(chat.chatType) {}

UserChatMsg::UserChatMsg(const RecordFields& fields)
    : ChatMessageItem(fields),
      SendTime(ReadInt64(fields, "SendTime")),
      Message(ReadText(fields, "Message")),
      FromUserId(ReadInt32(fields, "FromUserId")),
      FromUserName(ReadText(fields, "FromUserName")),
      ToUserId(ReadInt32(fields, "ToUserId")),
      ToUserName(ReadText(fields, "ToUserName")),
      AnimationId(ReadInt32(fields, "AnimationId")),
      AnimationName(ReadText(fields, "AnimationName")),
      ChatType(ReadInt32(fields, "ChatType")) {}

std::string UserChatMsg::GetDisplayText() const {
    std::string text;
    if (ChatType == 1) text += Text(kPrivatePrefixString);
    if (AnimationId != 0) text += "[" + AnimationName + "]";
    if (Message.empty()) return text;
    if (ChatType != 1 || Helper::IsSelf(FromUserId) || Helper::IsSelf(ToUserId))
        text += Message;
    else
        text += kHiddenText;
    return text;
}

std::string UserChatMsg::GetHeaderText() const { return FromUserName + " " + ClockText(); }

void UserChatMsg::ShowInMessageCtrl(std::vector<ChatTextSegment>& segments) const {
    segments.push_back({SystemColor(), GetHeaderText() + "\n"});
    segments.push_back({CommonColor(), GetDisplayText() + "\n"});
}

void UserChatMsg::WriteXml(TiXmlElement* page) const {
    const int32_t type = Helper::IsSelf(FromUserId) ? kSectionSelf : kSectionOther;
    TiXmlElement* header = AddLine(page);
    AddSection(type, HtmlEscape(FromUserName), header);
    AddSection(type, ClockText(), header);
    AddSection(kSectionText, kHtmlIndent + HtmlEscape(GetDisplayText()), AddLine(page));
}

void UserChatMsg::WriteText(std::ostream& out) const {
    out << GetHeaderText() << "\n" << "  " << GetDisplayText() << "\n";
}

void UserChatMsg::WriteParams(KeyValueParams& params) const {
    params.SetString("SendTime", std::to_string(SendTime));
    params.SetString("Message", Message);
    params.SetInt("FromUserId", FromUserId);
    params.SetString("FromUserName", FromUserName);
    params.SetInt("ToUserId", ToUserId);
    params.SetString("ToUserName", ToUserName);
    params.SetInt("AnimationId", AnimationId);
    params.SetString("AnimationName", AnimationName);
    params.SetInt("ChatType", ChatType);
}

// ---- UserEnter, UserLeave ----

UserPresenceNotice::UserPresenceNotice(int32_t type, int32_t userId, const std::string& userName, int64_t now)
    : ChatMessageItem(type, now), UserId(userId), UserName(userName) {}

UserPresenceNotice::UserPresenceNotice(const RecordFields& fields)
    : ChatMessageItem(fields), UserId(ReadInt32(fields, "UserId")), UserName(ReadText(fields, "UserName")) {}

int32_t UserPresenceNotice::NoticeStringId() const {
    return Type == KindUserLeave ? kUserLeaveString : kUserEnterString;
}

std::string UserPresenceNotice::NoticeText() const {
    return Text(kSystemMessageString) + UserName + Text(NoticeStringId()) + " " + ClockText();
}

void UserPresenceNotice::ShowInMessageCtrl(std::vector<ChatTextSegment>& segments) const {
    segments.push_back({SystemColor(), NoticeText() + "\n"});
}

void UserPresenceNotice::WriteXml(TiXmlElement* page) const {
    TiXmlElement* line = AddLine(page);
    AddSection(kSectionSystem, Text(kSystemMessageString), line);
    AddSection(kSectionSystem, HtmlEscape(UserName), line);
    AddSection(kSectionSystem, Text(NoticeStringId()), line);
    AddSection(kSectionSystem, ClockText(), line);
}

void UserPresenceNotice::WriteText(std::ostream& out) const { out << NoticeText() << "\n"; }

void UserPresenceNotice::WriteParams(KeyValueParams& params) const {
    params.SetInt("UserId", UserId);
    params.SetString("UserName", UserName);
}

// ---- RoomCreate, RoomClear, DailyAlarm ----

void RoomCreate::ShowInMessageCtrl(std::vector<ChatTextSegment>& segments) const {
    segments.push_back({CommonColor(), DateTimeText() + Text(kSeparatorString) + "\n", true});
}

void RoomCreate::WriteXml(TiXmlElement* page) const {
    AddSection(kSectionText, DateTimeText(), AddLine(page));
    AddSection(kSectionText, Text(kSeparatorString), AddLine(page));
}

void RoomCreate::WriteText(std::ostream& out) const {
    out << DateTimeText() << "\n" << Text(kSeparatorString) << "\n";
}

void RoomClear::ShowInMessageCtrl(std::vector<ChatTextSegment>& segments) const {
    segments.push_back({CommonColor(), Text(kSeparatorString) + "\n", true});
}

void RoomClear::WriteXml(TiXmlElement* page) const {
    AddSection(kSectionText, Text(kSeparatorString), AddLine(page));
    AddLine(page);
    AddLine(page);
}

void RoomClear::WriteText(std::ostream& out) const { out << Text(kSeparatorString) << "\n\n\n"; }

void DailyAlarm::ShowInMessageCtrl(std::vector<ChatTextSegment>& segments) const {
    segments.push_back({SystemColor(), Text(kDailyAlarmString)});
    segments.push_back({CommonColor(), DateText() + "\n"});
}

void DailyAlarm::WriteXml(TiXmlElement* page) const {
    AddLine(page);
    TiXmlElement* line = AddLine(page);
    AddSection(kSectionSystem, Text(kDailyAlarmString), line);
    AddSection(kSectionSystem, DateText(), line);
    AddLine(page);
}

void DailyAlarm::WriteText(std::ostream& out) const {
    out << "\n" << Text(kDailyAlarmString) << DateText() << "\n" << "\n";
}

// ---- ChatMessageFactory ----

ChatMessageFactory::ChatMessageFactory(Clock clock) : mClock(clock) {}

int64_t ChatMessageFactory::Now() const { return mClock ? mClock() : static_cast<int64_t>(std::time(nullptr)); }

std::unique_ptr<ChatMessageItem> ChatMessageFactory::CreateFromParams(int32_t kind,
                                                                      const KeyValueParams& params) const {
    return CreateFromFields(kind, ParamsFields(params));
}

std::unique_ptr<ChatMessageItem> ChatMessageFactory::CreateFromFields(int32_t kind,
                                                                      const RecordFields& fields) const {
    switch (kind) {
    case ChatMessageItem::KindUserChatMsg: return std::make_unique<UserChatMsg>(fields);
    case ChatMessageItem::KindUserEnter: return std::make_unique<UserEnter>(fields);
    case ChatMessageItem::KindUserLeave: return std::make_unique<UserLeave>(fields);
    case ChatMessageItem::KindRoomCreate: return std::make_unique<RoomCreate>(fields);
    case ChatMessageItem::KindRoomClear: return std::make_unique<RoomClear>(fields);
    case ChatMessageItem::KindDailyAlarm: return std::make_unique<DailyAlarm>(fields);
    default: return nullptr;
    }
}

std::unique_ptr<ChatMessageItem> ChatMessageFactory::CreateUserChatMsg(const ServerChatInf& chat,
                                                                       const std::string& fromUserName,
                                                                       const std::string& toUserName) const {
    return std::make_unique<UserChatMsg>(chat, fromUserName, toUserName, Now());
}

std::unique_ptr<ChatMessageItem> ChatMessageFactory::CreateUserEnter(int32_t userId,
                                                                     const std::string& userName) const {
    return std::make_unique<UserEnter>(userId, userName, Now());
}

std::unique_ptr<ChatMessageItem> ChatMessageFactory::CreateUserLeave(int32_t userId,
                                                                     const std::string& userName) const {
    return std::make_unique<UserLeave>(userId, userName, Now());
}

std::unique_ptr<ChatMessageItem> ChatMessageFactory::CreateRoomCreate() const {
    return std::make_unique<RoomCreate>(Now());
}
std::unique_ptr<ChatMessageItem> ChatMessageFactory::CreateRoomClear() const {
    return std::make_unique<RoomClear>(Now());
}
std::unique_ptr<ChatMessageItem> ChatMessageFactory::CreateDailyAlarm() const {
    return std::make_unique<DailyAlarm>(Now());
}

namespace {

// Cipher bytes a run of records takes at most, and at first and after a record that is not whole:
// runs grow while their records are whole.
constexpr size_t kMostRunBytes = size_t{64} << 10;
constexpr size_t kFewestRunBytes = 256;
// RunRecord::kept of a lead that is not kept.
constexpr size_t kWrittenLead = SIZE_MAX;

size_t DecimalDigits(size_t value) {
    size_t digits = 1;
    for (; value >= 10; value /= 10) ++digits;
    return digits;
}

// The header "<length>-" at `at` of rest with a length the writer writes (a positive number of whole
// blocks within kMaxRecordBytes and the rest): the offset in rest and the size of its cipher.
bool ReadHeader(std::string_view rest, size_t at, size_t& cipher, size_t& size) {
    int64_t length = 0;
    size_t digits = at;
    while (digits < rest.size() && IsDigit(rest[digits])) {
        if (digits - at == 10) return false;
        length = length * 10 + (rest[digits++] - '0');
    }
    if (digits == at || digits == rest.size() || rest[digits] != '-' || length <= 0 ||
        length > ChatMessageFactory::kMaxRecordBytes || length % Aes::kBlockSize != 0 ||
        static_cast<size_t>(length) > rest.size() - digits - 1)
        return false;
    cipher = digits + 1;
    size = static_cast<size_t>(length);
    return true;
}

// The text length of a cipher of `size` bytes whose first block is deciphered; false when the block
// is not that of a record.
bool ReadFirstBlock(const uint8_t* block, size_t size, size_t& length) {
    // The text and its length byte end in the last block.
    const size_t low = size - Aes::kBlockSize;
    length = low + (block[0] + 256 - low % 256) % 256;
    if (length + 1 > size) return false;
    // A record text starts with its first key: the first block holds printable characters only.
    const size_t last = std::min<size_t>(Aes::kBlockSize - 1, length);
#if defined(__SSE2__)
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(block));
    // Signed: bytes from 0x80 are below 0x20 as well.
    const __m128i odd =
        _mm_or_si128(_mm_cmplt_epi8(bytes, _mm_set1_epi8(0x20)), _mm_cmpeq_epi8(bytes, _mm_set1_epi8(0x7F)));
    const auto text = static_cast<uint32_t>((2u << last) - 2);  // bits 1 to last
    return (static_cast<uint32_t>(_mm_movemask_epi8(odd)) & text) == 0;
#else
    for (size_t i = 1; i <= last; ++i) {
        if (block[i] < 0x20 || block[i] > 0x7E) return false;
    }
    return true;
#endif
}

// The writer fills the last block after the text with zeros: a cipher cut out of the wrong bytes
// shows other bytes there.
bool PaddedWithZeros(const uint8_t* plain, size_t size, size_t length) {
    const size_t low = size - Aes::kBlockSize;
    const size_t from = std::max(length + 1, low) - low;  // in the last block
#if defined(__SSE2__)
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(plain + low));
    const auto zeros = static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, _mm_setzero_si128())));
    const uint32_t padding = (0xFFFFu << from) & 0xFFFFu;
    return (zeros & padding) == padding;
#else
    for (size_t i = low + from; i < size; ++i) {
        if (plain[i] != 0) return false;
    }
    return true;
#endif
}

}  // namespace

ChatRecordText::ChatRecordText() = default;
ChatRecordText::~ChatRecordText() = default;

bool ChatRecordText::Read(std::string_view text, bool fields) {
    // "Type" is the last key the writer writes: bytes after the record's end would follow it.
    if (!fields && WrittenTextKind(text, mKind)) return true;
    mPairs.clear();
    const auto read = KeyValueParams::ReadPlain(
        text, '=', ';', '\\',
        [this](std::string_view key, std::string_view value) { mPairs.emplace_back(key, value); });
    if (read == KeyValueParams::PlainText::Malformed) return false;
    mWellFormed = read == KeyValueParams::PlainText::WellFormed;
    if (!mWellFormed) {
        if (!mParams) mParams = std::make_unique<KeyValueParams>();
        mParams->Clear();
        if (!mParams->Parse(text, '=', ';', '\\')) return false;
    }
    const auto readKind = [this](const RecordFields& fields) {
        const std::string_view type = fields.Get("Type");
        if (type.empty() || !std::all_of(type.begin(), type.end(), IsDigit)) return false;
        mKind = ReadInt32(fields, "Type");
        return true;
    };
    return mWellFormed ? readKind(PairFields(mPairs)) : readKind(ParamsFields(*mParams));
}

std::unique_ptr<ChatMessageItem> ChatRecordText::Make(const ChatMessageFactory& factory) const {
    if (mWellFormed) return factory.CreateFromFields(mKind, PairFields(mPairs));
    return factory.CreateFromFields(mKind, ParamsFields(*mParams));
}

ChatLogReader::ChatLogReader(std::string_view bytes, const std::string& key) : mAll(bytes), mRest(bytes) {
    uint8_t keyBytes[Aes::kBlockSize] = {};
    std::memcpy(keyBytes, key.data(), std::min(key.size(), sizeof(keyBytes)));
    mAes.SetKey(keyBytes, 128);
}

ChatLogReader::~ChatLogReader() = default;

void ChatLogReader::SkipSpaces() {
    while (!mRest.empty() && IsSpace(mRest.front())) mRest.remove_prefix(1);
}

bool ChatLogReader::ReadCount() {
    SkipSpaces();
    if (!mRest.empty() && mRest.front() == '+') mRest.remove_prefix(1);
    int64_t count = 0;
    const auto [end, error] = std::from_chars(mRest.data(), mRest.data() + mRest.size(), count);
    const size_t afterDigits = static_cast<size_t>(end - mAll.data());
    mRest = mAll.substr(afterDigits);
    SkipSpaces();
    // Digits that run into what follows may be a record's length: the reading starts at the first
    // byte then.
    if (error != std::errc() || Offset() == afterDigits) {
        mRest = mAll;
        mEnd = 0;
        return false;
    }
    mEnd = Offset();
    return true;
}

bool ChatLogReader::RecordAt(size_t at, std::string_view& cipher, size_t& end) {
    size_t from = 0;
    size_t size = 0;
    if (!ReadHeader(mRest, at, from, size)) return false;
    cipher = mRest.substr(from, size);
    end = from + size;
    // Where the reading stands the record is most likely whole: every block at once. Elsewhere the
    // first block tells most bytes from a record.
    mDeciphered = at == 0 ? cipher.size() : Aes::kBlockSize;
    if (mPlain.size() < mDeciphered) mPlain.resize(mDeciphered);
    mAes.DecryptBlocks(reinterpret_cast<const uint8_t*>(cipher.data()),
                       reinterpret_cast<uint8_t*>(mPlain.data()), mDeciphered / Aes::kBlockSize);
    size_t length = 0;
    return ReadFirstBlock(reinterpret_cast<const uint8_t*>(mPlain.data()), cipher.size(), length);
}

bool ChatLogReader::ReadRecord(std::string_view cipher, size_t deciphered, bool fields) {
    // The blocks not yet deciphered (the cipher is whole blocks): the length byte, the text, then
    // zeros.
    if (mPlain.size() < cipher.size()) mPlain.resize(cipher.size());
    auto* plain = reinterpret_cast<uint8_t*>(mPlain.data());
    if (deciphered < cipher.size())
        mAes.DecryptBlocks(reinterpret_cast<const uint8_t*>(cipher.data()) + deciphered, plain + deciphered,
                           (cipher.size() - deciphered) / Aes::kBlockSize);
    const size_t low = cipher.size() - Aes::kBlockSize;
    mLength = std::min(low + (plain[0] + 256 - low % 256) % 256, cipher.size() - 1);
    if (!PaddedWithZeros(plain, cipher.size(), mLength)) return false;
    return mText.Read(std::string_view(mPlain).substr(1, mLength), fields);
}

bool ChatLogReader::Next(Place& place) {
    return Next(place, false);
}

bool ChatLogReader::Next(Place& place, bool fields) {
    SkipSpaces();
    // Torn or damaged bytes: the next place where a whole record starts.
    for (size_t at = 0; at < mRest.size(); ++at) {
        std::string_view cipher;
        size_t end = 0;
        if (!RecordAt(at, cipher, end) || !ReadRecord(cipher, mDeciphered, fields)) continue;
        if (at > 0 && !mStartsInside)
            TV_LOG_NOTICE("chat log bytes passed over " << FormatNameValue("offset", Offset()) << TV_NV(at));
        mStartsInside = false;
        place.offset = static_cast<size_t>(cipher.data() - mAll.data());
        place.size = static_cast<uint32_t>(cipher.size());
        place.kind = mText.GetKind();
        mRest.remove_prefix(end);
        mEnd = Offset();
        return true;
    }
    mRest = {};
    return false;
}

bool ChatLogReader::Next(const ChatMessageFactory& factory, std::unique_ptr<ChatMessageItem>& record) {
    record.reset();
    Place place;
    if (!Next(place, true)) return false;
    record = mText.Make(factory);
    return true;
}

ChatLogReader::Run ChatLogReader::NextRun(char* bytes, size_t available, size_t& used, std::vector<Text>& texts) {
    // The ciphers of the records that follow one another from here are moved down one after another
    // and deciphered at once; the records are then checked as Next checks a record where it stands.
    if (mRunBytes == 0) mRunBytes = kFewestRunBytes;
    mRun.clear();
    mLeads.clear();
    const bool inPlace = bytes == mAll.data();
    const size_t start = Offset();
    size_t from = start;  // where the next record's lead starts
    size_t taken = 0;     // cipher bytes moved down
    bool more = false;
    while (from - start < mRunBytes) {
        size_t at = from;
        while (at < available && IsSpace(mAll[at])) ++at;
        // A header is at most 10 digits and "-".
        if (available < mAll.size() && available - at < 11) {
            more = true;
            break;
        }
        size_t cipher = 0;
        size_t size = 0;
        if (!ReadHeader(mAll.substr(at), 0, cipher, size)) break;
        cipher += at;
        if (cipher + size > available) {
            more = true;
            break;
        }
        // A lead as the writer writes it (the length without blanks or leading zeros) is written again
        // when it is put back; only others are kept.
        const bool written = !inPlace || cipher - from == DecimalDigits(size) + 1;
        mRun.push_back({from, cipher, used + taken, size, written ? kWrittenLead : mLeads.size()});
        if (!written) mLeads.append(mAll.data() + from, cipher - from);
        std::memmove(bytes + used + taken, mAll.data() + cipher, size);
        taken += size;
        from = cipher + size;
    }
    auto* blocks = reinterpret_cast<uint8_t*>(bytes + used);
    mAes.DecryptBlocks(blocks, blocks, taken / Aes::kBlockSize);
    size_t whole = 0;
    for (; whole < mRun.size(); ++whole) {
        const RunRecord& record = mRun[whole];
        const auto* plain = reinterpret_cast<const uint8_t*>(bytes + record.plain);
        size_t length = 0;
        if (!ReadFirstBlock(plain, record.size, length) || !PaddedWithZeros(plain, record.size, length))
            break;
        // Texts as the writer writes them are read at once, any other the long way.
        const std::string_view text(bytes + record.plain + 1, length);
        int32_t kind = 0;
        if (!WrittenTextKind(text, kind, used + taken - record.plain - 1)) {
            if (!mText.Read(text, false)) break;
            kind = mText.GetKind();
        }
        texts.push_back({record.plain + 1, static_cast<uint32_t>(length), kind});
    }
    if (whole < mRun.size() && inPlace) {
        // The records from the first that is not whole go back where they were, enciphered again.
        auto* back = reinterpret_cast<uint8_t*>(bytes + mRun[whole].plain);
        mAes.EncryptBlocks(back, back, (used + taken - mRun[whole].plain) / Aes::kBlockSize);
        for (size_t i = mRun.size(); i-- > whole;) {
            const RunRecord& record = mRun[i];
            std::memmove(bytes + record.cipher, bytes + record.plain, record.size);
            if (record.kept != kWrittenLead) {
                std::memcpy(bytes + record.lead, mLeads.data() + record.kept, record.cipher - record.lead);
            } else {
                std::to_chars(bytes + record.lead, bytes + record.cipher, record.size);
                bytes[record.cipher - 1] = '-';
            }
        }
    }
    if (whole < mRun.size()) more = false;
    if (whole > 0) {
        const RunRecord& last = mRun[whole - 1];
        mRest = mAll.substr(last.cipher + last.size);
        mEnd = Offset();
        used = last.plain + last.size;
    }
    const bool grow = whole > 0 && whole == mRun.size();
    mRunBytes = grow ? std::min(mRunBytes * 2, kMostRunBytes) : more ? mRunBytes : kFewestRunBytes;
    if (whole > 0) return Run::Whole;
    return more ? Run::More : Run::None;
}

bool ChatLogReader::NextPassingOver(char* bytes, size_t& used, std::vector<Text>& texts) {
    Place place;
    if (!Next(place, false)) return false;
    // Next deciphered the whole record into mPlain.
    std::memcpy(bytes + used, mPlain.data(), place.size);
    texts.push_back({used + 1, static_cast<uint32_t>(mLength), place.kind});
    used += place.size;
    return true;
}

std::shared_ptr<ChatLogRecords> ChatLogRecords::Read(size_t size, const ReadFunction& read, const std::string& key,
                                                     size_t stretchBytes) {
    std::shared_ptr<ChatLogRecords> records(new ChatLogRecords());
    if (!records->Load(size, read, nullptr, key, stretchBytes)) return nullptr;
    return records;
}

ChatLogRecords::ChatLogRecords(std::string_view bytes, const std::string& key, size_t stretchBytes) {
    Load(bytes.size(), nullptr, bytes.data(), key, stretchBytes);
}

bool ChatLogRecords::Load(size_t size, const ReadFunction& read, const char* source, const std::string& key,
                          size_t stretchBytes) {
    // Not filled first: every byte is read or deciphered before it is looked at.
    mPlain.reset(new char[size]);
    char* const bytes = mPlain.get();
    if (!source) source = bytes;
    size_t available = 0;
    const auto readMore = [&](size_t count) {
        count = std::min(count, size - available);
        if (count > 0 && read && !read(bytes + available, count)) return false;
        available += count;
        return true;
    };
    stretchBytes = std::max<size_t>(stretchBytes, 1);
    if (!readMore(stretchBytes)) return false;
    // The count line is read once its end is among the bytes read.
    ChatLogReader count(std::string_view(source, available), key);
    if ((!count.ReadCount() || count.GetEnd() == available) && !readMore(size)) return false;
    ChatLogReader reader(std::string_view(source, size), key);
    reader.ReadCount();
    size_t used = 0;
    for (;;) {
        const ChatLogReader::Run run = reader.NextRun(bytes, available, used, mTexts);
        if (run == ChatLogReader::Run::Whole) continue;
        if (run == ChatLogReader::Run::More) {
            if (!readMore(stretchBytes)) return false;
            continue;
        }
        // Damaged bytes are passed over with every byte at hand.
        if (!readMore(size)) return false;
        if (!reader.NextPassingOver(bytes, used, mTexts)) break;
    }
    std::erase_if(mTexts,
                  [](const ChatLogReader::Text& text) { return ChatMessageItem::LineCountOf(text.kind) == 0; });
    return true;
}

std::unique_ptr<ChatMessageItem> ChatLogRecords::Make(size_t index) {
    if (index >= mTexts.size()) return nullptr;
    const ChatLogReader::Text& text = mTexts[index];
    if (!mText.Read(std::string_view(mPlain.get() + text.offset, text.size), true)) return nullptr;
    return mText.Make(mFactory);
}

}  // namespace tavlin
