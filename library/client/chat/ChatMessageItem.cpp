#include "library/client/chat/ChatMessageItem.h"

#include <tinyxml.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstring>
#include <ctime>
#include <istream>
#if defined(__SSE2__)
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

bool IsStop(char c) {
    return c == ';' || c == '=' || c == '\\' || c == '"' || c == '\0';
}

// Calls pair(offset) for each ';' and '=' of text in order while it returns true; false at a '\\',
// '"' or zero byte.
template <typename Pair>
bool ForEachStop(std::string_view text, Pair pair) {
    size_t i = 0;
#if defined(__SSE2__)
    const __m128i semicolons = _mm_set1_epi8(';');
    const __m128i equals = _mm_set1_epi8('=');
    const __m128i escapes = _mm_set1_epi8('\\');
    const __m128i quotes = _mm_set1_epi8('"');
    const __m128i zeros = _mm_setzero_si128();
    for (; i + 16 <= text.size(); i += 16) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text.data() + i));
        const __m128i others =
            _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(bytes, escapes), _mm_cmpeq_epi8(bytes, quotes)),
                         _mm_cmpeq_epi8(bytes, zeros));
        if (_mm_movemask_epi8(others) != 0) return false;
        const __m128i found = _mm_or_si128(_mm_cmpeq_epi8(bytes, semicolons), _mm_cmpeq_epi8(bytes, equals));
        for (auto bits = static_cast<unsigned>(_mm_movemask_epi8(found)); bits != 0; bits &= bits - 1)
            if (!pair(i + static_cast<size_t>(__builtin_ctz(bits)))) return false;
    }
#endif
    for (; i < text.size(); ++i) {
        const char c = text[i];
        if (c == ';' || c == '=') {
            if (!pair(i)) return false;
        } else if (IsStop(c)) {
            return false;
        }
    }
    return true;
}

