/*
 * Keeps a small site's pages as constants and hands them out as one table of path, title, plain
 * sentence and, for the richer pages, an HTML body. The bodies act through the client: their links
 * and buttons call window.external, and some define functions that work on rows of the same page.
 * DelPet('2000'), for example, removes the row with the id pet-2000 and then shows a prompt.
 * Function names, element ids and argument order therefore have to change together within a body,
 * and a path together with the script that reads it.
 */
#include "tools/testservice/web/SitePages.h"

namespace tavlin::testservice {

namespace {

// The studio's news page: its links ask the client to open a movie's script.
constexpr std::string_view kNewsBody = R"(<div style="font-size:24px;font-weight:bold;color:#E0602A">热讯</div>
<p style="font-size:14px;color:#7A5030">本周最热的动画，点一下就能在工作室里打开。</p>
<p><a href="#" onclick="window.external.OnOpenAnimationScript(1);return false;">★ 海边的舞会</a></p>
<p><a href="#" onclick="window.external.OnOpenAnimationScript(2);return false;">★ 小猫学跳绳</a></p>
<p><a href="#" onclick="window.external.OnOpenAnimationScript(3);return false;">★ 雨天的约会</a></p>
<p style="color:#9A7A5A">新的服饰每周一上架，别忘了去装扮里看看。</p>)";

// The studio's friends tab: invitations and deletions of the demo's chat members, and the member's
// chat history read page by page from the client (its methods answer with promises in the page).
constexpr std::string_view kFriendsBody = R"page(<div style="margin-left:12px">
<div style="font-size:24px;font-weight:bold;color:#2A7AC0">好友</div>
<p style="font-size:14px;color:#4A5A6A">你的好友都在这里，点“聊天”请好友来聊天。</p>
<p id="friend-2000">ana · 在线 <input type="button" value="聊天" onclick="window.external.OnInviteChat(2000, 'ana')">
<input type="button" value="删除" onclick="window.external.DelFriendQuery(2000, 'ana')"></p>
<p id="friend-3000">bo · 在线 <input type="button" value="聊天" onclick="window.external.OnInviteChat(3000, 'bo')">
<input type="button" value="删除" onclick="window.external.DelFriendQuery(3000, 'bo')"></p>
<div style="font-size:18px;font-weight:bold;color:#2A7AC0">聊天记录</div>
<p><input type="button" value="上一页" onclick="turn(-1)"> <span id="pages"></span>
<input type="button" value="下一页" onclick="turn(1)"> <input type="button" value="导出" onclick="window.external.Export()">
<input type="button" value="清除" onclick="clearHistory()"></p>
<div id="history" style="font-size:12px;color:#404040"></div>
</div>
<script>
let shownPage = 0;
const colours = { '2': '#2A9A4A', '3': '#2A7AC0', '4': '#C04030' };  // own, others', system sections
function DelFriend(id) {
  const row = document.getElementById('friend-' + id);
  if (row) row.remove();
  window.external.ShowPromptBox('好友已删除', 1500);
}
// Names and lines come escaped from the client: a section's text is markup.
async function showPage(page) {
  const xml = await window.external.ShowPage(page);
  const box = document.getElementById('history');
  box.textContent = '';
  document.getElementById('pages').textContent = '';
  if (!xml) { box.textContent = '还没有聊天记录。'; return; }
  const set = new DOMParser().parseFromString(xml, 'application/xml').documentElement;
  if (set.nodeName !== 'recordset') return;
  shownPage = parseInt(set.getAttribute('page'), 10);
  document.getElementById('pages').textContent = shownPage + ' / ' + set.getAttribute('total');
  for (const line of set.getElementsByTagName('line')) {
    const row = document.createElement('div');
    row.innerHTML = '&nbsp;';
    for (const section of line.getElementsByTagName('section')) {
      const piece = document.createElement('span');
      piece.style.color = colours[section.getAttribute('type')] || '#404040';
      piece.innerHTML = section.textContent + ' ';
      row.appendChild(piece);
    }
    box.appendChild(row);
  }
}
function turn(step) { if (shownPage > 0) showPage(Math.max(1, shownPage + step)); }
async function clearHistory() { await window.external.Clear(); showPage(0); }
showPage(0);
</script>)page";

