#pragma once

#include <cstdint>
#include <functional>
#include <iosfwd>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "library/common/Aes.h"
#include "platform/win/Types.h"

class TiXmlElement;

namespace tavlin {

class EncryptStrategy;
class KeyValueParams;
struct ServerChatInf;

// One coloured piece of the chat message control's text.
struct ChatTextSegment {
    win::COLORREF color = 0;
    std::string text;
    bool rule = false;  // a separator line: shown cut to the control's width
};

// The values of a stored record's keys.
class RecordFields {
public:
    virtual ~RecordFields() = default;
    // Empty when the key is absent.
    virtual std::string_view Get(std::string_view key) const = 0;
};

// One record of the chat log: shown in the message control, in history pages and in the exported
// text, and stored as key=value pairs. Immutable once made; main thread only.
class ChatMessageItem {
public:
    // Kinds as stored in the chat log file.
    enum Kind : int32_t {
        KindUserChatMsg = 1,
        KindUserEnter = 2,
        KindUserLeave = 3,
        KindRoomCreate = 4,
        KindRoomClear = 5,
        KindDailyAlarm = 6,
    };

    ChatMessageItem(int32_t type, int64_t time) : Type(type), Time(time) {}
    // "Type" and "Time" of a parsed record.
    explicit ChatMessageItem(const RecordFields& fields);
    virtual ~ChatMessageItem() = default;

    virtual void ShowInMessageCtrl(std::vector<ChatTextSegment>& segments) const = 0;
    // Lines of a history page the record counts for.
    virtual int32_t GetLineCount() const = 0;
    // The same for a record of the kind; 0 for a kind of no record.
    static inline int32_t LineCountOf(int32_t kind);
    // Appends the record's "line" elements to a page element.
    virtual void WriteXml(TiXmlElement* page) const = 0;
    // Plain text lines, each ending with "\n".
    virtual void WriteText(std::ostream& out) const = 0;
    // The kind's own keys; "Type" and "Time" are the store's.
    virtual void WriteParams(KeyValueParams& params) const = 0;

    // Local time texts of Time: "%H:%M:%S", "%Y-%m-%d %H:%M:%S" and "%Y-%m-%d 00:00:00"; empty when
    // the time cannot be converted.
    std::string ClockText() const;
    std::string DateTimeText() const;
    std::string DateText() const;

    int32_t Type;
    int64_t Time;
};

// A chat line.
class UserChatMsg : public ChatMessageItem {
public:
    UserChatMsg(const ServerChatInf& chat, const std::string& fromUserName, const std::string& toUserName,
                int64_t now);
    explicit UserChatMsg(const RecordFields& fields);

    void ShowInMessageCtrl(std::vector<ChatTextSegment>& segments) const override;
    static constexpr int32_t kLineCount = 2;
    int32_t GetLineCount() const override { return kLineCount; }
    void WriteXml(TiXmlElement* page) const override;
    void WriteText(std::ostream& out) const override;
    void WriteParams(KeyValueParams& params) const override;

    // The prefix of a private line, the animation and the message, or "*****" for a private line
    // between two other members.
    std::string GetDisplayText() const;
    // The sender's name and the clock time.
    std::string GetHeaderText() const;

    int64_t SendTime = 0;
    std::string Message;
    int32_t FromUserId = 0;
    std::string FromUserName;
    int32_t ToUserId = 0;  // 0: everyone
    std::string ToUserName;
    int32_t AnimationId = 0;  // 0: none
    std::string AnimationName;
    int32_t ChatType = 0;  // 0 public, 1 private
};

// A member entering (kind 2) or leaving (kind 3) the room.
class UserPresenceNotice : public ChatMessageItem {
public:
    UserPresenceNotice(int32_t type, int32_t userId, const std::string& userName, int64_t now);
    explicit UserPresenceNotice(const RecordFields& fields);