// The kind of a record text as the writer writes it: pieces "key" or "key=value" without quotes,
// escapes, zero bytes, blanks before a key or an empty last piece, "Type=<digits>" the last "Type".
// False for any other text, which is read the long way.
bool WrittenTextKind(std::string_view text, int32_t& kind) {
    constexpr size_t kNone = std::string_view::npos;
    const char* const bytes = text.data();
    size_t piece = 0;
    size_t separator = kNone;
    size_t typeFrom = kNone;  // of the last "Type" value
    size_t typeEnd = 0;
    // The piece from `piece` to end: a key, and a value after its separator.
    const auto endPiece = [&](size_t end) {
        if (end == piece || IsBlank(bytes[piece])) return false;
        size_t keyEnd = separator == kNone ? end : separator;
        if (keyEnd - piece < 4 || bytes[piece] != 'T' || bytes[piece + 1] != 'y' || bytes[piece + 2] != 'p' ||
            bytes[piece + 3] != 'e')
            return true;
        while (IsBlank(bytes[keyEnd - 1])) --keyEnd;
        if (keyEnd - piece != 4) return true;
        // A bare "Type" has no value.
        typeFrom = separator == kNone ? end : separator + 1;
        typeEnd = end;
        return true;
    };
    const bool read = ForEachStop(text, [&](size_t at) {
        if (bytes[at] == '=') {
            if (separator != kNone || at == piece || IsBlank(bytes[piece])) return false;
            separator = at;
            return true;
        }
        if (!endPiece(at)) return false;
        piece = at + 1;
        separator = kNone;
        return true;
    });
    // The last piece keeps a value: a last "key=" would be dropped.
    if (!read || !endPiece(text.size()) || (separator != kNone && separator + 1 == text.size()) ||
        typeFrom >= typeEnd)
        return false;
    const std::string_view type = text.substr(typeFrom, typeEnd - typeFrom);
    if (!std::all_of(type.begin(), type.end(), IsDigit)) return false;
    kind = ToInt32(type);
    return true;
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

int32_t ChatMessageItem::LineCountOf(int32_t kind) {
    switch (kind) {
        case KindUserChatMsg:
            return UserChatMsg::kLineCount;
        case KindUserEnter:
        case KindUserLeave:
            return UserPresenceNotice::kLineCount;
        case KindRoomCreate:
        case KindRoomClear:
            return RoomMarker::kLineCount;
        case KindDailyAlarm:
            return DailyAlarm::kLineCount;
        default:
            return 0;
    }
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

ChatLogReader::ChatLogReader(std::string_view bytes, const std::string& key) : mAll(bytes), mRest(bytes) {
    uint8_t keyBytes[Aes::kBlockSize] = {};
    std::memcpy(keyBytes, key.data(), std::min(key.size(), sizeof(keyBytes)));
    mAes.SetKey(keyBytes, 128);
}

ChatLogReader::~ChatLogReader() = default;

void ChatLogReader::SkipSpaces() {
    while (!mRest.empty() && std::isspace(static_cast<unsigned char>(mRest.front()))) mRest.remove_prefix(1);
}

bool ChatLogReader::ReadCount() {
    SkipSpaces();
    if (!mRest.empty() && mRest.front() == '+') mRest.remove_prefix(1);
    int64_t count = 0;
    const auto [end, error] = std::from_chars(mRest.data(), mRest.data() + mRest.size(), count);
    if (error != std::errc()) return false;
    mRest.remove_prefix(static_cast<size_t>(end - mRest.data()));
    const size_t afterDigits = Offset();
    SkipSpaces();
    mEnd = Offset();
    mCountLineEnded = mEnd > afterDigits;
    return true;
}

bool ChatLogReader::RecordAt(size_t at, std::string_view& cipher, size_t& end) {
    int64_t length = 0;
    size_t digits = at;
    while (digits < mRest.size() && IsDigit(mRest[digits])) {
        if (digits - at == 10) return false;
        length = length * 10 + (mRest[digits++] - '0');
    }
    // The writer's ciphers are whole blocks.
    if (digits == at || digits == mRest.size() || mRest[digits] != '-' || length <= 0 ||
        length > ChatMessageFactory::kMaxRecordBytes || length % Aes::kBlockSize != 0 ||
        static_cast<size_t>(length) > mRest.size() - digits - 1)
        return false;
    cipher = mRest.substr(digits + 1, static_cast<size_t>(length));
    end = digits + 1 + static_cast<size_t>(length);
    // Where the reading stands the record is most likely whole: every block at once. Elsewhere the
    // first block tells most bytes from a record.
    mDeciphered = at == 0 ? cipher.size() : Aes::kBlockSize;
    if (mPlain.size() < mDeciphered) mPlain.resize(mDeciphered);
    const auto* block = reinterpret_cast<const uint8_t*>(mPlain.data());
    mAes.DecryptBlocks(reinterpret_cast<const uint8_t*>(cipher.data()),
                       reinterpret_cast<uint8_t*>(mPlain.data()), mDeciphered / Aes::kBlockSize);
    // The text and its length byte end in the last block.
    const size_t low = cipher.size() - Aes::kBlockSize;
    const size_t textLength = low + (block[0] + 256 - low % 256) % 256;
    if (textLength + 1 > cipher.size()) return false;
    // A record text starts with its first key: the first block holds printable characters only.
    for (size_t i = 1; i < Aes::kBlockSize && i <= textLength; ++i) {
        if (block[i] < 0x20 || block[i] > 0x7E) return false;
    }
    return true;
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
    const size_t length = std::min(low + (plain[0] + 256 - low % 256) % 256, cipher.size() - 1);
    // The writer fills the last block after the text with zeros: a cipher cut out of the wrong
    // bytes shows other bytes there.
    for (size_t i = std::max(length + 1, low); i < cipher.size(); ++i) {
        if (plain[i] != 0) return false;
    }
    // "Type" is the last key the writer writes: bytes after the record's end would follow it.
    const std::string_view text = std::string_view(mPlain).substr(1, length);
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

std::unique_ptr<ChatMessageItem> ChatLogReader::MakeRead(const ChatMessageFactory& factory) const {
    if (mWellFormed) return factory.CreateFromFields(mKind, PairFields(mPairs));
    return factory.CreateFromFields(mKind, ParamsFields(*mParams));
}

bool ChatLogReader::Next(Place& place) {
    return Next(place, false);
}

bool ChatLogReader::Next(Place& place, bool fields) {
    SkipSpaces();
    // Torn or damaged bytes: the next place where a whole record starts.
    for (size_t at = 0; at < mRest.size(); ++at) {
        if (at > 0 && IsDigit(mRest[at - 1])) continue;
        std::string_view cipher;
        size_t end = 0;
        if (!RecordAt(at, cipher, end) || !ReadRecord(cipher, mDeciphered, fields)) continue;
        if (at > 0)
            TV_LOG_NOTICE("chat log bytes passed over " << FormatNameValue("offset", Offset()) << TV_NV(at));
        place.offset = static_cast<size_t>(cipher.data() - mAll.data());
        place.size = static_cast<uint32_t>(cipher.size());
        place.kind = mKind;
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
    record = MakeRead(factory);
    return true;
}

std::unique_ptr<ChatMessageItem> ChatLogReader::Make(const ChatMessageFactory& factory, const Place& place) {
    if (place.offset > mAll.size() || place.size > mAll.size() - place.offset || place.size == 0 ||
        place.size % Aes::kBlockSize != 0)
        return nullptr;
    if (!ReadRecord(mAll.substr(place.offset, place.size), 0, true)) return nullptr;
    return MakeRead(factory);
}

ChatLogRecords::ChatLogRecords(std::string bytes, const std::string& key)
    : mBytes(std::move(bytes)), mReader(mBytes, key) {
    if (!mReader.ReadCount()) return;
    ChatLogReader::Place place;
    while (mReader.Next(place))
        if (ChatMessageItem::LineCountOf(place.kind) > 0) mPlaces.push_back(place);
}

std::unique_ptr<ChatMessageItem> ChatLogRecords::Make(size_t index) {
    return index < mPlaces.size() ? mReader.Make(mFactory, mPlaces[index]) : nullptr;
}

}  // namespace tavlin
