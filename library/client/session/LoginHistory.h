#pragma once

#include <cstdint>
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
// With a secret store that answers, the password is kept there by account name and the record holds
// none; otherwise it is in the record as above.
class LoginHistory {
public:
    static constexpr size_t kMaxFileBytes = 4096;

    // folder ends with a separator; keyWord gives the record key.
    LoginHistory(std::string folder, const std::string& keyWord,
                 std::shared_ptr<sys::SecretStore> secrets = nullptr);
    // The program folder's "common/", the key word setting and the desktop's Secret Service (none when
    // the program folder is the single folder of $TAVLIN_HOME).
    static LoginHistory ForClient();

    // A missing, unreadable or oversized file leaves the fields as they are. A record without a
    // password takes the store's for its account.
    void Load();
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
    std::string mPath;
    LoginCipher mCipher;
    std::shared_ptr<sys::SecretStore> mSecrets;
};

}  // namespace tavlin