    void ShowInMessageCtrl(std::vector<ChatTextSegment>& segments) const override;
    static constexpr int32_t kLineCount = 1;
    int32_t GetLineCount() const override { return kLineCount; }
    void WriteXml(TiXmlElement* page) const override;
    void WriteText(std::ostream& out) const override;
    void WriteParams(KeyValueParams& params) const override;

    int32_t UserId = 0;
    std::string UserName;

private:
    // "[系统消息]", the name, the notice word, a blank and the clock time.
    std::string NoticeText() const;
    int32_t NoticeStringId() const;
};

class UserEnter : public UserPresenceNotice {
public:
    UserEnter(int32_t userId, const std::string& userName, int64_t now)
        : UserPresenceNotice(KindUserEnter, userId, userName, now) {}
    using UserPresenceNotice::UserPresenceNotice;
};

class UserLeave : public UserPresenceNotice {
public:
    UserLeave(int32_t userId, const std::string& userName, int64_t now)
        : UserPresenceNotice(KindUserLeave, userId, userName, now) {}
    using UserPresenceNotice::UserPresenceNotice;
};

// Entering (kind 4) or leaving (kind 5) a room: a separator line.
class RoomMarker : public ChatMessageItem {
public:
    using ChatMessageItem::ChatMessageItem;

    static constexpr int32_t kLineCount = 2;
    int32_t GetLineCount() const override { return kLineCount; }
    void WriteParams(KeyValueParams&) const override {}
};

class RoomCreate : public RoomMarker {
public:
    explicit RoomCreate(int64_t now) : RoomMarker(KindRoomCreate, now) {}
    using RoomMarker::RoomMarker;

    void ShowInMessageCtrl(std::vector<ChatTextSegment>& segments) const override;
    void WriteXml(TiXmlElement* page) const override;
    void WriteText(std::ostream& out) const override;
};

class RoomClear : public RoomMarker {
public:
    explicit RoomClear(int64_t now) : RoomMarker(KindRoomClear, now) {}
    using RoomMarker::RoomMarker;

    void ShowInMessageCtrl(std::vector<ChatTextSegment>& segments) const override;
    void WriteXml(TiXmlElement* page) const override;
    void WriteText(std::ostream& out) const override;
};

// The start of a new day.
class DailyAlarm : public ChatMessageItem {
public:
    explicit DailyAlarm(int64_t now) : ChatMessageItem(KindDailyAlarm, now) {}
    using ChatMessageItem::ChatMessageItem;

    void ShowInMessageCtrl(std::vector<ChatTextSegment>& segments) const override;
    static constexpr int32_t kLineCount = 4;
    int32_t GetLineCount() const override { return kLineCount; }
    void WriteXml(TiXmlElement* page) const override;
    void WriteText(std::ostream& out) const override;
    void WriteParams(KeyValueParams&) const override {}
};

int32_t ChatMessageItem::LineCountOf(int32_t kind) {
    constexpr int32_t kLines[] = {0,
                                  UserChatMsg::kLineCount,
                                  UserPresenceNotice::kLineCount,
                                  UserPresenceNotice::kLineCount,
                                  RoomMarker::kLineCount,
                                  RoomMarker::kLineCount,
                                  DailyAlarm::kLineCount};
    return kind > 0 && kind <= KindDailyAlarm ? kLines[kind] : 0;
}

// Makes records by kind, stamped with the factory's clock, and reads them from the chat log file.
class ChatMessageFactory {
public:
    // Seconds since 1970 for new records.
    using Clock = int64_t (*)();
    // Bytes one stored record may have, for the writer and the reader alike (below the largest chat
    // line a server frame can carry: the writer cuts a longer text).
    static constexpr int64_t kMaxRecordBytes = 1 << 20;

    // With the C run time's clock unless given another.
    explicit ChatMessageFactory(Clock clock = nullptr);

