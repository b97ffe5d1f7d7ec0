/*
 * Supplies the movie maker's texts, its file dialog filters and the information box for one
 * animation. MovieStrings hands out the texts of both languages, and RegisterMovieWindows adds the
 * box's template once for each language under the same id. The two paths are independent:
 * registering the window does not register any strings.
 */
#include "tavlin_client/resources/ProgramResources.h"

#include "platform/ui/Constants.h"
#include "platform/ui/DialogTemplate.h"
#include "platform/win/Constants.h"

// Strings of the movie maker and of its export, and the movie's dialog templates.
namespace tavlin::resources {
namespace {

// 103, 135 and 192 are file filters, not messages: pairs of a description and its patterns, split
// by | and closed by ||. 103 holds four pairs, the first of which covers all three music types.
// Losing a separator would turn a description into a pattern.
const ui::StringEntry kChinese[] = {
    {103, "所有音乐 (*.mp3;*.wma;*.wav)|*.mp3;*.wma;*.wav|mp3音乐文件 (*.mp3)|*.mp3|wma音乐文件 (*.wma)|*.wma|wav音乐文件 (*.wav)|*.wav||"},
    {124, "上传失败, 请重试"},
    {130, "保存动画"},
    {135, "视频文件(*.mpg)|*.mpg||"},
    {138, "至少需要添加一个动作才能保存动画"},
    {140, "成功上传动画"},
    {144, "http://%s/client/media/send_to/%d"},
    {148, "生成成功"},
    {152, "生成被中断了"},
    {159, "资源还没有加载完整,请等待"},
    {163, "上传中断"},
    {180, "原文件正在使用，无法替换"},
    {183, "点击这里观看动画"},
    {188, "模板%s文件存在,是否覆盖"},
    {189, "不能输出小于1秒的片"},
    {192, "动画文件(*.gif)|*.gif||"},
    {199, "%2.2f秒"},
    {208, "将动画发送给朋友"},
    {209, "将动画上传到网上，和更多的人分享"},
    {210, "将动画保存在我的电脑，随时用播放器回味"},
    {211, "用邮件将动画发送给朋友，一起分享快乐"},
    {221, "读取模板失败"},
    {222, "资源正在装载,请等待"},
    {223, "不能添加多于%d个动画"},
    {224, "不能添加新模板,模板正在加载中"},
    {251, "当前形象不能使用,需先变身"},
    {259, "你可以将动画："},
    {278, "保存动画"},
    {313, "确定"},
    {317, "请先选择一个动作再生成表情。"},
    {318, "成功生成表情文件。"},
    {319, "打开表情文件"},
    {320, "打开保存文件夹"},
    {321, "制作新动画"},
    {322, "打开视频文件"},
    {323, "生成表情"},
    {343, "以贺卡发送给朋友"},
    {980, "没有找到可以录音的设备，请检查麦克风"},
};

// In the filters only the descriptions are translated; the patterns must stay as they are. 199
// takes a floating-point value and prints two decimals, so 1.5 becomes "1.50 s"; an integer
// argument would not fit it. 223 gets its limit from the caller, while the one second in 189 is
// fixed text.
const ui::StringEntry kEnglish[] = {
    {103, "All music (*.mp3;*.wma;*.wav)|*.mp3;*.wma;*.wav|MP3 music (*.mp3)|*.mp3|WMA music (*.wma)|*.wma|WAV music (*.wav)|*.wav||"},
    {124, "The upload failed; please try again."},
    {130, "Save movie"},
    {135, "Video files (*.mpg)|*.mpg||"},
    {138, "Add at least one motion before saving the movie."},
    {140, "The movie was uploaded."},
    {144, "http://%s/client/media/send_to/%d"},
    {148, "Done"},
    {152, "The export was interrupted."},
    {159, "The resources are still loading; please wait."},
    {163, "The upload was interrupted."},
    {180, "The file is in use and cannot be replaced."},
    {183, "Watch online"},
    {188, "The template %s exists. Replace it?"},
    {189, "A movie must be at least one second long."},
    {192, "Animations (*.gif)|*.gif||"},
    {199, "%2.2f s"},
    {208, "Mail a friend"},
    {209, "Share it on the site"},
    {210, "Store it on this machine"},
    {211, "Mail it to friends"},
    {221, "The template could not be read."},
    {222, "Resources are loading; please wait."},
    {223, "No more than %d motions can be added."},
    {224, "A template is loading; no other can be added now."},
    {251, "This figure cannot wear it; transform first."},
    {259, "Choose what to do:"},
    {278, "Save movie"},
    {313, "OK"},
    {317, "Choose a motion before making an expression."},
    {318, "The expression file was made."},
    {319, "Open the expression file"},
    {320, "Open the folder"},
    {321, "Make a new movie"},
    {322, "Open the video file"},
    {323, "Make an expression"},
    {343, "Send a card"},
    {980, "No recording device was found; please check the microphone."},
};

// The information box of one animation of the movie (its texts are set when it shows).
const ui::DialogItem kAnimationInfoItemsChinese[] = {
    {"Static", 1122, "名称", win::WS_VISIBLE, 0, 11, 14, 42, 6},
    {"Static", 1123, "分类", win::WS_VISIBLE, 0, 11, 26, 42, 6},
    {"Static", 1124, "时长", win::WS_VISIBLE, 0, 11, 37, 42, 6},
    {"Button", 1125, "", ui::BS_PUSHBUTTON | win::WS_VISIBLE, 0, 45, 1, 8, 8},
};
// Same ids and places as the Chinese list. The small button 1125 sits above the three labels and
// ends with them at the right: 45 + 8 and 11 + 42 are both 53. These are control ids and have
// nothing to do with the window messages 1123 to 1125 of MainWindowHost.
const ui::DialogItem kAnimationInfoItemsEnglish[] = {
    {"Static", 1122, "Name", win::WS_VISIBLE, 0, 11, 14, 42, 6},
    {"Static", 1123, "Category", win::WS_VISIBLE, 0, 11, 26, 42, 6},
    {"Static", 1124, "Length", win::WS_VISIBLE, 0, 11, 37, 42, 6},
    {"Button", 1125, "", ui::BS_PUSHBUTTON | win::WS_VISIBLE, 0, 45, 1, 8, 8},
};

// DS_SETFONT and DS_FIXEDSYS together are Win32's DS_SHELLFONT, meant for use with the face name
// "MS Shell Dlg" given below.
constexpr win::DWORD kInfoStyle = win::WS_POPUP | win::WS_SYSMENU | ui::DS_SETFONT | ui::DS_FIXEDSYS;
const ui::DialogTemplate kTemplatesChinese[] = {
    {220, kInfoStyle, 0, "", "MS Shell Dlg", 8, 0, 0, 66, 65, kAnimationInfoItemsChinese},
};
// Only the item list differs from the Chinese template; keep id, style and size equal in both.
const ui::DialogTemplate kTemplatesEnglish[] = {
    {220, kInfoStyle, 0, "", "MS Shell Dlg", 8, 0, 0, 66, 65, kAnimationInfoItemsEnglish},
};

}  // namespace

StringTables MovieStrings() { return {kChinese, kEnglish}; }

// Both templates have the id 220, so each must be added under its own language.
void RegisterMovieWindows() {
    ui::AddDialogTemplates(kTemplatesChinese, ui::kLanguageChinese);
    ui::AddDialogTemplates(kTemplatesEnglish, ui::kLanguageEnglish);
}

}  // namespace tavlin::resources
