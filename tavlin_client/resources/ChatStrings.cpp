#include "tavlin_client/resources/ProgramResources.h"

// Strings of the chat log and its history.
namespace tavlin::resources {
namespace {

const ui::StringEntry kChinese[] = {
    {356, "[私聊]"},
    {405, "进入聊天"},
    {406, "退出聊天"},
    {408, "------------------------------------------------------------------------------------------------------------------------"},
    {409, "[正点报时]"},
    {421, "[系统消息]"},
};

const ui::StringEntry kEnglish[] = {
    {356, "[Private]"},
    {405, " entered the chat"},
    {406, " left the chat"},
    {408, "================================="},
    {409, "[Time]"},
    {421, "[System]"},
};

}  // namespace

StringTables ChatStrings() { return {kChinese, kEnglish}; }

}  // namespace tavlin::resources