// The studio's pet tab: the member's pets, shown or put away, their props, replays of their messages,
// deletions after a confirmation, and whether the own figure stands on the desktop.
constexpr std::string_view kPetsBody = R"page(<div style="font-size:24px;font-weight:bold;color:#3A9A4A">人宠</div>
<p style="font-size:14px;color:#4A6A4A">好友的人宠在等你去玩。</p>
<p id="pet-2000">ana · <a href="#" onclick="window.external.OnShowPet(true,2000,'ana');return false;">带出来</a>
 · <a href="#" onclick="window.external.OnShowPet(false,2000,'ana');return false;">收起来</a>
 · <a href="#" onclick="window.external.OnShowPetItem(2000,1,0);return false;">道具</a>
 · <a href="#" onclick="window.external.OnShowDelConfirm('人宠','确定不要ana了吗?','DelPet','2000');return false;">放走</a></p>
<p id="pet-3000">bo · <a href="#" onclick="window.external.OnShowPet(true,3000,'bo');return false;">带出来</a>
 · <a href="#" onclick="window.external.OnShowPet(false,3000,'bo');return false;">收起来</a>
 · <a href="#" onclick="window.external.OnShowPetItem(3000,1,0);return false;">道具</a></p>
<p>小爱的人宠 · 想和你一起跳舞 <a href="#" onclick="replay();return false;">再看一次</a></p>
<p><a href="#" onclick="window.external.OnShowSelf(1);return false;">显示自己</a>
 · <a href="#" onclick="window.external.OnShowSelf(0);return false;">隐藏自己</a></p>
<script>
function DelPet(id) {
  const row = document.getElementById('pet-' + id);
  if (row) row.remove();
  window.external.ShowPromptBox('人宠已放走', 1500);
}
function replay() {
  if (window.external.IsUserIdle({member}) === 1) { window.external.ShowPromptBox('请稍等', 1500); return; }
  window.external.OnReplay(1, 0, {member}, '', 1024, 1027, 1028, 0, '一起跳舞吧!');
}
</script>)page";

// A pet message, in the message window's top 80 pixels: reply with the sample prop, the pet's props, close.
constexpr std::string_view kPetMessageBody = R"(<div style="font-size:12px;color:#4A6A4A;margin:2px 4px">
<b style="color:#3A9A4A">ana</b> 的人宠送你一个球：接住哦!
<p style="margin:6px 0 0"><a href="#" onclick="window.external.OnReplyPetItem(0,{member},'',1024,1027,1028,0,'谢谢你!');return false;">回复</a>
 · <a href="#" onclick="window.external.OnShowPetItem(2000,1,0);return false;">道具</a>
 · <a href="#" onclick="window.external.OnClose();return false;">关闭</a></p></div>)";

// A member's props for a pet: the member's figure plays the one chosen.
constexpr std::string_view kPetItemBody = R"page(<div style="font-size:18px;font-weight:bold;color:#3A9A4A">道具</div>
<p style="font-size:13px;color:#4A6A4A">选一个道具送给人宠。</p>
<p>皮球 <input type="button" value="使用" onclick="use(1024, 1027, 1028, '接住!')">
<input type="button" value="关闭" onclick="window.external.OnClose()"></p>
<script>
const userId = parseInt(location.pathname.split('/')[4], 10) || 0;
function getItemTitle(flag) { return '人宠的道具'; }
function use(prop, mass, effect, text) {
  window.external.OnUsePetItem(0, 0, userId, '', prop, mass, effect, 0, text);
  window.external.ShowPromptBox('道具已使用', 1500);
}
</script>)page";

// The pet shop of a member.
constexpr std::string_view kPetBuyBody = R"page(<div style="font-size:18px;font-weight:bold;color:#3A9A4A">领养宠物</div>
<p style="font-size:13px;color:#4A6A4A">领养之后，它会站在你的桌面上。</p>
<p><input type="button" value="领养" onclick="window.external.ShowPromptBox('已经申请领养', 1500)">
<input type="button" value="关闭" onclick="window.external.OnClose()"></p>)page";

// The replies the member has not answered yet.
constexpr std::string_view kPetActionsBody = R"(<div style="font-size:24px;font-weight:bold;color:#3A9A4A">人宠</div>
<p style="font-size:14px;color:#4A6A4A">还没有回复的人宠留言。</p>
<p>阿明的人宠 · 挥手向你问好
<a href="#" onclick="window.external.OnReplyPetItem(0,{member},'',1024,1027,1028,0,'你好!');return false;">回复</a></p>)";

// Plain markup without a script or a call to the client, so it shows the same in an ordinary
// browser. Only the /team.htm row uses it. The /main/team row has the same title but carries its
// own sentence, so a change to this text does not reach that page. The font size and colour are
// written inline, as in the other bodies, because the constant brings no style sheet of its own.
constexpr std::string_view kAboutBody = R"(<div style="font-size:24px;font-weight:bold;color:#8A4AB0">关于</div>
<p style="font-size:14px;color:#5A4A6A">塔维林的替身服务：给客户端和测试用的小小网站。</p>)";

