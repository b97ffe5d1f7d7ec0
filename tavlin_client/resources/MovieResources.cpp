#include "tavlin_client/resources/ProgramResources.h"

// Strings of the movie maker.
namespace tavlin::resources {
namespace {

const ui::StringEntry kChinese[] = {
    {138, "至少需要添加一个动作才能保存动画"},
    {159, "资源还没有加载完整,请等待"},
    {189, "不能输出小于1秒的片"},
    {221, "读取模板失败"},
    {222, "资源正在装载,请等待"},
    {223, "不能添加多于%d个动画"},
    {251, "当前形象不能使用,需先变身"},
    {317, "请先选择一个动作再生成表情。"},
};

const ui::StringEntry kEnglish[] = {
    {138, "Add at least one motion before saving the movie."},
    {159, "The resources are still loading; please wait."},
    {189, "A movie must be at least one second long."},
    {221, "The template could not be read."},
    {222, "Resources are loading; please wait."},
    {223, "No more than %d motions can be added."},
    {251, "This figure cannot wear it; transform first."},
    {317, "Choose a motion before making an expression."},
};

}  // namespace

StringTables MovieStrings() { return {kChinese, kEnglish}; }

}  // namespace tavlin::resources
