/*
 * Keeps the last sign-in in one small enciphered file and, where a secret store is in use, leaves
 * the password to that store. Load reads the bytes and Parse splits the deciphered record into the
 * public fields; Save goes the other way through Encode. The store answers later, so its calls are
 * followed by WatchAnswers, which has a frame task run the answers until none is awaited. A late
 * answer rewrites the file only if it still holds what that save wrote.
 */
#include "library/client/session/LoginHistory.h"

#include <algorithm>
#include <charconv>
#include <fstream>
#include <iterator>
#include <optional>
#include <vector>

#include "library/common/ConfigInstance.h"
#include "library/common/Constants.h"
#include "library/common/Helper.h"
#include "library/common/Logger.h"
#include "library/common/Task.h"
#include "platform/sys/AtomicFile.h"
#include "platform/sys/DataDir.h"
#include "platform/ui/MessageBox.h"

namespace tavlin {

namespace {

// Parse skips this many bytes before deciphering, so it must match what Encode puts first: five
// characters of version and two more make 7.
constexpr size_t kHeaderSize = 7;  // the version text and "00"
constexpr char kSeparator = '/';
constexpr int32_t kTitleStringId = 128;

// The member's answer, once asked in the run, to whether the file keeps a password the keyring refused.
std::optional<bool> gKeepInFile;

// True while the file holds exactly the bytes.
bool Holds(const std::string& path, const std::string& bytes) {
    // A file that cannot be loaded counts as different, so a record deleted meanwhile is not
    // written again.
    std::vector<uint8_t> block;
    return Helper::LoadFileBlock(path, block) && std::string(block.begin(), block.end()) == bytes;
}

// Runs the answers of the secret stores on the main loop, a frame at a time, while any is awaited;
// holds each store until then.
class SecretAnswerPump : public ITask {
public:
    static SecretAnswerPump& Get() {
        static SecretAnswerPump pump;
        return pump;
    }

    void Watch(const std::shared_ptr<sys::SecretStore>& store) {
        if (!store) return;
        if (std::find(mStores.begin(), mStores.end(), store) == mStores.end()) mStores.push_back(store);
        // One frame task serves all the watched stores; a nonzero id means it is already
        // scheduled.
        if (mTaskId == 0) mTaskId = Helper::ScheduleFrameTaskOnce(this, 0, 1);
        // Without a main loop the owner runs the answers.
        if (mTaskId == 0) mStores.clear();
    }

    int32_t Execute(int32_t, uint32_t, uint32_t, int32_t) override {
        // Cleared before the answers run, or Watch would take the task for still pending and
        // schedule no further frame.
        mTaskId = 0;
        // An answer may watch a store again.
        const std::vector<std::shared_ptr<sys::SecretStore>> stores = std::move(mStores);
        mStores.clear();
        for (const auto& store : stores) {
            // A positive result keeps the store watched for another frame; otherwise the pump lets
            // go of its reference.
            if (store->RunAnswers() > 0) Watch(store);
        }
        return 0;
    }

private:
    std::vector<std::shared_ptr<sys::SecretStore>> mStores;
    int32_t mTaskId = 0;
};

// Reads up to the first character that is no digit, so "42x" gives 42. Text without a leading
// number, or with one beyond int32_t, gives 0.
int32_t LeadingNumber(const std::string& text) {
    int32_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    (void)end;
    return error == std::errc() ? value : 0;
}

}  // namespace

LoginCipher::LoginCipher(const std::string& keyWord) : mRecordKey(Helper::GetMD5String(keyWord)) {}

// Name and id are joined without a separator, so "anna" with 42 hashes "anna42". Parse needs both
// fields before it can decipher the password.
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
                           std::shared_ptr<sys::SecretStore> secrets, KeepInFileQuestion question)
    : mPath(std::move(folder) + kLoginHistoryFileName),
      mCipher(keyWord),
      mSecrets(std::move(secrets)),
      mQuestion(std::move(question)) {}

LoginHistory LoginHistory::ForClient() {
    // Made at the first call and shared by the later ones. With a single folder it is null, which
    // makes Save put the password into the record.
    static const std::shared_ptr<sys::SecretStore> secrets =
        sys::UsesSingleFolder() ? nullptr : std::shared_ptr<sys::SecretStore>(sys::CreateSecretServiceStore());
    return LoginHistory(ConfigInstance::GetInstance()->GetAppDirectory() + "common/", GetSavedLoginKeyWord(), secrets,
                        &LoginHistory::AskKeepInFile);
}

bool LoginHistory::AskKeepInFile() {
    return ui::MessageBox(nullptr, Helper::LoadResourceString(kKeepInFileStringId),
                          Helper::LoadResourceString(kTitleStringId), ui::MB_YESNO | ui::MB_ICONQUESTION) == ui::IDYES;
}

void LoginHistory::Load() {
    std::ifstream file(mPath, std::ios::binary);
    if (!file) return;
    std::string bytes;
    // Asks for one byte above the limit so that an oversized file shows itself: 4096 bytes are
    // parsed, 4097 are refused.
    bytes.resize(kMaxFileBytes + 1);
    file.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    bytes.resize(static_cast<size_t>(file.gcount()));
    if (bytes.size() > kMaxFileBytes) {
        TV_LOG_ERROR("saved login too long " << TV_NV(mPath));
        return;
    }
    Parse(bytes);
}