    // None for a kind other than 1 to 6.
    std::unique_ptr<ChatMessageItem> CreateFromParams(int32_t kind, const KeyValueParams& params) const;
    std::unique_ptr<ChatMessageItem> CreateFromFields(int32_t kind, const RecordFields& fields) const;
    std::unique_ptr<ChatMessageItem> CreateUserChatMsg(const ServerChatInf& chat, const std::string& fromUserName,
                                                       const std::string& toUserName) const;
    std::unique_ptr<ChatMessageItem> CreateUserEnter(int32_t userId, const std::string& userName) const;
    std::unique_ptr<ChatMessageItem> CreateUserLeave(int32_t userId, const std::string& userName) const;
    std::unique_ptr<ChatMessageItem> CreateRoomCreate() const;
    std::unique_ptr<ChatMessageItem> CreateRoomClear() const;
    std::unique_ptr<ChatMessageItem> CreateDailyAlarm() const;

    int64_t Now() const;

private:
    Clock mClock;
};

// The kind and the fields of a record's plain text.
class ChatRecordText {
public:
    ChatRecordText();
    ~ChatRecordText();

    // False when the text is no record text. The fields are read when asked for; the text must
    // outlive them.
    bool Read(std::string_view text, bool fields);
    // The record's "Type" as Read found it.
    int32_t GetKind() const { return mKind; }
    // The record of the fields Read read; null for a kind of no record.
    std::unique_ptr<ChatMessageItem> Make(const ChatMessageFactory& factory) const;

private:
    // The fields: pairs into the text, or parsed for a text with quotes or escapes.
    std::vector<std::pair<std::string_view, std::string_view>> mPairs;
    std::unique_ptr<KeyValueParams> mParams;
    bool mWellFormed = false;
    int32_t mKind = 0;
};

// The records of a chat log file's bytes, read in order under one key. The bytes must outlive it.
class ChatLogReader {
public:
    // Where a whole record lies in the bytes.
    struct Place {
        size_t offset = 0;  // of the cipher
        uint32_t size = 0;  // of the cipher
        int32_t kind = 0;   // the record's "Type"
    };
    // Where a whole record's plain text lies in a buffer of the caller's.
    struct Text {
        size_t offset = 0;
        uint32_t size = 0;
        int32_t kind = 0;
    };

    ChatLogReader(std::string_view bytes, const std::string& key);
    ~ChatLogReader();

    // Reads the count line before the first record. False when the bytes do not start with one whole
    // (digits and their line end): the reading then starts at the first byte, passing over the
    // damaged head to the first whole record.
    bool ReadCount();
    // The next "<length>-<cipher>" record into record: null for a record of no known kind (the
    // reading goes on). Bytes that are no whole record (a length that is not a positive number within
    // kMaxRecordBytes and the rest of the bytes, a cipher that is no record text) are passed over to
    // the next whole record. False (the reading ends) when no whole record is left.
    bool Next(const ChatMessageFactory& factory, std::unique_ptr<ChatMessageItem>& record);
    // The same without making the record: where it lies.
    bool Next(Place& place);
    // What NextRun found.
    enum class Run { Whole, More, None };
    // Reads on like Next over the records that follow one another from the reading's place as the
    // writer puts them, among the first `available` of the bytes: deciphers them one after another
    // into `bytes` from `used`, appends their texts and advances used. `bytes` may be the reader's
    // own bytes, which are then written: deciphered in place, moved down (never past the reading's
    // place). Whole when it read some; More when the next record ends past the bytes available; None
    // when no whole record starts where the reading stands, the bytes from there left as they were.
    Run NextRun(char* bytes, size_t available, size_t& used, std::vector<Text>& texts);
    // The same for the next whole record past damaged bytes, every byte available; false (the
    // reading ends) when no whole record is left.
    bool NextPassingOver(char* bytes, size_t& used, std::vector<Text>& texts);
    // The bytes start inside a record (the tail of a file): the bytes before the first whole record
    // are passed over without a notice.
    void StartInsideARecord() { mStartsInside = true; }
    // The offset just past the count line (with its line end) or the last whole record read.
    size_t GetEnd() const { return mEnd; }

private:
    // A record of a run: where its blanks and header (its lead), its cipher and its cipher moved
    // down start in the bytes, the cipher's size and where the lead is kept in mLeads (a lead as the
    // writer writes it is not kept).
    struct RunRecord {
        size_t lead = 0;
        size_t cipher = 0;
        size_t plain = 0;
        size_t size = 0;
        size_t kept = 0;
    };

