/*
 * Holds the prompts shown when outfits, transform cards and faces are bought, used or saved, as
 * one table for each language, handed out together by ItemUseStrings.
 */
#include "tavlin_client/resources/ProgramResources.h"

// Prompts of the dress-up, transform-card and face logics.
namespace tavlin::resources {
namespace {

// 299 has two places for a word such as 300 or 301, both of which are bare nouns for that reason.
// 781 and 782 cover a purchase whose outcome is still open, so they promise neither success nor
// failure, unlike 783 and 294.
const ui::StringEntry kChinese[] = {
    {172, "读取中,请等待"},
    {239, "你买了【%s】，\n请在背包中使用它。"},
    {258, "使用变身卡失败"},
    {275, "你买了【%s】变身卡，\n请在背包中使用它。"},
    {285, "你的形象没有任何改动，你可以在装扮之后再进行保存。"},
    {294, "购买换脸失败"},
    {298, "换脸失败"},
    {299, "只有%s形象才可以换脸，你的形象暂时切换到%s。"},
    {300, "型男"},
    {301, "潮女"},
    {303, "积分不足"},
    {781, "上一次购买还没有结果，请稍候再试。"},
    {782, "购买结果暂时未知，请稍候查看你的积分和背包。"},
    {783, "你买了【%s】。"},
    {910, "保存服饰失败"},
    {911, "读取变身卡失败"},
    {912, "恢复形象失败"},
    {913, "请先选中【%s】，再保存脸型。"},
    {914, "请先选中一个脸型，再保存。"},
    {915, "你已经有【%s】了，请在背包中使用它。"},
};

// The places match the Chinese table one for one. 239 and 275 contain a line break, so they need
// room for two lines.
const ui::StringEntry kEnglish[] = {
    {172, "Loading, please wait"},
    {239, "You bought [%s].\nUse it from your bag."},
    {258, "The transform card could not be used"},
    {275, "You bought the transform card [%s].\nUse it from your bag."},
    {285, "Your figure has not changed. Dress it up before you save."},
    {294, "The face purchase failed"},
    {298, "The face swap failed"},
    {299, "Only a %s figure can swap faces; your figure is shown as a %s for now."},
    {300, "guy"},
    {301, "girl"},
    {303, "Not enough points"},
    {781, "Your last purchase has no result yet. Please try again later."},
    {782, "The result of the purchase is not known yet. Check your points and your bag later."},
    {783, "You bought [%s]."},
    {910, "The outfit could not be saved"},
    {911, "The transform card could not be read"},
    {912, "The figure could not be restored"},
    {913, "Pick [%s] first, then save the face."},
    {914, "Pick a face first, then save it."},
    {915, "You have [%s] already. Use it from your bag."},
};

}  // namespace

StringTables ItemUseStrings() { return {kChinese, kEnglish}; }

}  // namespace tavlin::resources