// The sign-up page hands the new account back to the client.
constexpr std::string_view kSignUpBody = R"(<div style="font-size:24px;font-weight:bold;color:#E0602A">注册</div>
<p style="font-size:14px;color:#7A5030">注册成为正式用户，就能把动画上传到网站。</p>
<form onsubmit="window.external.OnSignedUp(this.account.value, this.nick.value);return false;">
<p>帐号 <input name="account" value="member_1"></p>
<p>昵称 <input name="nick" value="小爱"></p>
<p><input type="submit" value="注册"></p>
</form>)";

// The player card's pages: a member's friend information and a pet's details.
constexpr std::string_view kFriendInfoBody = R"(<p style="font-size:13px;font-weight:bold;color:#2A7AC0">好友资料</p>
<p style="font-size:12px;color:#4A5A6A">爱好：跳舞、画画</p>
<p><a href="#" onclick="window.external.OnInviteChat(2000,'ana');return false;">邀请聊天</a></p>)";

// A raw string without a delimiter ends at the first closing parenthesis directly followed by a
// double quote. The handler here ends in "return false;" before its closing quote, so the literal
// is not cut short; kFriendsBody has handlers that end right after a call and needs the page
// delimiter for that. Text inside onclick takes single quotes, since a double quote would end the
// attribute, while the script element may use either. getPetStatus ignores its argument and gives
// one fixed status, and the link names member 2000 whatever number the path carried.
constexpr std::string_view kPetDetailBody = R"(<p style="font-size:13px;font-weight:bold;color:#3A9A4A">人宠资料</p>
<p style="font-size:12px;color:#4A6A4A">心情：很好</p>
<p><a href="#" onclick="window.external.OnShowPet(true,2000,'ana');return false;">带它出来玩</a></p>
<script>function getPetStatus(detail) { return "在线"; }</script>)";

}  // namespace

// A row has either a sentence in the third place and no fourth, or an empty third place and a body
// in the fourth. Paths with \d+ are raw strings, so the backslash needs no doubling. The pet_item
// row is tied to its body's script, which splits the path at slashes and takes index 4:
// /client/pet_user/pet_item/2000/1/0/5 gives an empty piece, client, pet_user, pet_item and then
// 2000 as the user id. Another segment put before that number would shift the index, and a piece
// that does not start with a number gives 0.
std::span<const SitePage> SitePages() {
    static constexpr SitePage kPages[] = {
        {"/help", "帮助", "The stand-in service's help page."},
        {"/my_tavlin", "主页", "The member's home page of the stand-in service."},
        {"/my_tavlin/messages", "消息", "No messages in the stand-in service."},
        {"/main/team", "关于", "The team behind the stand-in service."},
        {"/card/make", "贺卡", "Greeting cards are not made in the stand-in service."},
        {"/tournament", "大赛", "No contest runs in the stand-in service."},
        {R"(/client/hotpage/\d+/\d+)", "热讯", "", kNewsBody},
        {"/client/friend", "好友", "", kFriendsBody},
        {"/client/pet_user/", "人宠", "", kPetsBody},
        {"/client/pet_user/action_list", "人宠", "", kPetActionsBody},
        {"/team.htm", "关于", "", kAboutBody},
        {"/client/user/sign_up", "注册", "", kSignUpBody},
        {R"(/client/media/send_to/\d+)", "发送给朋友", "The stand-in service sends no movies to friends."},
        {R"(/client/friend/friend_info/\d+)", "好友资料", "", kFriendInfoBody},
        {R"(/client/pet_user/pet_detail/\d+)", "人宠资料", "", kPetDetailBody},
        {R"(/client/pet_user/message/\d+)", "人宠留言", "", kPetMessageBody},
        {R"(/client/pet_user/pet_item/\d+/\d+/\d+/\d+)", "道具列表", "", kPetItemBody},
        {R"(/client/friend/pet_info/\d+)", "领养宠物", "", kPetBuyBody},
        {R"(/client/pet_user/add_load_pet_log/\d+)", "人宠", "ok"},
    };
    // The array is static, so the rows behind the returned span outlive the call; an ordinary
    // local array would leave the caller with a dangling span. The span takes its length from the
    // array, so a new row reaches callers without a count to update. Callers get read-only rows
    // and own nothing. As the table is constexpr, the bodies it names must be constexpr too, and
    // no set-up happens on the first call that threads could race for.
    return kPages;
}

}  // namespace tavlin::testservice
