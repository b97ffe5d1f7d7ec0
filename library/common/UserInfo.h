#pragma once

#include <cstdint>
#include <string>

namespace tavlin {

// The signed-in member: ids, names, session and own folder. The session logic fills it at sign-in;
// everybody else reads it. Main thread only.
class UserInfo {
public:
    // The process's record, created on first use.
    static UserInfo& GetInstance();

    // Reads the service domain from the program folder's "common/domain.ini".
    UserInfo();
    // The same from another program folder (ending in a separator).
    explicit UserInfo(const std::string& appDirectory);
    virtual ~UserInfo() = default;

    // mUserFolder + "/snapshot/snapshot_small.bmp", built on the first call while it is empty.
    const std::string& GetSnapshotPath();
    // True for the default female or male body card of the options.
    bool IsDefaultBodyCard(int32_t itemId) const;
    // mUserFolder for mAccountId.
    void MakeUserDirectory();

    int32_t mAccountId = 0;
    std::string mNickName;
    std::string mSessionId;
    // MD5 of the member's password as 32 lower-case hex digits, or empty; never logged.
    std::string mPasswordDigest;
    std::string mRoleText;
    std::string mAccountName;
    int32_t mGender = 0;  // nonzero for a female figure
    int32_t mPrice = 0;
    int32_t mTokens = 0;
    int32_t mRoleValue = 0;  // the third counter of the role record
    int32_t mLoginFlag = 0;
    int32_t mDomainId = 1;
    int32_t mLoginDomainId = 0;
    std::string mServerHost;
    int32_t mServerPort = 0;
    std::string mUserFolder;
    std::string mSnapshotPath;
};

// "/user_files", then "/" and each of the first five characters of the id written with at least
// five digits, then "/" and the whole zero-filled id: 456 gives "/user_files/0/0/4/5/6/00456".
void MakeUserFolder(int32_t accountId, std::string& out);

}  // namespace tavlin
