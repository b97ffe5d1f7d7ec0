#pragma once

#include "library/common/Helper.h"
#include "platform/ui/StringTable.h"

namespace tavlin::test {

// The program's Chinese toolkit strings that the toolkit's windows read, in force through the Helper.
inline void UseToolkitStrings() {
    static const ui::StringEntry kChinese[] = {
        {111, "http://%s/account/signup"},
        {128, "塔维林"},
        {166, "res/skin/"},
        {194, "宋体"},
        {195, "动画长度以动作总长度为准"},
        {196, "动作: %02d:%02d"},
        {197, "配乐: %02d:%02d"},
        {198, "录音: %02d:%02d"},
        {229, "很抱歉你的积分余额不足"},
        {230, "上传动画可以获得积分!"},
        {231, "http://%s/article/show/32"},
        {384, "正在加载数据"},
    };
    ui::AddStringTable(ui::kLanguageChinese, kChinese);
    ui::SetStringLanguage(ui::kLanguageChinese);
    Helper::SetStringResourceSource([](int32_t id) { return ui::LoadString(id); });
}

}  // namespace tavlin::test