bool LoginHistory::LookUpPassword(std::function<void(const std::string&)> found) {
    // On false `found` is dropped and never called, so the caller must not wait for it.
    if (!password.empty() || !mSecrets || accountName.empty()) return false;
    mSecrets->Lookup(accountName,
                     [found = std::move(found)](std::optional<std::string> kept) { found(kept.value_or("")); });
    WatchAnswers();
    return true;
}

void LoginHistory::RunSecretAnswers() {
    if (mSecrets) mSecrets->RunAnswers();
}

void LoginHistory::ForgetKeepInFileAnswer() {
    gKeepInFile.reset();
}

void LoginHistory::WatchAnswers() {
    SecretAnswerPump::Get().Watch(mSecrets);
}

void LoginHistory::Parse(const std::string& bytes) {
    if (bytes.size() < kHeaderSize) return;
    std::string record;
    mCipher.DecipherRecord(bytes.substr(kHeaderSize), record);

    // For "anna/42/" and a cipher, first is 4 and second is 7: the id is the two characters from
    // 5, the password cipher starts at 8.
    const size_t first = record.find(kSeparator);
    // Without a separator the whole record becomes the name, with id 0 and an empty password.
    accountName = record.substr(0, first);
    accountId = 0;
    password.clear();
    if (first == std::string::npos) return;
    const size_t second = record.find(kSeparator, first + 1);
    // With no second separator the count wraps to a huge value and substr takes the rest, so
    // "anna/42" still gives 42.
    accountId = LeadingNumber(record.substr(first + 1, second - first - 1));
    if (second == std::string::npos) return;
    mCipher.DecipherPassword(record.substr(second + 1), accountName, accountId, password);
}

// Both cipher calls must append to their output: the password cipher lands after "anna/42/", the
// enciphered record after the header. The cipher comes by value because the store's callback holds
// a const copy and the cipher methods are not const.
bool LoginHistory::Encode(LoginCipher cipher, const std::string& accountName, int32_t accountId,
                          const std::string& password, std::string& bytes) {
    std::string record;
    if (!accountName.empty()) record += accountName + kSeparator;
    if (accountId != 0) record += std::to_string(accountId) + kSeparator;
    if (!password.empty()) {
        cipher.EncipherPassword(password, accountName, accountId, record);
        record += kSeparator;
    }
    if (record.size() > AESEncryptor::kMaxTextLength) {
        TV_LOG_ERROR("saved login not written: the record is too long");
        return false;
    }
    bytes = std::string(kClientVersion) + "00";
    cipher.EncipherRecord(record, bytes);
    return true;
}

bool LoginHistory::Save() {
    if (accountName.find(kSeparator) != std::string::npos) {
        TV_LOG_ERROR("saved login not written: the account name holds a separator");
        return false;
    }
    // Checked even when a store takes the password, since its answer may send the password back to
    // the file.
    if (password.size() > AESEncryptor::kMaxTextLength) {
        TV_LOG_ERROR("saved login not written: the password is too long");
        return false;
    }
    // With a store the record goes without the password; the store's answer decides the rest.
    const bool toStore = mSecrets && !accountName.empty();
    std::string bytes;
    if (!Encode(mCipher, accountName, accountId, toStore ? std::string() : password, bytes)) return false;
    // Written before the store is asked, because the answer compares the file with these bytes. A
    // failed write leaves the store untouched.
    if (!sys::WriteFileAtomic(mPath, bytes.data(), bytes.size(), 0600)) {
        TV_LOG_ERROR("saved login not written " << TV_NV(mPath));
        return false;
    }
    if (!toStore) return true;
    if (password.empty()) {
        // An empty password clears the store's too.
        mSecrets->Clear(accountName, [](sys::SecretStore::Answer) {});
    } else {
        // The callback captures copies, so it does not depend on this LoginHistory still existing.
        // Kept leaves the file without a password, Refused goes by the member's choice, and any
        // other answer goes straight to the rewrite.
        mSecrets->Store(accountName, password,
                        [path = mPath, cipher = mCipher, name = accountName, id = accountId, secret = password,
                         written = bytes, question = mQuestion](sys::SecretStore::Answer answer) {
                            if (answer == sys::SecretStore::Answer::Kept) return;
                            if (answer == sys::SecretStore::Answer::Refused) {
                                if (!gKeepInFile) {
                                    // With no question set the choice is no, and that too holds
                                    // for later refusals in the run.
                                    gKeepInFile = question && question();
                                    TV_LOG_NOTICE("the keyring refused the saved password; the member "
                                                  << (*gKeepInFile ? "keeps it in the file" : "does not keep it"));
                                }
                                if (!*gKeepInFile) return;
                            }
                            // Not over a record saved since.
                            std::string with;
                            // If another account was saved while the answer was pending, the bytes
                            // differ and the newer record stays.
                            if (!Holds(path, written) || !Encode(cipher, name, id, secret, with) ||
                                !sys::WriteFileAtomic(path, with.data(), with.size(), 0600))
                                TV_LOG_ERROR("saved password not written " << TV_NV(path));
                        });
    }
    WatchAnswers();
    // With a store, true says only that the record is on disk; what becomes of the password is not
    // known yet.
    return true;
}

}  // namespace tavlin
