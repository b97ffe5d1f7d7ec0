// Web re-login replies: any text is taken or refused, and only a reply whose decoded result is "true"
// moves on.
#include <cstddef>
#include <cstdint>
#include <string>

#include "library/client/session/LoginReconnecter.h"
#include "library/common/KeyValueParams.h"
#include "library/common/UserInfo.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string reply(reinterpret_cast<const char*>(data), size);
    tavlin::LoginReconnecter reconnecter([](int32_t, const std::string&, const std::string&, int32_t, int32_t) {});
    tavlin::ReLoginWebState state(&reconnecter);
    const bool accepted = state.CheckLoginWebResult(reply);
    // Values may hold escaped characters: "t\rue" reads as "true".
    tavlin::KeyValueParams params;
    const bool parsed = params.Parse(reply, '=', ';', '\\');
    if (accepted != (parsed && params.GetString("result") == "true")) __builtin_trap();
    if (!accepted && state.GetErrorId() != 0 && state.GetErrorId() != 314) __builtin_trap();
    state.OnWebReply(true, 200, reply);
    tavlin::UserInfo::GetInstance().mAccountName.clear();
    return 0;
}
