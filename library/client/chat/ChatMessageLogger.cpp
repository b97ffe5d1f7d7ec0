/*
 * Collects chat records in memory, appends them enciphered to the chat log file and serves them as
 * numbered history pages. A new record enters mChatLogMessages, for saving and for lookup by
 * index, and mRecent, for the pages; SaveIfDue then decides whether WriteUnwritten runs. mWritten
 * divides mChatLogMessages into a front part already in the file and a rest still to write. A
 * successful write empties mRecent and the pages, so the next request for a page reads the file
 * again.
 */
#include "library/client/chat/ChatMessageLogger.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>

#include "library/common/AESEncryptor.h"
#include "library/common/Aes.h"
#include "library/common/Assert.h"
#include "library/common/ConfigInstance.h"
#include "library/common/Constants.h"
#include "library/common/EventType.h"
#include "library/common/Helper.h"
#include "library/common/KeyValueParams.h"
#include "library/common/LEC.h"
#include "library/common/Logger.h"
#include "library/common/SaveFailureNotice.h"
#include "library/common/UserInfo.h"
#include "platform/sys/TextCodec.h"

namespace tavlin {

namespace {

// Shared by all loggers. Just the append in WriteUnwritten goes through it; cutting, syncing and
// reading call the system directly.
ChatMessageLogger::WriteFunction gWrite = &::write;

// Writing, the check in WholeSize and LoadHistory must use the same key: under another one stored
// records no longer read as record text, and WholeSize could cut the file back to its count line.
std::string ChatLogKey() { return Helper::GetMD5String(GetChatLogKeyWord()); }

}  // namespace

ChatMessageLogger::ChatMessageLogger()
    : mFactory(std::make_unique<ChatMessageFactory>()), mCipher(std::make_unique<AESEncryptor>()) {}

// The scheduler holds the address of the member mSaveTask, so the task has to end before the
// logger does. Records still unwritten are not saved here; that takes a call of Save beforehand.
ChatMessageLogger::~ChatMessageLogger() {
    if (mSaveTaskId != 0) Helper::TerminateTask(mSaveTaskId);
}

void ChatMessageLogger::SetWriteFunction(WriteFunction write) { gWrite = write ? write : &::write; }

void ChatMessageLogger::AddMessage(std::unique_ptr<ChatMessageItem> record) {
    if (!record) return;
    Record shared(std::move(record));
    // Tested before the record is added: equal counts mean nothing is waiting, so this record
    // starts the waiting time. Later ones leave it alone, so a steady flow of records cannot put
    // the save off.
    if (mChatLogMessages.size() == mWritten) mUnwrittenSince = mFactory->Now();
    mChatLogMessages.push_back(shared);
    mRecent.push_back(shared);
    mPagesDirty = true;
    // The index holds at this moment. SaveIfDue below may drop the oldest records and shift the
    // others down, so the event has to go out first.
    Helper::SendEvent(EventType::Logic, LEC::AddChatLogMessage, static_cast<int32_t>(mChatLogMessages.size() - 1));
    if (mSaveTaskId == 0)
        mSaveTaskId =
            Helper::ScheduleTimeTask(&mSaveTask, 0, static_cast<uint32_t>(kSaveAfterSeconds * 1000 / 3));
    SaveIfDue();
}

// Writes when enough records wait or the waiting time is over, whichever comes first. After a
// failed try both limits start afresh: with 30 records waiting, the next try comes at 30 +
// kSaveAfterLines records or after another kSaveAfterSeconds, not with each new record.
void ChatMessageLogger::SaveIfDue() {
    const size_t unwritten = mChatLogMessages.size() - mWritten;
    if (unwritten == 0) return;
    if (unwritten < mNextTryLines && mFactory->Now() - mUnwrittenSince < kSaveAfterSeconds) return;
    if (WriteUnwritten()) return;
    // The next try after as many lines or seconds again.
    mNextTryLines = unwritten + kSaveAfterLines;
    mUnwrittenSince = mFactory->Now();
}

void ChatMessageLogger::AddUserChatMsg(const ServerChatInf& chat, const std::string& fromUserName,
                                       const std::string& toUserName) {
    AddMessage(mFactory->CreateUserChatMsg(chat, fromUserName, toUserName));
}
void ChatMessageLogger::AddRoomCreate() { AddMessage(mFactory->CreateRoomCreate()); }
void ChatMessageLogger::AddRoomClear() { AddMessage(mFactory->CreateRoomClear()); }
void ChatMessageLogger::AddUserEnter(int32_t userId, const std::string& userName) {
    AddMessage(mFactory->CreateUserEnter(userId, userName));
}
void ChatMessageLogger::AddUserLeave(int32_t userId, const std::string& userName) {
    AddMessage(mFactory->CreateUserLeave(userId, userName));
}
void ChatMessageLogger::AddDailyAlarm() { AddMessage(mFactory->CreateDailyAlarm()); }

// The index counts the records held in memory, not those in the file. It shifts when a write drops
// old records, and after a successful Save no index is valid.
const ChatMessageItem* ChatMessageLogger::GetMessage(int32_t i) const {
    if (!(i >= 0 && i < (int)mChatLogMessages.size())) {
        TV_ASSERT(i >= 0 && i < (int)mChatLogMessages.size());
        return nullptr;
    }
    return mChatLogMessages[static_cast<size_t>(i)].get();
}

// Leaves out untouched when there is no folder, so callers pass an empty string and take an empty
// one as failure.
void ChatMessageLogger::GetLogFilePath(std::string& out) const {
    std::string relative;
    MakeChatHistoryFolder(UserInfo::GetInstance().mUserFolder, relative);
    if (relative.empty()) return;
    out = ConfigInstance::GetInstance()->GetAppDirectory() + relative;
}

// Appends one "<length>-<cipher>" record, the length counting the cipher and not the text. A
// payload of 40 bytes and its length byte make 41, enciphered as 48: "48-" and 48 bytes follow,
// with no separator before the next record.
void ChatMessageLogger::WriteRecord(const ChatMessageItem& record, const std::string& key, std::string& bytes) {
    KeyValueParams params;
    params.SetString(ChatHistoryKey::Type, std::to_string(record.Type));
    params.SetString(ChatHistoryKey::Time, std::to_string(record.Time));
    record.WriteParams(params);
    std::string payload;
    params.ToString(payload, '=', ';', '\\');
    // The cipher is the text and its length byte in whole blocks.
    constexpr size_t kMaxPayload = ChatMessageFactory::kMaxRecordBytes - Aes::kBlockSize;
    // With 16-byte blocks the limit is 1048560: one length byte more rounds up to 1048576, just
    // kMaxRecordBytes. Cutting the longest value by the excess is normally enough in one round; a
    // value shorter than the excess is emptied and the next round takes the next longest.
    for (int round = 0; payload.size() > kMaxPayload && round < 8; ++round) {
        const auto longest =
            std::max_element(params.GetParams().begin(), params.GetParams().end(),
                             [](const auto& a, const auto& b) { return a.second.size() < b.second.size(); });
        std::string value = longest->second;
        const size_t excess = payload.size() - kMaxPayload;
        const size_t keep = sys::CutUtf8(value, value.size() > excess ? value.size() - excess : 0).size();
        TV_LOG_NOTICE("chat record cut " << FormatNameValue("key", longest->first)
                                         << FormatNameValue("from", value.size()) << TV_NV(keep));
        value.resize(keep);
        params.SetString(longest->first, value);
        payload.clear();
        params.ToString(payload, '=', ';', '\\');
    }
    std::string cipher;
    mCipher->Encrypt(payload, key, cipher);
    // Leaving before the header is added keeps a length without its cipher out of the file.
    if (cipher.empty()) return;
    bytes += std::to_string(cipher.size());
    bytes += '-';
    bytes += cipher;
}

// Returns the size up to which the file is to be kept, and in lead the bytes that must precede the
// next record. In a file of 1000 bytes with a window of 400, start is 600; if the last whole
// record ends at 350 in the window, the result is 950 and the 50 torn bytes after it go.
off_t ChatMessageLogger::WholeSize(int fd, off_t size, std::string& lead) {
    lead = size == 0 ? "0\n" : "";
    if (size == 0) return 0;
    std::string bytes;
    // The last whole record lies within the last bytes: the window grows until it holds one.
    for (off_t window = std::min(size, kFirstRepairWindow);;
         window = std::min({window * 2, size, kMaxRepairWindow})) {
        const off_t start = size - window;
        bytes.resize(static_cast<size_t>(window));
        size_t got = 0;
        while (got < bytes.size()) {
            const ssize_t n = ::pread(fd, bytes.data() + got, bytes.size() - got, start + static_cast<off_t>(got));
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;
            got += static_cast<size_t>(n);
        }
        // What cannot be read is left as it is.
        if (got != bytes.size()) return size;
        ChatLogReader reader(bytes, ChatLogKey());
        // Within the window the reading passes over the bytes before the first whole record.
        if (start > 0) reader.StartInsideARecord();
        // The count line can be read only when the window reaches the file's first byte. It counts
        // as whole by itself, so a file with a torn first record is cut back to just after that
        // line.
        bool whole = start == 0 && reader.ReadCount();
        ChatLogReader::Place place;
        while (reader.Next(place)) whole = true;
        if (whole) return start + static_cast<off_t>(reader.GetEnd());
        if (start == 0) {
            // A count line without its line end is ended; other bytes of no record stay, the reader
            // passes over them.
            if (std::all_of(bytes.begin(), bytes.end(), [](char c) { return c >= '0' && c <= '9'; })) lead = "\n";
            return size;
        }
        // The search stops at the largest window; a file with no whole record in it is kept uncut.
        if (window >= kMaxRepairWindow) return size;
    }
}

// Cuts a torn tail, appends all waiting records in one write and syncs, and only then moves
// mWritten. On failure the records stay waiting for the next try. True also when nothing was
// waiting.
bool ChatMessageLogger::WriteUnwritten() {
    if (mWritten >= mChatLogMessages.size()) return true;
    std::string path;
    GetLogFilePath(path);
    if (path.empty()) return false;
    const std::string folder = path.substr(0, path.rfind('/'));
    Helper::CreateAppDirectory(folder, "");
    ::chmod(folder.c_str(), 0700);  // the member's folder
    // WholeSize needs the read access; with O_APPEND the write lands at the new end after a cut,
    // without seeking.
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (fd < 0) {
        TV_LOG_ERROR("cannot open the chat log " << TV_NV(path) << FormatNameValue("errno", errno));
        TellSaveFailed(SavedData::ChatLog);
        return false;
    }
    struct stat status {};
    const off_t size = ::fstat(fd, &status) == 0 ? status.st_size : 0;
    // A crash may have torn the last append: the next one starts after the last whole record.
    std::string lead;
    // An unchanged size since the last good write spares the scan. The -1 set after a failure or
    // ClearAll matches no file size and so forces it.
    const off_t oldSize = size == mKnownSize ? size : WholeSize(fd, size, lead);
    if (oldSize < size) {
        TV_LOG_NOTICE("chat log tail cut " << TV_NV(path) << FormatNameValue("from", size)
                                           << FormatNameValue("to", oldSize));
        if (::ftruncate(fd, oldSize) != 0) {
            TV_LOG_ERROR("cannot cut the chat log " << TV_NV(path) << FormatNameValue("errno", errno));
            ::close(fd);
            TellSaveFailed(SavedData::ChatLog);
            return false;
        }
    }
    // The lead must come first: after a bare count "12", a record "48-" would otherwise read as
    // the length 1248.
    std::string bytes = lead;
    const std::string key = ChatLogKey();
    for (size_t i = mWritten; i < mChatLogMessages.size(); ++i) WriteRecord(*mChatLogMessages[i], key, bytes);
    const ssize_t written = gWrite(fd, bytes.data(), bytes.size());
    // A short write is not continued but counts as failed and is taken back whole.
    if (written != static_cast<ssize_t>(bytes.size()) || ::fsync(fd) != 0) {
        TV_LOG_ERROR("chat log not saved " << TV_NV(written) << FormatNameValue("size", bytes.size())
                                           << FormatNameValue("errno", errno));
        // Without this cut the retry would store again the records that did get through.
        if (::ftruncate(fd, oldSize) != 0) TV_LOG_ERROR("cannot cut the chat log back " << TV_NV(path));
        ::close(fd);
        mKnownSize = -1;
        TellSaveFailed(SavedData::ChatLog);
        return false;
    }
    ::close(fd);
    mKnownSize = oldSize + static_cast<off_t>(bytes.size());
    mWritten = mChatLogMessages.size();
    mNextTryLines = kSaveAfterLines;
    // Written records come back from the file: the pages are read again when asked for, and only the
    // newest records stay for a message window opened later.
    mRecent.clear();
    // Had mRecent been kept, its records would appear twice, from the file and from memory.
    mPages.clear();
    mHistory.reset();
    mHistoryLoaded = false;
    mPagesDirty = true;
    // With kKeptRecords + 50 records the first 50 go, and mWritten must fall by the same 50 to
    // keep marking the end of the written part.
    if (mChatLogMessages.size() > kKeptRecords) {
        const size_t dropped = mChatLogMessages.size() - kKeptRecords;
        mChatLogMessages.erase(mChatLogMessages.begin(), mChatLogMessages.begin() + static_cast<ptrdiff_t>(dropped));
        mWritten -= dropped;
    }
    return true;
}

// Empties the list only after a successful write, so a failed save loses nothing.
void ChatMessageLogger::Save() {
    if (mChatLogMessages.empty() || !WriteUnwritten()) return;
    mChatLogMessages.clear();
    mWritten = 0;
}

// The flag is set before the attempt, so a file that cannot be read is not tried again on each
// page request; the next successful write resets it.
void ChatMessageLogger::LoadHistory() {
    if (mHistoryLoaded) return;
    mHistoryLoaded = true;
    std::string path;
    GetLogFilePath(path);
    if (path.empty()) return;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return;
    struct stat status {};
    const size_t size = ::fstat(fd, &status) == 0 ? static_cast<size_t>(std::max<off_t>(status.st_size, 0)) : 0;
    // Read in stretches into the records' own buffer and deciphered there: the kernel's copy costs
    // less than mapping the file, whose pages fault in and are unmapped again. A file that shrinks
    // while it is read is left unread.
    mHistory = ChatLogRecords::Read(
        size,
        [fd](char* to, size_t count) {
            size_t got = 0;
            while (got < count) {
                const ssize_t n = ::read(fd, to + got, count - got);
                if (n < 0 && errno == EINTR) continue;
                // End of file here means fewer bytes than fstat reported.
                if (n <= 0) return false;
                got += static_cast<size_t>(n);
            }
            return true;
        },
        ChatLogKey());
    ::close(fd);
}

// Discards waiting records too, and deletes the file; the next write starts a new one.
void ChatMessageLogger::ClearAll() {
    mHistory.reset();
    mRecent.clear();
    mChatLogMessages.clear();
    mWritten = 0;
    mKnownSize = -1;
    mPages.clear();
    mPagesDirty = true;
    std::string path;
    GetLogFilePath(path);
    if (!path.empty()) std::remove(path.c_str());
}

void ChatMessageLogger::AppendToPages(const std::vector<Record>& records) {
    for (const Record& record : records) {
        if (mPages.empty() || !mPages.back().TryAdd(record)) {
            mPages.emplace_back();
            mPages.back().Add(record);
        }
    }
}

void ChatMessageLogger::BuildPages() {
    if (!mPagesDirty) return;
    // File records go in only when the pages start from nothing, and before mRecent, whose records
    // are newer. Otherwise the existing pages are just extended.
    if (mPages.empty() && mHistory) {
        for (size_t i = 0; i < mHistory->Size();) {
            mPages.emplace_back();
            // AddFileRecords returns the index at which the next page starts.
            i = mPages.back().AddFileRecords(mHistory, i);
        }
    }
    AppendToPages(mRecent);
    mRecent.clear();
    mPageCount = static_cast<int32_t>(mPages.size());
    mPagesDirty = false;
}

int32_t ChatMessageLogger::GetPageCount() {
    if (mPagesDirty) {
        LoadHistory();
        BuildPages();
    }
    return mPageCount;
}

// Pages count from 1. The pointer leads into mPages, which a successful write or ClearAll empties,
// so it must not be kept across AddMessage, Save or ClearAll.
const ChatHistoryPage* ChatMessageLogger::GetPage(int32_t number) {
    if (mPagesDirty) {
        LoadHistory();
        BuildPages();
    }
    if (number < 1 || number > static_cast<int32_t>(mPages.size())) return nullptr;
    return &mPages[static_cast<size_t>(number - 1)];
}

}  // namespace tavlin
