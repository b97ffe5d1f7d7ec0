#include "library/client/chat/ChatMessageLogger.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <fstream>

#include "library/common/AESEncryptor.h"
#include "library/common/Assert.h"
#include "library/common/ConfigInstance.h"
#include "library/common/Constants.h"
#include "library/common/EventType.h"
#include "library/common/Helper.h"
#include "library/common/KeyValueParams.h"
#include "library/common/LEC.h"
#include "library/common/Logger.h"
#include "library/common/UserInfo.h"

namespace tavlin {

namespace {

ChatMessageLogger::WriteFunction gWrite = &::write;

std::string ChatLogKey() { return Helper::GetMD5String(GetChatLogKeyWord()); }

}  // namespace

ChatMessageLogger::ChatMessageLogger()
    : mFactory(std::make_unique<ChatMessageFactory>()), mCipher(std::make_unique<AESEncryptor>()) {}

ChatMessageLogger::~ChatMessageLogger() = default;

void ChatMessageLogger::SetWriteFunction(WriteFunction write) { gWrite = write ? write : &::write; }

void ChatMessageLogger::AddMessage(std::unique_ptr<ChatMessageItem> record) {
    if (!record) return;
    Record shared(std::move(record));
    mChatLogMessages.push_back(shared);
    mRecent.push_back(shared);
    mPagesDirty = true;
    Helper::SendEvent(EventType::Logic, LEC::AddChatLogMessage, static_cast<int32_t>(mChatLogMessages.size() - 1));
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

const ChatMessageItem* ChatMessageLogger::GetMessage(int32_t i) const {
    if (!(i >= 0 && i < (int)mChatLogMessages.size())) {
        TV_ASSERT(i >= 0 && i < (int)mChatLogMessages.size());
        return nullptr;
    }
    return mChatLogMessages[static_cast<size_t>(i)].get();
}

void ChatMessageLogger::GetLogFilePath(std::string& out) const {
    std::string relative;
    MakeChatHistoryFolder(UserInfo::GetInstance().mUserFolder, relative);
    if (relative.empty()) return;
    out = ConfigInstance::GetInstance()->GetAppDirectory() + relative;
}

void ChatMessageLogger::WriteRecord(const ChatMessageItem& record, const std::string& key, std::string& bytes) {
    KeyValueParams params;
    params.SetString(ChatHistoryKey::Type, std::to_string(record.Type));
    params.SetString(ChatHistoryKey::Time, std::to_string(record.Time));
    record.WriteParams(params);
    std::string payload;
    params.ToString(payload, '=', ';', '\\');
    std::string cipher;
    mCipher->Encrypt(payload, key, cipher);
    if (cipher.empty()) return;
    bytes += std::to_string(cipher.size());
    bytes += '-';
    bytes += cipher;
}

void ChatMessageLogger::Save() {
    if (mChatLogMessages.empty()) return;
    std::string path;
    GetLogFilePath(path);
    if (path.empty()) return;
    Helper::CreateAppDirectory(path.substr(0, path.rfind('/')), "");
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (fd < 0) {
        TV_LOG_ERROR("cannot open the chat log " << TV_NV(path) << FormatNameValue("errno", errno));
        return;
    }
    struct stat status {};
    const off_t oldSize = ::fstat(fd, &status) == 0 ? status.st_size : 0;
    std::string bytes = oldSize == 0 ? "0\n" : "";
    const std::string key = ChatLogKey();
    for (const Record& record : mChatLogMessages) WriteRecord(*record, key, bytes);
    const ssize_t written = gWrite(fd, bytes.data(), bytes.size());
    if (written != static_cast<ssize_t>(bytes.size())) {
        TV_LOG_ERROR("chat log not saved " << TV_NV(written) << FormatNameValue("size", bytes.size()));
        if (::ftruncate(fd, oldSize) != 0) TV_LOG_ERROR("cannot cut the chat log back " << TV_NV(path));
        ::close(fd);
        return;
    }
    ::close(fd);
    mChatLogMessages.clear();
    if (!mHistoryLoaded) mRecent.clear();
}

void ChatMessageLogger::LoadHistory() {
    if (mHistoryLoaded) return;
    mHistoryLoaded = true;
    std::string path;
    GetLogFilePath(path);
    if (path.empty()) return;
    std::ifstream file(path, std::ios::binary | std::ios::ate);
    if (!file) return;
    // The whole file at once: records are found by their lengths within it.
    std::string bytes(static_cast<size_t>(std::max<std::streamoff>(file.tellg(), 0)), '\0');
    file.seekg(0);
    if (!file.read(bytes.data(), static_cast<std::streamsize>(bytes.size()))) return;
    ChatLogReader reader(bytes, ChatLogKey());
    if (!reader.ReadCount()) return;
    std::unique_ptr<ChatMessageItem> record;
    while (reader.Next(*mFactory, record))
        if (record) mHistory.push_back(Record(std::move(record)));
}

void ChatMessageLogger::ClearAll() {
    mHistory.clear();
    mRecent.clear();
    mChatLogMessages.clear();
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
    if (mPages.empty()) AppendToPages(mHistory);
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

const ChatHistoryPage* ChatMessageLogger::GetPage(int32_t number) {
    if (mPagesDirty) {
        LoadHistory();
        BuildPages();
    }
    if (number < 1 || number > static_cast<int32_t>(mPages.size())) return nullptr;
    return &mPages[static_cast<size_t>(number - 1)];
}

}  // namespace tavlin
