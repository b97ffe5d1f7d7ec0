#include "library/client/chat/ChatMessageItem.h"

#include <tinyxml.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstring>
#include <ctime>
#include <istream>
#include <ostream>

#include "library/client/net/ChatRecords.h"
#include "library/common/Aes.h"
#include "library/common/ClientOptions.h"
#include "library/common/ConfigInstance.h"
#include "library/common/Helper.h"
#include "library/common/KeyValueParams.h"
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

int64_t ReadInt64(const KeyValueParams& params, const char* key) {
    const std::string& text = params.GetString(key);
    size_t i = 0;
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
    uint64_t value = 0;
    for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i) {
        if (value > (uint64_t(INT64_MAX) - 9) / 10) return 0;
        value = value * 10 + uint64_t(text[i] - '0');
    }
    return negative ? -static_cast<int64_t>(value) : static_cast<int64_t>(value);
}

int32_t ReadInt32(const KeyValueParams& params, const char* key) {
    const int64_t value = ReadInt64(params, key);
    return value < INT32_MIN || value > INT32_MAX ? 0 : static_cast<int32_t>(value);
}

// Stored texts are UTF-8; older files may hold GBK. Text that is neither keeps what it can.
std::string ReadText(const KeyValueParams& params, const char* key) {
    std::string text = params.GetString(key);
    if (!ToUtf8FromForeign(text)) text = ReplaceMalformedUtf8(text);
    return text;
}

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

ChatMessageItem::ChatMessageItem(const KeyValueParams& params)
    : Type(ReadInt32(params, "Type")), Time(ReadInt64(params, "Time")) {}

std::string ChatMessageItem::ClockText() const { return FormatTime(Time, "%H:%M:%S"); }
std::string ChatMessageItem::DateTimeText() const { return FormatTime(Time, "%Y-%m-%d %H:%M:%S"); }
std::string ChatMessageItem::DateText() const { return FormatTime(Time, "%Y-%m-%d 00:00:00"); }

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

UserChatMsg::UserChatMsg(const KeyValueParams& params)
    : ChatMessageItem(params),
      SendTime(ReadInt64(params, "SendTime")),
      Message(ReadText(params, "Message")),
      FromUserId(ReadInt32(params, "FromUserId")),
      FromUserName(ReadText(params, "FromUserName")),
      ToUserId(ReadInt32(params, "ToUserId")),
      ToUserName(ReadText(params, "ToUserName")),
      AnimationId(ReadInt32(params, "AnimationId")),
      AnimationName(ReadText(params, "AnimationName")),
      ChatType(ReadInt32(params, "ChatType")) {}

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

UserPresenceNotice::UserPresenceNotice(const KeyValueParams& params)
    : ChatMessageItem(params), UserId(ReadInt32(params, "UserId")), UserName(ReadText(params, "UserName")) {}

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
    segments.push_back({CommonColor(), DateTimeText() + Text(kSeparatorString) + "\n"});
}

void RoomCreate::WriteXml(TiXmlElement* page) const {
    AddSection(kSectionText, DateTimeText(), AddLine(page));
    AddSection(kSectionText, Text(kSeparatorString), AddLine(page));
}

void RoomCreate::WriteText(std::ostream& out) const {
    out << DateTimeText() << "\n" << Text(kSeparatorString) << "\n";
}

void RoomClear::ShowInMessageCtrl(std::vector<ChatTextSegment>& segments) const {
    segments.push_back({CommonColor(), Text(kSeparatorString) + "\n"});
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
    switch (kind) {
    case ChatMessageItem::KindUserChatMsg: return std::make_unique<UserChatMsg>(params);
    case ChatMessageItem::KindUserEnter: return std::make_unique<UserEnter>(params);
    case ChatMessageItem::KindUserLeave: return std::make_unique<UserLeave>(params);
    case ChatMessageItem::KindRoomCreate: return std::make_unique<RoomCreate>(params);
    case ChatMessageItem::KindRoomClear: return std::make_unique<RoomClear>(params);
    case ChatMessageItem::KindDailyAlarm: return std::make_unique<DailyAlarm>(params);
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

ChatLogReader::ChatLogReader(std::string_view bytes, const std::string& key) : mRest(bytes) {
    uint8_t keyBytes[Aes::kBlockSize] = {};
    std::memcpy(keyBytes, key.data(), std::min(key.size(), sizeof(keyBytes)));
    mAes.SetKey(keyBytes, 128);
}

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
    return true;
}

bool ChatLogReader::Next(const ChatMessageFactory& factory, std::unique_ptr<ChatMessageItem>& record) {
    record.reset();
    SkipSpaces();
    int64_t length = 0;
    size_t digits = 0;
    while (digits < mRest.size() && std::isdigit(static_cast<unsigned char>(mRest[digits]))) {
        if (digits == 10) return false;
        length = length * 10 + (mRest[digits++] - '0');
    }
    if (digits == mRest.size() || mRest[digits] != '-' || length <= 0 ||
        length > ChatMessageFactory::kMaxRecordBytes || static_cast<size_t>(length) > mRest.size() - digits - 1)
        return false;
    const std::string_view cipher = mRest.substr(digits + 1, static_cast<size_t>(length));
    mRest.remove_prefix(digits + 1 + static_cast<size_t>(length));
    DecipherRecordText(cipher, mAes, mPlain);
    KeyValueParams params;
    params.Parse(mPlain, '=', ';', '\\');
    record = factory.CreateFromParams(ReadInt32(params, "Type"), params);
    return true;
}

}  // namespace tavlin
