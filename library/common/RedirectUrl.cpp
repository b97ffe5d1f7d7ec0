#include "library/common/RedirectUrl.h"

#include <boost/format.hpp>

#include "library/common/ClientOptions.h"
#include "library/common/Helper.h"
#include "library/common/Logger.h"
#include "library/common/UserInfo.h"

namespace tavlin::Helper {

std::string MakeRedirectUrl(const std::string& target) {
    const std::string pattern = LoadResourceString(kRedirectUrlStringId);
    const UserInfo& user = UserInfo::GetInstance();
    try {
        return (boost::format(pattern) % gClientConst.WebHost % user.mAccountId % user.mSessionId % target)
            .str();
    } catch (const boost::io::format_error& error) {
        TV_LOG_ERROR("bad redirect pattern " << TV_NV(pattern) << TV_NV(error.what()));
        return std::string();
    }
}

std::string MakeRedirectUrlById(int32_t stringId) {
    return MakeRedirectUrl(LoadResourceString(stringId));
}

}  // namespace tavlin::Helper
