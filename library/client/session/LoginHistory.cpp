#include "library/client/session/LoginHistory.h"

#include <charconv>
#include <fstream>
#include <iterator>

#include "library/common/ConfigInstance.h"
#include "library/common/Constants.h"
#include "library/common/Helper.h"
#include "library/common/Logger.h"
#include "platform/sys/AtomicFile.h"
#include "platform/sys/DataDir.h"

namespace tavlin {

namespace {

constexpr size_t kHeaderSize = 7;  // the version text and "00"
constexpr char kSeparator = '/';

int32_t LeadingNumber(const std::string& text) {
    int32_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    (void)end;
    return error == std::errc() ? value : 0;
}

}  // namespace

LoginCipher::LoginCipher(const std::string& keyWord) : mRecordKey(Helper::GetMD5String(keyWord)) {}

std::string LoginCipher::PasswordKey(const std::string& accountName, int32_t accountId) {
    return Helper::GetMD5String(accountName + std::to_string(accountId));
}

void LoginCipher::EncipherRecord(const std::string& input, std::string& out) {
    mEncryptor.Encrypt(input, mRecordKey, out);
}

void LoginCipher::DecipherRecord(const std::string& input, std::string& out) {
    mEncryptor.Decrypt(input, mRecordKey, out);
}

void LoginCipher::EncipherPassword(const std::string& input, const std::string& accountName, int32_t accountId,
                                   std::string& out) {
    mEncryptor.Encrypt(input, PasswordKey(accountName, accountId), out);
}

void LoginCipher::DecipherPassword(const std::string& input, const std::string& accountName, int32_t accountId,
                                   std::string& out) {
    mEncryptor.Decrypt(input, PasswordKey(accountName, accountId), out);
}

LoginHistory::LoginHistory(std::string folder, const std::string& keyWord,
                           std::shared_ptr<sys::SecretStore> secrets)
    : mPath(std::move(folder) + kLoginHistoryFileName), mCipher(keyWord), mSecrets(std::move(secrets)) {}

LoginHistory LoginHistory::ForClient() {
    return LoginHistory(ConfigInstance::GetInstance()->GetAppDirectory() + "common/", GetSavedLoginKeyWord(),
                        sys::UsesSingleFolder() ? nullptr : sys::CreateSecretServiceStore());
}

void LoginHistory::Load() {
    std::ifstream file(mPath, std::ios::binary);
    if (!file) return;
    std::string bytes;
    bytes.resize(kMaxFileBytes + 1);
    file.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    bytes.resize(static_cast<size_t>(file.gcount()));
    if (bytes.size() > kMaxFileBytes) {
        TV_LOG_ERROR("saved login too long " << TV_NV(mPath));
        return;
    }
    Parse(bytes);
    if (password.empty() && mSecrets && !accountName.empty()) {
        if (std::optional<std::string> kept = mSecrets->Lookup(accountName)) password = std::move(*kept);
    }
}

void LoginHistory::Parse(const std::string& bytes) {
    if (bytes.size() < kHeaderSize) return;
    std::string record;
    mCipher.DecipherRecord(bytes.substr(kHeaderSize), record);

    const size_t first = record.find(kSeparator);
    accountName = record.substr(0, first);
    accountId = 0;
    password.clear();
    if (first == std::string::npos) return;
    const size_t second = record.find(kSeparator, first + 1);
    accountId = LeadingNumber(record.substr(first + 1, second - first - 1));
    if (second == std::string::npos) return;
    mCipher.DecipherPassword(record.substr(second + 1), accountName, accountId, password);
}

bool LoginHistory::Save() {
    if (accountName.find(kSeparator) != std::string::npos) {
        TV_LOG_ERROR("saved login not written: the account name holds a separator");
        return false;
    }
    if (password.size() > AESEncryptor::kMaxTextLength) {
        TV_LOG_ERROR("saved login not written: the password is too long");
        return false;
    }
    std::string record;
    if (!accountName.empty()) record += accountName + kSeparator;
    if (accountId != 0) record += std::to_string(accountId) + kSeparator;
    // An empty password clears the store's too.
    const bool kept =
        mSecrets && !accountName.empty() &&
        (password.empty() ? mSecrets->Clear(accountName) : mSecrets->Store(accountName, password));
    if (!password.empty() && !kept) {
        mCipher.EncipherPassword(password, accountName, accountId, record);
        record += kSeparator;
    }
    if (record.size() > AESEncryptor::kMaxTextLength) {
        TV_LOG_ERROR("saved login not written: the record is too long");
        return false;
    }
    std::string bytes = std::string(kClientVersion) + "00";
    mCipher.EncipherRecord(record, bytes);
    if (!sys::WriteFileAtomic(mPath, bytes.data(), bytes.size(), 0600)) {
        TV_LOG_ERROR("saved login not written " << TV_NV(mPath));
        return false;
    }
    return true;
}

}  // namespace tavlin
