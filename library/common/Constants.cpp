/*
 * Builds a member's file paths and reads three texts from the system store, each with a built-in
 * default.
 */
#include "library/common/Constants.h"

#include "library/common/ClientOptions.h"
#include "library/common/ConfigInstance.h"

namespace tavlin {
namespace {

// Drops one slash at most: "/users/42" becomes "users/42", and "users/42" stays as it is.
std::string WithoutLeadingSlash(const std::string& folder) {
    return !folder.empty() && folder[0] == '/' ? folder.substr(1) : folder;
}

}  // namespace

void MakeChatHistoryFolder(const std::string& userFolder, std::string& out) {
    if (userFolder.empty()) return;
    out = WithoutLeadingSlash(userFolder) + "/" + kChatHistoryFolderName;
}

void MakeMovieScriptPath(const std::string& userFolder, std::string& out) {
    if (userFolder.empty()) return;
    // No separator is added here because kMovieScriptFileName begins with one: "/users/42" gives
    // "users/42/script.tvs".
    out = WithoutLeadingSlash(userFolder) + kMovieScriptFileName;
}

std::string GetSavedLoginKeyWord() {
    return gSysCfg->GetString(gClientConst.CONST_SEC, "SAVED_LOGIN_KEY_WORD", kDefaultSavedLoginKeyWord);
}

std::string GetChatLogKeyWord() {
    return gSysCfg->GetString(gClientConst.CONST_SEC, "CHAT_LOG_KEY_WORD", kDefaultChatLogKeyWord);
}

std::string GetGuestReloginPassword() {
    return gSysCfg->GetString(gClientConst.CONST_SEC, "GUEST_RELOGIN_PASSWORD", kDefaultGuestReloginPassword);
}

}  // namespace tavlin
