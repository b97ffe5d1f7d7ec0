/*
 * Holds the framework's texts as one table of ids and texts for each language and hands both out
 * together. An id has the same use in both tables, so a changed entry usually needs its
 * counterpart changed too.
 */
#include "tavlin_client/resources/ProgramResources.h"

// Strings of the application framework.
namespace tavlin::resources {
namespace {

// 126 stands only in this table; its places take a string, a number and two more strings, in that
// order. 306 is a file path that differs by language, not a message.
const ui::StringEntry kChinese[] = {
    {126, "http://%s/client/user/redirect/%d/%s/?url=%s"},
    {128, "塔维林"},
    {169, "创建Direct3D失败"},
    {190, "程序导致错误,不便之处,敬请原谅.我们会努力做得更好"},
    {306, "res/skin/domains/1/tavlin.urf"},
    {784, "聊天记录保存失败，磁盘可能已满。记录先留在程序里，稍后会再保存。"},
    {785, "未保存的动画保存失败，磁盘可能已满。动画先留在程序里，稍后会再保存。"},
    {786, "登录信息保存失败，磁盘可能已满。稍后会再保存。"},
    {787, "设置保存失败，磁盘可能已满。稍后会再保存。"},
    {788, "无法打开，系统里没有可用的浏览器或打开它的程序："},
    {981, "无法建立主窗口，可能已有一个客户端正在运行"},
};

const ui::StringEntry kEnglish[] = {
    {128, "Tavlin"},
    {169, "Failed to create D3D"},
    {190, "Procedures lead to errors, inconvenience and reserved. We will strive to do better"},
    {306, "res/skin/tavlinEN.urf"},
    {784, "The chat history could not be saved; the disk may be full. It is kept and saved again later."},
    {785, "The unsaved movie could not be kept; the disk may be full. It is kept and saved again later."},
    {786, "The sign-in details could not be saved; the disk may be full. They are saved again later."},
    {787, "The settings could not be saved; the disk may be full. They are saved again later."},
    {788, "This could not be opened: the system has no browser or program set up to open it:"},
    {981, "The main window could not be set up; another client may be running."},
};

}  // namespace

// The Chinese table comes first; swapping the two would exchange the languages.
StringTables ApplicationStrings() { return {kChinese, kEnglish}; }

}  // namespace tavlin::resources
