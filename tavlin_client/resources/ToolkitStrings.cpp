#include "tavlin_client/resources/ProgramResources.h"

// Strings of the window toolkit.
namespace tavlin::resources {
namespace {

const ui::StringEntry kChinese[] = {
    {166, "res/skin/"},
    {179, "宋体"},
    {342, "该好友正在和你聊天中"},
};

const ui::StringEntry kEnglish[] = {
    {179, "Arial"},
};

}  // namespace

StringTables ToolkitStrings() { return {kChinese, kEnglish}; }

}  // namespace tavlin::resources
