#pragma once

#include <cstdint>
#include <string>

namespace tavlin {

// Keys of the key=value records of chat messages and room notices.
namespace ChatMsgKey {
inline constexpr const char* SendTime = "SendTime";
inline constexpr const char* Message = "Message";
inline constexpr const char* FromUserId = "FromUserId";
inline constexpr const char* FromUserName = "FromUserName";
inline constexpr const char* ToUserId = "ToUserId";
inline constexpr const char* ToUserName = "ToUserName";
inline constexpr const char* AnimationId = "AnimationId";
inline constexpr const char* AnimationName = "AnimationName";
inline constexpr const char* ChatType = "ChatType";
}  // namespace ChatMsgKey

// Keys of the notices of a member entering or leaving a room.
namespace UserPresenceKey {
inline constexpr const char* UserId = "UserId";
inline constexpr const char* UserName = "UserName";
}  // namespace UserPresenceKey

// Keys of a chat history entry.
namespace ChatHistoryKey {
inline constexpr const char* Type = "Type";
inline constexpr const char* Time = "Time";
}  // namespace ChatHistoryKey

// Files and folders.
inline constexpr const char* kChatHistoryFolderName = "ChatHistory";
inline constexpr const char* kMovieScriptFileName = "/script.tvs";
inline constexpr const char* kUserSettingFileName = "/user.ini";
inline constexpr const char* kLoginHistoryFileName = "LoginHistory";
inline constexpr const char* kLoadingTexture = "res/local/loading.dds";

// The member's folder without its leading slash, "/" and "ChatHistory"; out stays unchanged when
// the folder is empty.
void MakeChatHistoryFolder(const std::string& userFolder, std::string& out);
// The member's folder without its leading slash and "/script.tvs"; out stays unchanged when the
// folder is empty.
void MakeMovieScriptPath(const std::string& userFolder, std::string& out);

// Versions and names.
inline constexpr const char* kClientVersion = "1.1.8";
inline constexpr const char* kAutoStartValueName = "tavlin";
inline constexpr const char* kVersionSeparator = ".";
// The six-letter word the saved-login logic turns into its record key: the setting
// "SAVED_LOGIN_KEY_WORD" of section "ConstOption", by default the built-in word (every build that
// reads existing files must use the same one).
inline constexpr const char* kDefaultSavedLoginKeyWord = "Tavkey";
std::string GetSavedLoginKeyWord();
// The six-letter word the chat log turns into its record key: the setting "CHAT_LOG_KEY_WORD" of
// section "ConstOption", by default the built-in word (files can only be read under the word they
// were written with).
inline constexpr const char* kDefaultChatLogKeyWord = "Tvchat";
std::string GetChatLogKeyWord();
// The password text a guest's web re-login sends: the setting "GUEST_RELOGIN_PASSWORD" of section
// "ConstOption", by default the service's fixed value.
inline constexpr const char* kDefaultGuestReloginPassword = "5f1c9d27e8ab3640c7d2e91f04ba6e5d";
std::string GetGuestReloginPassword();

// Web pages.
inline constexpr const char* kLoginAccountField = "account_name";
inline constexpr const char* kLoginPasswordField = "password";
inline constexpr const char* kFontColorHolder = "%FONT_COLOR%";
inline constexpr const char* kLinkColorHolder = "%LINK_COLOR%";
inline constexpr const char* kBackgroundImageHolder = "%BACKGROUND_IMAGE%";
inline constexpr const char* kAccountIdHolder = "%ACCOUNT_ID%";
inline constexpr const char* kSessionIdHolder = "%SESSION_ID%";
inline constexpr const char* kHtmlColorFormat = "#%02x%02x%02x";  // red, green, blue

// Face upload (to "client/user/save_face_texture"); the file field only when a file is set.
inline constexpr const char* kFaceUploadPath = "client/user/save_face_texture";
namespace FaceUploadField {
inline constexpr const char* HeadId = "head_id";
inline constexpr const char* BodyCardId = "body_card_id";
inline constexpr const char* SessionId = "session_id";
inline constexpr const char* AccountId = "account_id";
inline constexpr const char* FaceTexture = "face_texture";
}  // namespace FaceUploadField

// Movie upload (to "client/media/save_new").
inline constexpr const char* kMovieUploadPath = "client/media/save_new";
namespace MovieUploadField {
inline constexpr const char* Title = "media[title]";
inline constexpr const char* Desc = "media[desc]";
inline constexpr const char* CategoryId = "media[category_id]";
inline constexpr const char* MediaTags = "media[media_tags]";
inline constexpr const char* Security = "media[security]";  // "1" for true, "0" for false
inline constexpr const char* BodyCardId = "body_card_id";
inline constexpr const char* ItemTemplateIds = "item_template_ids";
inline constexpr const char* SessionId = "session_id";
inline constexpr const char* AccountId = "account_id";
// File fields: the export's base path with the field's extension (".flv", ".3gp", ".tvs", ".jpg").
inline constexpr const char* Flv = "flv";
inline constexpr const char* Gp3 = "gp3";
inline constexpr const char* Tvs = "tvs";
inline constexpr const char* Jpg = "jpg";
}  // namespace MovieUploadField

inline constexpr const char* kFirstStartReportField = "id";
inline constexpr const char* kMultipartLineEnd = "\r\n";
inline constexpr const char* kMultipartBoundary = "Varnue";

// Command links of the embedded pages: the whole link (matched ignoring letter case; group 1 is
// the command word) and each name=value pair (groups 1 and 2, to be trimmed). POSIX classes of
// Boost.Regex; see RoleLinkRegex.h for the compiled forms.
inline constexpr const char* kRoleLinkPattern =
    "^role://([[:word:]]+)/"
    "($|([[:space:]]*[[:word:]]+[[:space:]]*=[[:space:]]*[[:word:]]+[[:space:]]*(&|$))+)";
inline constexpr const char* kRolePairPattern =
    "([[:space:]]*[[:word:]]+[[:space:]]*)=([[:space:]]*[[:word:]]+[[:space:]]*)";

// Media file types of the export, in table order.
struct MediaFileType {
    int32_t flag;
    const char* extension;
    const char* name;
};
inline constexpr MediaFileType kMediaFileTypes[] = {
    {1, ".mpg", "mpg"}, {2, ".flv", "flv"}, {4, ".3gp", "3gp"}, {8, ".gif", "gif"}, {22, ".jpg", "jpg"},
};

// Section names of an item configuration, the words of ConfigSectionType in value order.
inline constexpr const char* kItemConfigSections[] = {"Bone",     "Mesh", "Animation", "Texture",
                                                      "Bounding", "Cfg",  "Camera"};

// The program's own X-file template, registered with the X-file reader before it parses a file.
inline constexpr const char* kReferenceFrameTemplate =
    "xof 0303txt 0032template ReferenceFrameName{ <1994FD9A-7F0F-4a2a-A8EC-9CE546314409> STRING frameName;}";

}  // namespace tavlin
