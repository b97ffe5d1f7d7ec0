#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "library/common/AESEncryptor.h"
#include "platform/sys/SecretStore.h"

namespace tavlin {

// The two keys of the saved login over the text cipher: the record key is the MD5 text of a key
// word, the password key the MD5 text of the account name followed by the id in decimal.
class LoginCipher {
public:
    explicit LoginCipher(const std::string& keyWord);

    void EncipherRecord(const std::string& input, std::string& out);
    void DecipherRecord(const std::string& input, std::string& out);
    void EncipherPassword(const std::string& input, const std::string& accountName, int32_t accountId,
                          std::string& out);
    void DecipherPassword(const std::string& input, const std::string& accountName, int32_t accountId,
                          std::string& out);

private:
    static std::string PasswordKey(const std::string& accountName, int32_t accountId);

    std::string mRecordKey;
    AESEncryptor mEncryptor;
};

// The last sign-in of the login page in "LoginHistory" of a folder: "1.1.8", "0", "0", then the
// record "name/id/password cipher/" (each field only when present) enciphered with the record key.
// The password is plain text in memory only. Main thread only.
// With a secret store the password is kept there by account name and the record holds none. The
// store answers later (its answers run in a task of the main loop while any is awaited, or when
// RunSecretAnswers is called): when nothing answers on the bus the record is written again with the
// password, as without a store; when the store refuses (its prompt dismissed or failed) the record
// takes the password only if the member says yes to the question asked once in the run.
class LoginHistory {
public:
    static constexpr size_t kMaxFileBytes = 4096;
    static constexpr int32_t kKeepInFileStringId = 420;
    // Asks the member whether the file may keep the password the keyring refused.
    using KeepInFileQuestion = std::function<bool()>;
    // The client's question: a message box (string kKeepInFileStringId), true for Yes.
    static bool AskKeepInFile();

    // folder ends with a separator; keyWord gives the record key.
    LoginHistory(std::string folder, const std::string& keyWord,
                 std::shared_ptr<sys::SecretStore> secrets = nullptr, KeepInFileQuestion question = nullptr);
    // The program folder's "common/", the key word setting and the desktop's Secret Service (one for
    // the process; none when the program folder is the single folder of $TAVLIN_HOME).
    static LoginHistory ForClient();

    // A missing, unreadable or oversized file leaves the fields as they are.
    void Load();
    // A loaded record without a password asks the store for its account's: `found` gets it (empty
    // when the store has none or does not answer) once the store answers. False when nothing is asked.
    bool LookUpPassword(std::function<void(const std::string&)> found);
    // Runs the store's answers that have come (the main loop's task does it too).
    void RunSecretAnswers();
    // Forgets the member's answer to the question about the file (tests).
    static void ForgetKeepInFileAnswer();
    // The fields from the file's bytes; fewer than the header's leave them as they are.
    void Parse(const std::string& bytes);
    // Writes the whole file atomically with mode 0600. False (logged, the old file kept) for a
    // name holding "/" (it would shift the fields), a password or record of 256 bytes or more
    // (the length byte cannot carry it) and a failed write.
    bool Save();

    const std::string& GetPath() const { return mPath; }

    std::string accountName;
    std::string password;
    int32_t accountId = 0;

private:
    // The file's bytes of a record with the fields (the password left out when empty); false when the
    // record is too long.
    static bool Encode(LoginCipher cipher, const std::string& accountName, int32_t accountId,
                       const std::string& password, std::string& bytes);
    // Has the main loop run the store's answers while any is awaited.
    void WatchAnswers();

    std::string mPath;
    LoginCipher mCipher;
    std::shared_ptr<sys::SecretStore> mSecrets;
    KeepInFileQuestion mQuestion;
};

}  // namespace tavlin