    void SkipSpaces();
    size_t Offset() const { return static_cast<size_t>(mRest.data() - mAll.data()); }
    // The record whose header starts at the offset into mRest: its cipher and the offset past it;
    // false when the header or the cipher's first block is not that of a record. Deciphers the first
    // block or, at the reading's place, every block into mPlain.
    bool RecordAt(size_t at, std::string_view& cipher, size_t& end);
    // The next record as Next finds it, its fields read when asked for.
    bool Next(Place& place, bool fields);
    // Reads the kind and, when asked for, the fields of a cipher whose first `deciphered` bytes are
    // in mPlain; false when its text is no record text.
    bool ReadRecord(std::string_view cipher, size_t deciphered, bool fields);

    std::string_view mAll;
    std::string_view mRest;
    Aes mAes;
    std::string mPlain;      // the record's blocks deciphered
    size_t mDeciphered = 0;  // bytes of the cipher RecordAt found that are in mPlain
    size_t mLength = 0;      // of the text ReadRecord read
    ChatRecordText mText;
    std::vector<RunRecord> mRun;
    std::string mLeads;    // the run's other leads, to put back the bytes of records that are not whole
    size_t mRunBytes = 0;  // the most bytes the next run takes
    size_t mEnd = 0;
    bool mStartsInside = false;
};

// The whole records of a chat log file of known kinds: their plain texts, read once, each record
// made from its text when asked for. Main thread only.
class ChatLogRecords {
public:
    // Gives the next `count` bytes of the file; false when it cannot.
    using ReadFunction = std::function<bool(char* to, size_t count)>;
    // Bytes read at a time: records are deciphered and checked while their bytes are at hand.
    static constexpr size_t kStretchBytes = size_t{256} << 10;

    // The records of a file of `size` bytes after its count line (from its first byte when that is
    // damaged); null when the file cannot be read whole.
    static std::shared_ptr<ChatLogRecords> Read(size_t size, const ReadFunction& read, const std::string& key,
                                                size_t stretchBytes = kStretchBytes);
    // The same for bytes at hand, deciphered into a buffer of its own a stretch at a time; the bytes
    // are only read, and not kept.
    ChatLogRecords(std::string_view bytes, const std::string& key, size_t stretchBytes = kStretchBytes);
    ChatLogRecords(const ChatLogRecords&) = delete;
    ChatLogRecords& operator=(const ChatLogRecords&) = delete;

    size_t Size() const { return mTexts.size(); }
    int32_t GetKind(size_t index) const { return mTexts[index].kind; }
    std::unique_ptr<ChatMessageItem> Make(size_t index);

private:
    ChatLogRecords() = default;
    // From the read function into the buffer, deciphered where they lie, or from the source's bytes.
    bool Load(size_t size, const ReadFunction& read, const char* source, const std::string& key,
              size_t stretchBytes);

    // The records' deciphered blocks one after another at its start; the file's bytes after them when
    // they were read into it.
    std::unique_ptr<char[]> mPlain;
    std::vector<ChatLogReader::Text> mTexts;
    ChatRecordText mText;
    ChatMessageFactory mFactory;
};

// XML pieces of history pages.
TiXmlElement* AddLine(TiXmlElement* parent);
void AddSection(int32_t type, const std::string& text, TiXmlElement* line);
// "&", "<" and ">" as entities.
std::string HtmlEscape(const std::string& text);

// The plain text of a record's cipher: every block deciphered, the length the one value of the last
// block's window that agrees with the length byte modulo 256, so that texts of any length come back
// whole (below 256 bytes this is the cipher's own rule).
void DecipherRecordText(const std::string& cipher, const std::string& key, std::string& out);
// The same under an AES whose key is set.
void DecipherRecordText(std::string_view cipher, const Aes& aes, std::string& out);

}  // namespace tavlin
