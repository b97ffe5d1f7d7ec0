#include "tavlin_client/resources/ProgramResources.h"

// Strings of the application framework.
namespace tavlin::resources {
namespace {

const ui::StringEntry kChinese[] = {
    {126, "http://%s/client/user/redirect/%d/%s/?url=%s"},
    {128, "塔维林"},
    {169, "创建Direct3D失败"},
    {190, "程序导致错误,不便之处,敬请原谅.我们会努力做得更好"},
    {306, "res/skin/domains/1/tavlin.urf"},
    {981, "无法建立主窗口，可能已有一个客户端正在运行"},
};

const ui::StringEntry kEnglish[] = {
    {128, "Tavlin"},
    {169, "Failed to create D3D"},
    {190, "Procedures lead to errors, inconvenience and reserved. We will strive to do better"},
    {306, "res/skin/tavlinEN.urf"},
    {981, "The main window could not be set up; another client may be running."},
};

}  // namespace

StringTables ApplicationStrings() { return {kChinese, kEnglish}; }

}  // namespace tavlin::resources
