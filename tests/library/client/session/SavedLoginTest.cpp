/*
 * Checks how a saved login is written, read back and used: the record in the LoginHistory file,
 * the hand-over of its password to a secret store, and the login page logic built on both.
 * LoginHistoryTest compares the file's bytes with expected blocks, and MemorySecrets answers only
 * when told to, so the file can be looked at before and after an answer. AutoLoginLogicTest saves
 * a history, sets the two boxes of an account and reads what AutoLoginLogic did from the calls
 * FakeLoginView recorded. A sign-in is sent as a LoginStatusChange event, which makes the logic
 * save the login and close its prompt.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "library/client/session/AutoLoginLogic.h"
#include "library/client/session/LoginHistory.h"
#include "library/client/session/LoginView.h"
#include "library/client/ui/PromptBox.h"
#include "library/client/ui/UserSetting.h"
#include "library/common/Helper.h"
#include "library/common/LEC.h"
#include "library/common/LoginStatus.h"
#include "library/common/SaveFailureNotice.h"
#include "platform/gdi/ScreenShot.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/MessageBox.h"
#include "platform/win/Window.h"
#include "tests/library/client/session/SessionTestSupport.h"
#include "tests/library/client/ui/ProgramHome.h"
#include "tests/library/common/LogCapture.h"
#include "tests/platform/sys/FileSizeLimit.h"
#include "tests/support/Pictures.h"

namespace tavlin::test {
namespace {

// Turns each pair of digits into one byte: "4ff7" gives the two bytes 4f and f7. A single digit
// left at the end is dropped, and writing the condition as i + 1 keeps an empty text from wrapping
// the unsigned size.
std::string FromHex(const std::string& hex) {
    std::string bytes;
    for (size_t i = 0; i + 1 < hex.size(); i += 2) bytes.push_back(char(std::stoi(hex.substr(i, 2), nullptr, 16)));
    return bytes;
}

// A file that cannot be opened reads as an empty string, the same as an empty file.
std::string ReadBytes(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// The page as the logic drives it: every call as text.
class FakeLoginView : public LoginView {
public:
    void SetPassword(const std::string& text) override { calls.push_back("password " + text); }
    void SetAccountName(const std::string& text) override { calls.push_back("name " + text); }
    void SetAutoLogin(int on) override { calls.push_back("auto " + std::to_string(on)); }
    void SetSavePwd(int on) override { calls.push_back("save " + std::to_string(on)); }
    // Only recorded: nothing signs in from here, so a test that needs a sign-in sends the event
    // itself.
    void AutoLogin() override { calls.push_back("autoLogin"); }
    std::vector<std::string> calls;
};

class LoginHistoryTest : public ::testing::Test {
protected:
    // Each call makes a new object without a secret store, so values found after Load can only
    // have come from the file.
    LoginHistory History() const { return LoginHistory(mHome.Path() + "common/", "Tavkey"); }
    std::string FilePath() const { return mHome.Path() + "common/LoginHistory"; }

    ProgramHome mHome;
};

// Expected bytes from an independent AES-128-ECB: record key = first 16 digits of MD5("Tavkey"),
// password key = first 16 digits of MD5("tv7").
TEST_F(LoginHistoryTest, FileIsTheVersionTwoZerosAndTheRecordBlocks) {
    struct Case {
        const char* password;
        const char* blocks;
    };
    // The five characters of "tv/7/" fit in one 16-byte block, which is 32 hex digits; with the
    // password the record takes two blocks, 64 digits.
    const Case cases[] = {
        {"", "4f2cadbb13b15bf5b3ce9a6ebedbb1b2"},  // "tv/7/"
        {"pw", "d185091fdbe83455a1f2b4839a739ccb24d18e86993a909ed669c7cac9e918e4"},
    };
    for (const Case& c : cases) {
        LoginHistory history = History();
        history.accountName = "tv";
        history.accountId = 7;
        history.password = c.password;
        ASSERT_TRUE(history.Save());
        // The prefix is the text 1.1.8 and two '0' characters, not zero bytes; the blocks follow
        // it as raw bytes without a separator.
        EXPECT_EQ(ReadBytes(FilePath()), "1.1.800" + FromHex(c.blocks)) << c.password;
        LoginHistory loaded = History();
        loaded.Load();
        EXPECT_EQ(loaded.accountName, "tv");
        EXPECT_EQ(loaded.accountId, 7);
        EXPECT_EQ(loaded.password, c.password);
    }
    struct stat info {};
    ASSERT_EQ(::stat(FilePath().c_str(), &info), 0);
    // The mask removes the file type from st_mode and leaves the permission bits: the owner may
    // read and write, group and others nothing.
    EXPECT_EQ(info.st_mode & 0777, 0600u);
}

TEST_F(LoginHistoryTest, ASixteenCharacterPasswordSurvives) {
    LoginHistory history = History();
    history.accountName = "member";
    history.accountId = 123456;
    // Sixteen characters fill an AES block exactly, the length at which a mistake in padding or
    // cutting would show.
    history.password = "0123456789abcdef";
    ASSERT_TRUE(history.Save());
    LoginHistory loaded = History();
    loaded.Load();
    EXPECT_EQ(loaded.password, "0123456789abcdef");
    EXPECT_EQ(loaded.accountId, 123456);
}

TEST_F(LoginHistoryTest, UnstorableValuesKeepTheOldFile) {
    LoginHistory history = History();
    history.accountName = "tv";
    history.accountId = 7;
    ASSERT_TRUE(history.Save());
    const std::string old = ReadBytes(FilePath());
    struct Case {
        std::string name;
        std::string password;
    };
    // The slash separates the fields of a record, so a name with one could not be read back. The
    // other two rows are refused for the length of the password and of the name.
    const Case cases[] = {
        {"a/b", "pw"},
        {"tv", std::string(256, 'p')},
        {std::string(250, 'n'), "pw"},
    };
    for (const Case& c : cases) {
        LogCapture log;
        LoginHistory refused = History();
        refused.accountName = c.name;
        refused.accountId = 7;
        refused.password = c.password;
        EXPECT_FALSE(refused.Save());
        // The refusal has to come before the old file is touched, or the member would lose the
        // login that was saved.
        EXPECT_EQ(ReadBytes(FilePath()), old);
        EXPECT_TRUE(log.Has(LogLevel::Error, "saved login not written"));
    }
}

TEST_F(LoginHistoryTest, MissingOrShortFilesGiveAnEmptyHistory) {
    // The empty text stands for no file at all. "1.1.8" ends before the two zeros, and "garbage"
    // adds seven bytes, less than one block. Each write truncates the file, so the cases do not
    // add up.
    for (const std::string& bytes : {std::string(), std::string("1.1.8"), std::string("1.1.800") + "garbage"}) {
        if (!bytes.empty()) std::ofstream(FilePath(), std::ios::binary) << bytes;
        LoginHistory history = History();
        history.Load();
        EXPECT_EQ(history.accountId, 0);
        EXPECT_EQ(history.password, "");
        EXPECT_EQ(history.accountName, "");
    }
}

// A secret store in memory whose answers wait until RunAnswers; it keeps, refuses or is not there.
class MemorySecrets : public sys::SecretStore {
public:
    void Store(const std::string& account, const std::string& secret, Done done) override {
        // The account and secret are copied into the waiting call, but answer is read only when
        // the call runs. A test can therefore still change the answer after Store.
        mWaiting.push_back([this, account, secret, done] {
            if (answer == Answer::Kept) secrets[account] = secret;
            done(answer);
        });
    }
    void Lookup(const std::string& account, Found found) override {
        mWaiting.push_back([this, account, found] {
            auto kept = secrets.find(account);
            // An unknown account and a store that refuses or is not there all give nullopt, so the
            // caller cannot tell them apart here.
            found(answer == Answer::Kept && kept != secrets.end() ? std::optional(kept->second) : std::nullopt);
        });
    }
    void Clear(const std::string& account, Done done) override {
        mWaiting.push_back([this, account, done] {
            if (answer == Answer::Kept) secrets.erase(account);
            done(answer);
        });
    }
    size_t RunAnswers() override {
        std::vector<std::function<void()>> ready;
        // The list is swapped out before the calls run, because a callback may ask the store again
        // and would otherwise change the vector being walked. Such new calls wait for the next run
        // and make up the return value: if one of two waiting calls adds a third, both run and the
        // result is 1.
        ready.swap(mWaiting);
        for (const auto& run : ready) run();
        return mWaiting.size();
    }
    Answer answer = Answer::Kept;
    std::map<std::string, std::string> secrets;

private:
    std::vector<std::function<void()>> mWaiting;
};

const std::string kRecordWithoutPassword = "1.1.800" + FromHex("4f2cadbb13b15bf5b3ce9a6ebedbb1b2");  // "tv/7/"
const std::string kRecordWithPassword =
    "1.1.800" + FromHex("d185091fdbe83455a1f2b4839a739ccb24d18e86993a909ed669c7cac9e918e4");  // "tv/7/pw/"

TEST_F(LoginHistoryTest, WithASecretStoreThePasswordStaysOutOfTheFile) {
    auto secrets = std::make_shared<MemorySecrets>();
    LoginHistory history(mHome.Path() + "common/", "Tavkey", secrets);
    history.accountName = "tv";
    history.accountId = 7;
    history.password = "pw";
    ASSERT_TRUE(history.Save());
    EXPECT_EQ(ReadBytes(FilePath()), kRecordWithoutPassword);
    EXPECT_TRUE(secrets->secrets.empty());  // the store has not answered yet
    // A kept secret must not bring the password back into the file; the record stays the short one
    // that Save wrote.
    history.RunSecretAnswers();
    EXPECT_EQ(ReadBytes(FilePath()), kRecordWithoutPassword);
    EXPECT_EQ(secrets->secrets, (std::map<std::string, std::string>{{"tv", "pw"}}));
    struct stat info {};
    ASSERT_EQ(::stat(FilePath().c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);

    LoginHistory loaded(mHome.Path() + "common/", "Tavkey", secrets);
    loaded.Load();
    EXPECT_EQ(loaded.accountName, "tv");
    EXPECT_EQ(loaded.accountId, 7);
    EXPECT_EQ(loaded.password, "");
    std::optional<std::string> found;
    // Load does not wait for the store, so the password is empty at first. LookUpPassword returns
    // true when there is a store to ask and hands the password to the callback only once the
    // answers run; without a store, as checked below, it returns false.
    ASSERT_TRUE(loaded.LookUpPassword([&](const std::string& password) { found = password; }));
    EXPECT_EQ(found, std::nullopt);
    loaded.RunSecretAnswers();
    EXPECT_EQ(found, "pw");
    LoginHistory withoutStore = History();
    withoutStore.Load();
    EXPECT_EQ(withoutStore.accountName, "tv");
    EXPECT_EQ(withoutStore.password, "");
    EXPECT_FALSE(withoutStore.LookUpPassword([](const std::string&) {}));

    // No password saved: none kept.
    loaded.password.clear();
    // The account is still "tv", so saving with an empty password removes the secret kept under
    // that name.
    ASSERT_TRUE(loaded.Save());
    loaded.RunSecretAnswers();
    EXPECT_TRUE(secrets->secrets.empty());
}

TEST_F(LoginHistoryTest, AStoreThatDoesNotAnswerLeavesThePasswordInTheFileAsBefore) {
    auto secrets = std::make_shared<MemorySecrets>();
    secrets->answer = sys::SecretStore::Answer::NoService;
    int asked = 0;
    // The comma expression counts the question and answers no, so the password in the file below
    // cannot come from a yes.
    LoginHistory history(mHome.Path() + "common/", "Tavkey", secrets, [&] { return ++asked, false; });
    history.accountName = "tv";
    history.accountId = 7;
    history.password = "pw";
    ASSERT_TRUE(history.Save());
    history.RunSecretAnswers();
    EXPECT_EQ(ReadBytes(FilePath()), kRecordWithPassword);
    // With no service there is nothing to decide: the password goes into the file without a
    // question. Only a refusal leads to one.
    EXPECT_EQ(asked, 0);
    LoginHistory loaded(mHome.Path() + "common/", "Tavkey", secrets);
    loaded.Load();
    EXPECT_EQ(loaded.password, "pw");
}

// A keyring that refuses (its prompt dismissed or failed): the file keeps the password only when the
// member says yes, asked once in the run; a later refusal follows that answer without asking.
TEST_F(LoginHistoryTest, ARefusingKeyringKeepsThePasswordOutOfTheFileWithoutTheMembersYes) {
    for (const bool yes : {false, true}) {
        SCOPED_TRACE(yes);
        // The answer outlives the LoginHistory objects, so it is forgotten before each case and
        // once more at the end; otherwise the second case would follow the first one's no and
        // never ask.
        LoginHistory::ForgetKeepInFileAnswer();
        auto secrets = std::make_shared<MemorySecrets>();
        secrets->answer = sys::SecretStore::Answer::Refused;
        int asked = 0;
        LoginHistory history(mHome.Path() + "common/", "Tavkey", secrets, [&] { return ++asked, yes; });
        history.accountName = "tv";
        history.accountId = 7;
        history.password = "pw";
        for (int save = 0; save < 2; ++save) {
            ASSERT_TRUE(history.Save());
            // Holds in the second round as well: even after a remembered yes, Save first writes
            // the record without the password, and only the refusal puts it back.
            EXPECT_EQ(ReadBytes(FilePath()), kRecordWithoutPassword);
            history.RunSecretAnswers();
            EXPECT_EQ(ReadBytes(FilePath()), yes ? kRecordWithPassword : kRecordWithoutPassword);
            EXPECT_EQ(asked, 1);
        }
        EXPECT_TRUE(secrets->secrets.empty());
    }
    LoginHistory::ForgetKeepInFileAnswer();
}

// A late answer never writes over a record saved since.
TEST_F(LoginHistoryTest, ALateAnswerLeavesANewerRecordAlone) {
    auto secrets = std::make_shared<MemorySecrets>();
    secrets->answer = sys::SecretStore::Answer::NoService;
    LoginHistory history(mHome.Path() + "common/", "Tavkey", secrets);
    history.accountName = "tv";
    history.accountId = 7;
    history.password = "pw";
    ASSERT_TRUE(history.Save());
    // A second object replaces the record while the first still waits for its answer. That
    // NoService answer would otherwise write the record of "tv" with its password into the file,
    // as it does in the test of a store that does not answer.
    LoginHistory newer = History();
    newer.accountName = "other";
    ASSERT_TRUE(newer.Save());
    const std::string saved = ReadBytes(FilePath());
    history.RunSecretAnswers();
    EXPECT_EQ(ReadBytes(FilePath()), saved);
}

class AutoLoginLogicTest : public SessionTest<> {
protected:
    void TearDown() override {
        // The logic goes first, while the application that brings it events is still there. Its
        // destructor can still write the history, which also needs the program home.
        mLogic.reset();
        SessionTest<>::TearDown();
    }

    void SaveHistory(const std::string& name, int32_t id, const std::string& password) {
        // Made without a secret store, so the password goes straight into the file.
        LoginHistory history(mHome.Path() + "common/", "Tavkey");
        history.accountName = name;
        history.accountId = id;
        history.password = password;
        ASSERT_TRUE(history.Save());
    }
    // The boxes belong to an account id and must be set for the id in the saved history to take
    // effect. Tests without a saved history use 0.
    void SetBoxes(int32_t id, bool autoLogin, bool savePwd) {
        UserSetting::GetInstance(id)->SetAutoLogin(autoLogin);
        UserSetting::GetInstance(id)->SetSavePwd(savePwd);
    }
    AutoLoginLogic& Logic() {
        // Made on first use, so a test can write the history and set the boxes beforehand. A logic
        // that a test has put into mLogic itself is returned as it is.
        if (!mLogic) mLogic = std::make_unique<AutoLoginLogic>(&mView, LoginHistory(mHome.Path() + "common/", "Tavkey"));
        return *mLogic;
    }
    void SignedIn() { Send(EventType::Logic, LEC::LoginStatusChange, LoginStatus::Login); }
    LoginHistory Saved() {
        LoginHistory history(mHome.Path() + "common/", "Tavkey");
        history.Load();
        return history;
    }

    ProgramHome mHome{42};
    FakeLoginView mView;
    std::unique_ptr<AutoLoginLogic> mLogic;
};

TEST_F(AutoLoginLogicTest, TogglesKeepAutomaticLoginWithinSavePassword) {
    struct Case {
        bool autoLogin, savePwd;
        bool toggleAuto;
        bool expectAuto, expectSave;
        std::vector<std::string> calls;
    };
    // After every row automatic login is on only together with save password. The page is called
    // only for the box the member did not click, so the last two rows, which change one box,
    // record nothing.
    const Case cases[] = {
        {false, false, true, true, true, {"save 1"}},   // automatic on ticks save
        {true, true, false, false, false, {"auto 0"}},  // save off clears automatic
        {false, false, false, false, true, {}},         // save on leaves automatic
        {true, true, true, false, true, {}},            // automatic off leaves save
    };
    for (const Case& c : cases) {
        SetBoxes(0, c.autoLogin, c.savePwd);
        FakeLoginView view;
        AutoLoginLogic logic(&view, LoginHistory(mHome.Path() + "common/", "Tavkey"));
        EXPECT_EQ(view.mLogic, &logic);
        c.toggleAuto ? logic.ToggleAutoLogin() : logic.ToggleSavePwd();
        EXPECT_EQ(logic.GetAutoLogin(), c.expectAuto);
        EXPECT_EQ(logic.GetSavePwd(), c.expectSave);
        EXPECT_EQ(view.calls, c.calls);
    }
}

TEST_F(AutoLoginLogicTest, BothOnWithAHistoryFillsThePageAndSignsIn) {
    SaveHistory("member", 7, "secret");
    SetBoxes(7, true, true);
    Logic().FillLoginPage();
    // The comparison also fixes the order: the sign-in starts only after the name and the password
    // have been set, and before the save box is ticked.
    EXPECT_EQ(mView.calls, (std::vector<std::string>{"name member", "password secret", "auto 1", "autoLogin",
                                                     "save 1"}));
    win::HWND box = Logic().GetPromptBox();
    ASSERT_NE(box, nullptr);
    // The permanent map gives the object that created the window rather than a temporary wrapper,
    // so the cast to PromptBox can succeed.
    auto* prompt = dynamic_cast<PromptBox*>(ui::Wnd::FromHandlePermanent(box));
    ASSERT_NE(prompt, nullptr);
    EXPECT_EQ(prompt->GetText(), "正在为你自动登录...");
    UserInfo::GetInstance().mAccountId = 7;
    // The prompt stays up until this event; the fake page does not cause one by itself.
    SignedIn();
    EXPECT_EQ(Logic().GetPromptBox(), nullptr);
}

// The keyring's password comes after the page was filled: the page takes it then, and signs in.
TEST_F(AutoLoginLogicTest, TheAutomaticLoginWaitsForTheKeyringsPassword) {
    auto secrets = std::make_shared<MemorySecrets>();
    secrets->secrets["member"] = "secret";
    SaveHistory("member", 7, "");
    SetBoxes(7, true, true);
    // Logic() would make a history without a store, so the logic is made here with one and Logic()
    // then returns it.
    mLogic = std::make_unique<AutoLoginLogic>(&mView, LoginHistory(mHome.Path() + "common/", "Tavkey", secrets));
    Logic().FillLoginPage();
    // With no password yet the page is filled but "autoLogin" is missing. The answer below repeats
    // the whole filling, this time with the password and the sign-in.
    EXPECT_EQ(mView.calls, (std::vector<std::string>{"name member", "password ", "auto 1", "save 1"}));
    mView.calls.clear();
    secrets->RunAnswers();
    EXPECT_EQ(mView.calls, (std::vector<std::string>{"name member", "password secret", "auto 1", "autoLogin",
                                                     "save 1"}));
    // An answer that comes after the logic went finds nothing to fill.
    mLogic.reset();
    mView.calls.clear();
    mLogic = std::make_unique<AutoLoginLogic>(&mView, LoginHistory(mHome.Path() + "common/", "Tavkey", secrets));
    mLogic.reset();
    secrets->RunAnswers();
    EXPECT_TRUE(mView.calls.empty());
}

// The question about a password the keyring refused, as the member sees it: the client's message
// box with the text and Yes / No; Yes is the only answer that keeps the password in the file.
TEST_F(AutoLoginLogicTest, TheKeyringQuestionAsTheMemberSeesIt) {
    ui::SetModalAnswerer(nullptr);  // the box runs, as for the member
    ui::SetHeadlessModalLoops(true);
    for (const bool yes : {false, true}) {
        // The timer callback is a plain function pointer, so the lambda cannot capture; what it
        // shares with the test has to be static. Statics keep their values between the two rounds
        // and are therefore set anew in each.
        static bool pressYes;
        static std::vector<std::string> texts;
        pressYes = yes;
        texts.clear();
        win::HWND timerWindow = win::CreateWindowEx(0, ui::AfxRegisterWndClass(0), "timer", win::WS_POPUP, 0, 0, 1, 1,
                                                    nullptr, 0, nullptr);
        // Set before the question is asked, because AskKeepInFile returns only after the box has
        // been answered. The timer fires inside the box's own message loop and plays the member.
        win::SetTimer(timerWindow, 1, 1, [](win::HWND hwnd, win::UINT, uintptr_t, win::DWORD) {
            // One shot is enough: a further one could act on the box again or, once it is gone, on
            // another window.
            win::KillTimer(hwnd, 1);
            win::HWND box = win::GetActiveWindow();
            texts.push_back(win::GetWindowText(box));
            // Takes the title and the text of every child window, so the message and the button
            // labels end up in one list.
            for (win::HWND child = win::GetWindow(box, win::GW_CHILD); child; child = win::GetWindow(child, win::GW_HWNDNEXT))
                texts.push_back(win::GetWindowText(child));
            if (!pressYes) EXPECT_TRUE(gdi::WriteScreenPng(PicturePath("keyring_question.png")));
            // Sends the command a click on the button would send. Posting it lets this callback
            // return before the box handles it and closes.
            win::PostMessage(box, win::WM_COMMAND, pressYes ? ui::IDYES : ui::IDNO, 0);
        });
        EXPECT_EQ(LoginHistory::AskKeepInFile(), yes);
        win::DestroyWindow(timerWindow);
        EXPECT_NE(std::find(texts.begin(), texts.end(), "系统的密钥环没有保存你的密码。\n要把密码保存在本程序的文件里吗？(不如密钥环安全)"),
                  texts.end())
            << testing::PrintToString(texts);
        EXPECT_NE(std::find(texts.begin(), texts.end(), "是(&Y)"), texts.end());
        EXPECT_NE(std::find(texts.begin(), texts.end(), "否(&N)"), texts.end());
    }
    ui::SetHeadlessModalLoops(false);
}

TEST_F(AutoLoginLogicTest, AutomaticWithoutSavePasswordTicksSaveAndWaits) {
    SaveHistory("member", 7, "secret");
    // Automatic login is stored without save password, a pair the toggles never leave behind. The
    // filling ticks save, but although the password is there it does not sign in, hence no
    // "autoLogin" and no prompt box.
    SetBoxes(7, true, false);
    Logic().FillLoginPage();
    EXPECT_EQ(mView.calls, (std::vector<std::string>{"name member", "password secret", "auto 1", "save 1"}));
    EXPECT_EQ(Logic().GetPromptBox(), nullptr);
}

TEST_F(AutoLoginLogicTest, AnotherNameEmptiesThePasswordOnce) {
    SaveHistory("member", 7, "secret");
    Logic().FillLoginPage();
    mView.calls.clear();
    Logic().OnInputAccountName("member");
    EXPECT_TRUE(mView.calls.empty());
    // The first name that differs from the saved one empties the password. Going back to "member"
    // does not bring it back, and "third" finds nothing left to empty, so the page is called just
    // once.
    Logic().OnInputAccountName("other");
    Logic().OnInputAccountName("member");
    Logic().OnInputAccountName("third");
    EXPECT_EQ(mView.calls, std::vector<std::string>{"password "});
    // The password is gone from the logic's history too, not only from the page.
    EXPECT_EQ(Logic().GetHistory().password, "");
}

TEST_F(AutoLoginLogicTest, SignInSavesMembersButNeverGuests) {
    struct Case {
        std::string name;
        bool savePwd;
        bool saved;
        std::string password;
    };
    // "myguest" shows that the word inside a name does not make a guest. The last row is saved
    // without its password because the save box is off.
    const Case cases[] = {
        {"guest_7", true, false, ""},
        {"myguest", true, true, "pw"},
        {"member", false, true, ""},
    };
    for (const Case& c : cases) {
        // Without the old file, a case that saves nothing reads back as an empty name instead of
        // the record of the case before.
        std::filesystem::remove(mHome.Path() + "common/LoginHistory");
        mLogic.reset();
        SetBoxes(0, false, c.savePwd);
        // Only remembers the login; the record is written when the sign-in event arrives.
        Logic().SetLoginInfo(9, c.name, "pw");
        SignedIn();
        const LoginHistory saved = Saved();
        EXPECT_EQ(saved.accountName, c.saved ? c.name : "") << c.name;
        EXPECT_EQ(saved.password, c.password) << c.name;
        if (c.saved) {
            EXPECT_EQ(UserSetting::GetCurrent()->GetSavePwd(), c.savePwd);
        }
    }
}

// A full disk: the member is told once, the saved record stays as it was, and the sign-in reaches
// the disk when the logic goes after space came back.
TEST_F(AutoLoginLogicTest, AFailedSaveIsToldOnceAndWrittenWhenTheLogicGoes) {
    SaveHistory("old", 8, "");
    const std::string path = mHome.Path() + "common/LoginHistory";
    std::ifstream oldFile(path, std::ios::binary);
    const std::string before((std::istreambuf_iterator<char>(oldFile)), {});
    // The notices remember what has been told, so one shown earlier would silence the one expected
    // here. They are reset again at the end for the tests that follow.
    ResetSaveFailureNotices();
    std::vector<std::string> prompts;
    auto oldHook = Helper::Hooks().promptBox;
    Helper::Hooks().promptBox = [&prompts](const std::string& text, win::HWND, bool, uint32_t) {
        prompts.push_back(text);
    };
    // The saved account is 8, so its boxes are the ones in force when account 9 signs in, and they
    // let the new password be saved.
    SetBoxes(8, false, true);
    Logic().SetLoginInfo(9, "member", "pw");
    {
        // While this object lives, writing the record fails. Both sign-ins fall within its scope,
        // so two saves fail but only one notice may appear; the end of the scope stands for the
        // space coming back.
        FileSizeLimit full(1);
        SignedIn();
        SignedIn();
    }
    std::ifstream afterFile(path, std::ios::binary);
    EXPECT_EQ(std::string((std::istreambuf_iterator<char>(afterFile)), {}), before);
    EXPECT_EQ(std::count(prompts.begin(), prompts.end(), Helper::LoadResourceString(786)), 1);
    // The login that could not be saved is still held by the logic, and its destructor writes it
    // now that there is room.
    mLogic.reset();
    EXPECT_EQ(Saved().accountName, "member");
    EXPECT_EQ(Saved().password, "pw");
    // The hook refers to the local prompts vector, so it must be replaced before the test returns.
    Helper::Hooks().promptBox = oldHook;
    ResetSaveFailureNotices();
}

}  // namespace
}  // namespace tavlin::test
