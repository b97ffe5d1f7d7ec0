/*
 * Supplies the toolkit's Chinese and English texts, among them font names, the sign-up address
 * pattern and the lines about movie length and points, as two constant tables returned by one
 * function.
 */
#include "tavlin_client/resources/ProgramResources.h"

// Strings of the window toolkit.
namespace tavlin::resources {
namespace {

// Entries 196 to 198 pad both numbers to two digits, so 3 and 7 read 03:07; the caller must split
// a length into its two parts beforehand.
const ui::StringEntry kChinese[] = {
    {111, "http://%s/client/user/sign_up"},
    {166, "res/skin/"},
    {171, "你选用的音乐文件不符合mp3,wma,wav规格,请重新选择。"},
    {179, "宋体"},
    {194, "宋体"},
    {195, "动画长度以动作总长度为准"},
    {196, "动作: %02d:%02d"},
    {197, "配乐: %02d:%02d"},
    {198, "录音: %02d:%02d"},
    {229, "很抱歉你的积分余额不足"},
    {230, "上传动画可以获得积分!"},
    {231, "http://%s/article/show/32"},
    {238, "购买道具失败"},
    {342, "该好友正在和你聊天中"},
    {384, "正在加载数据"},
};

const ui::StringEntry kEnglish[] = {
    {111, "http://%s/client/user/sign_up"},
    {171, "The music file you chose is not an mp3, wma or wav file; please choose another."},
    {179, "Arial"},
    {194, "Arial"},
    {195, "As long as its motions"},
    {196, "Motion: %02d:%02d"},
    {197, "Music: %02d:%02d"},
    {198, "Voice: %02d:%02d"},
    {229, "Sorry, you have not enough points"},
    {230, "Upload movies to earn points!"},
    {238, "The purchase failed"},
    {342, "This friend is already chatting with you"},
    {384, "Loading"},
};

}  // namespace

StringTables ToolkitStrings() { return {kChinese, kEnglish}; }

}  // namespace tavlin::resources
