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

constexpr std::string_view kPetsBody = R"(<div style="font-size:24px;font-weight:bold;color:#3A9A4A">人宠</div>
<p style="font-size:14px;color:#4A6A4A">好友的人宠在等你去玩。</p>
<p>小爱的人宠 · 想和你一起跳舞</p>)";

constexpr std::string_view kPetActionsBody = R"(<div style="font-size:24px;font-weight:bold;color:#3A9A4A">人宠</div>
<p style="font-size:14px;color:#4A6A4A">还没有回复的人宠留言。</p>
<p>阿明的人宠 · 挥手向你问好</p>)";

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

constexpr std::string_view kPetDetailBody = R"(<p style="font-size:13px;font-weight:bold;color:#3A9A4A">人宠资料</p>
<p style="font-size:12px;color:#4A6A4A">心情：很好</p>
<p><a href="#" onclick="window.external.OnShowPet(true,2000,'ana');return false;">带它出来玩</a></p>
<script>function getPetStatus(detail) { return "在线"; }</script>)";

}  // namespace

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
    };
    return kPages;
}

}  // namespace tavlin::testservice
