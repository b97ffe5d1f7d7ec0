#include "tavlin_client/resources/ProgramResources.h"

// Strings of the studio's preview, introduction and face adjust panels and of the movie's animation row.
namespace tavlin::resources {
namespace {

const ui::StringEntry kChinese[] = {
    {109, "所有图片文件 (*.jpg;*.png)|*.jpg;*.png|jpg文件 (*.jpg)|*.jpg|png文件 (*.png)|*.png||"},
    {110, "打开%s图片失败"},
    {200, "点击输入字幕"},
    {304, "回到原位,把照片回到原始位置"},
    {305, "还原照片,把照片恢复到原始尺寸和原始位置"},
    {315, "我的积分：%10d"},
    {916, "拖动照片，让眼睛对准两边的标记"},
};

const ui::StringEntry kEnglish[] = {
    {109, "All pictures (*.jpg;*.png)|*.jpg;*.png|JPEG (*.jpg)|*.jpg|PNG (*.png)|*.png||"},
    {110, "Could not open the picture %s"},
    {200, "Add a subtitle"},
    {304, "Back to the start: move the photo back to where it was"},
    {305, "Restore: give the photo its first size and place"},
    {315, "My points: %10d"},
    {916, "Drag the eyes onto the marks"},
};

}  // namespace

StringTables StudioPanelStrings() { return {kChinese, kEnglish}; }

}  // namespace tavlin::resources
