/*
 * Keeps the member's record as one process-wide object and derives the paths of the member's
 * folder and snapshot from the account id.
 */
#include "library/common/UserInfo.h"

#include <cstdio>

#include "library/common/ClientOptions.h"
#include "library/common/ConfigInstance.h"
#include "library/common/IniConfig.h"

namespace tavlin {

UserInfo& UserInfo::GetInstance() {
    static UserInfo instance;
    return instance;
}

UserInfo::UserInfo() : UserInfo(ConfigInstance::GetInstance()->GetAppDirectory()) {}

UserInfo::UserInfo(const std::string& appDirectory) {
    const IniConfig domain(appDirectory + "common/domain.ini");
    mDomainId = domain.GetInt("DOMAIN", "DEFAULT_DOMAIN_ID", 1);
}

const std::string& UserInfo::GetSnapshotPath() {
    // Kept once built, so a later change of mUserFolder shows only after mSnapshotPath is cleared.
    if (mSnapshotPath.empty()) mSnapshotPath = mUserFolder + "/snapshot/snapshot_small.bmp";
    return mSnapshotPath;
}

bool UserInfo::IsDefaultBodyCard(int32_t itemId) const {
    return itemId == gClientConst.FEMALE_BODY_CARD || itemId == gClientConst.MALE_BODY_CARD;
}

void UserInfo::MakeUserDirectory() {
    MakeUserFolder(mAccountId, mUserFolder);
}

void MakeUserFolder(int32_t accountId, std::string& out) {
    char number[16];
    // Padding to five digits keeps the loop below within the text; a longer id such as 1234567
    // gives /user_files/1/2/3/4/5/1234567.
    std::snprintf(number, sizeof number, "%05d", accountId);
    out = "/user_files";
    for (int i = 0; i < 5; ++i) {
        out += '/';
        out += number[i];
    }
    out += '/';
    out += number;
}

}  // namespace tavlin
