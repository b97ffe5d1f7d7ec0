/*
 * Holds the sign-in page as one constant string. In the browser, submitting the form and the
 * client's autoLogin call both end in signIn, which posts the name and password and splits the
 * answer into pairs. A result of "true" goes to the client through OnLogin; otherwise the message
 * is shown in the page and passed to OnAlert.
 */
#include "tools/testservice/web/SignInPage.h"

namespace tavlin::testservice {

std::string_view SignInPage() {
    // The PAGE delimiter is needed because the markup contains a closing parenthesis followed by a
    // quote, which would end a plain raw string. The script cuts the answer at semicolons and each
    // pair at its first equals sign: "message=a=b" gives the value "a=b", but no value may contain
    // a semicolon.
    static constexpr std::string_view kPage = R"PAGE(<!DOCTYPE html>
<html><head><meta charset="utf-8"><title>塔维林 用户登录</title>
<style>
body { margin: 0; font-family: sans-serif; font-size: 13px; color: #35506b; background: #eaf4fb; }
h1 { margin: 18px 0 14px; font-size: 18px; text-align: center; color: #2a7fc1; }
.row { margin: 8px 36px; }
.row label.field { display: inline-block; width: 44px; }
.row input.text { width: 190px; padding: 4px; border: 1px solid #8fb8d8; border-radius: 4px; }
.boxes { margin: 10px 36px; }
button { display: block; margin: 12px auto 0; width: 120px; height: 30px; border: 0; border-radius: 15px;
         background: #3d9be0; color: #fff; font-size: 14px; }
#message { margin: 8px 36px; min-height: 16px; color: #c0392b; text-align: center; }
</style></head>
<body>
<h1>用户登录</h1>
<form onsubmit="signIn(); return false;">
<div class="row"><label class="field" for="account_name">帐号</label><input class="text" id="account_name" oninput="window.external.OnInputAccountName(this.value)"></div>
<div class="row"><label class="field" for="password">密码</label><input class="text" id="password" type="password"></div>
<div class="boxes"><label><input type="checkbox" id="auto_login" onclick="window.external.ToggleAutoLogin()">自动登录</label>
<label><input type="checkbox" id="save_pwd" onclick="window.external.ToggleSavePwd()">记住密码</label></div>
<button id="sign_in" type="submit">登录</button>
<p id="message"></p>
</form>
<script>
function getTextValue(name) { var e = document.getElementById(name); return e ? e.value : ""; }
function setTextValue(name, text) { var e = document.getElementById(name); if (e) e.value = text; }
function setAutoLogin(on) { document.getElementById("auto_login").checked = on == 1; }
function setSavePwd(on) { document.getElementById("save_pwd").checked = on == 1; }
function autoLogin() { signIn(); }
function signIn() {
  var request = new XMLHttpRequest();
  request.open("POST", "/session/sign_in");
  request.setRequestHeader("Content-Type", "application/x-www-form-urlencoded");
  request.onload = function () {
    var pairs = {};
    request.responseText.split(";").forEach(function (pair) {
      var at = pair.indexOf("=");
      if (at > 0) pairs[pair.slice(0, at)] = pair.slice(at + 1);
    });
    if (pairs.result == "true") {
      window.external.OnLogin(parseInt(pairs.account_id, 10), pairs.session_id, pairs.account_name,
                              pairs.presence_host, parseInt(pairs.presence_port, 10));
    } else {
      document.getElementById("message").textContent = pairs.message || "帐号或密码错误";
      window.external.OnAlert(pairs.message || "");
    }
  };
  request.send("account_name=" + encodeURIComponent(getTextValue("account_name")) +
               "&password=" + encodeURIComponent(getTextValue("password")));
}
</script>
</body></html>
)PAGE";
    // The view stays valid for the whole run, as it points into a string literal.
    return kPage;
}

}  // namespace tavlin::testservice
