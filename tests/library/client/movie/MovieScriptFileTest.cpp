/*
 * Checks how a movie script is written to a file and read back, and how the unsaved movie is kept
 * in the member's folder. A scene logic supplies the figure, its clothes and its sequence; one
 * MovieScripter turns them into a record and bytes, and a second one loads the file. Item details
 * are not in the file apart from the face, so the scripter asks for them with a Logic event, which
 * the fixture's server notes and answers with a Network event. The keeper tests add the member
 * folder in UserInfo, which they share with the keeper singleton and reset after each test.
 */
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "library/client/movie/MovieScripter.h"
#include "library/client/movie/UnsavedScriptKeeper.h"
#include "library/client/net/NetworkEvent.h"
#include "library/client/net/PresenceRequests.h"
#include "library/client/net/PresenceResponses.h"
#include "library/client/scene/Role.h"
#include "library/client/scene/Scene.h"
#include "library/client/scene/SceneLogic.h"
#include "library/common/EventType.h"
#include "library/common/LEC.h"
#include "library/common/NEC.h"
#include "library/common/UserInfo.h"
#include "tests/library/client/resource/ResourceTestSupport.h"
#include "tests/library/client/ui/ProgramHome.h"
#include "tests/library/common/LogCapture.h"
#include "tests/library/common/TestApplication.h"

namespace tavlin::test {
namespace {

// Takes ints so that values above 0x7F and characters can be mixed in one list. Zero bytes are
// kept, where a string built from a plain literal would stop at the first one.
std::string Bytes(std::initializer_list<int> values) {
    std::string bytes;
    for (int value : values) bytes += static_cast<char>(value);
    return bytes;
}

// Four bytes of little-endian length, 0x12 = 18, count what follows them: 22 bytes in all. Then
// come the version's two-byte length and its five characters, which is 7 bytes, one byte of
// padding to reach 8, and five empty two-byte counts: 8 + 10 = 18.
const std::string kEmptyScript =
    Bytes({0x12, 0, 0, 0, 5, 0, '0', '.', '0', '.', '3', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});

// A file that is missing reads as an empty string, so a comparison with expected bytes fails
// instead of throwing.
std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// The temporary stream closes at the end of the statement, so the bytes are on disk before a
// scripter opens the file. Truncation matters because the cases reuse one name with different
// lengths.
void WriteFile(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// The id differs from the template id on purpose (template 1001 gets id 1101), so a test can tell
// which of the two was carried.
ItemInfo Item(int32_t templateId, int32_t type, const std::string& resName) {
    ItemInfo item;
    item.id = templateId + 100;
    item.templateId = templateId;
    item.itemType = type;
    item.resName = resName;
    item.name = "item " + std::to_string(templateId);
    return item;
}

// A scene logic over a scene of its own with one figure, without sprites.
class ScriptScene : public SceneLogic {
public:
    ScriptScene() {
        mScene = new Scene(0);
        role = new Role(7);
        role->mBodyType = 1;
        role->mName = "me";
        mScene->AddRole(role);
    }
    Scene* GetData() { return mScene; }
    Role* role;
};

// Stands for the presence link: keeps the item list request, and counts the scripters' ends.
class ItemServer : public IEventHandler {
public:
    void Handle(Event* event) override {
        if (event->GetType() != EventType::Logic) return;
        if (event->GetCode() == LEC::ScriptGetItemInfoEnd) ++ends;
        if (event->GetCode() != LEC::GetItemInfoList) return;
        // The ids and the sequence number are copied out, as Reply needs them after this event has
        // been handled.
        const ItemInfoListReq* request = PointerParam<ItemInfoListReq>(event->GetUserData());
        asked = request->itemIds;
        seqId = request->seqId;
    }
    std::vector<int32_t> asked;
    int32_t seqId = 0;
    int ends = 0;
};

class MovieScriptFileTest : public ::testing::Test {
protected:
    // Members are built before this body runs, so the server and the dispatcher both exist here.
    MovieScriptFileTest() { app.dispatcher.Register(EventType::Logic, &server); }
    ~MovieScriptFileTest() override { app.dispatcher.UnregisterAll(&server); }
    std::string Path(const std::string& name) { return folder.Path() + name; }
    // The server's reply to the pending request, with these records.
    void Reply(const std::vector<ItemInfo>& items) {
        ItemInfoListRsp reply;
        reply.itemInfos = items;
        // The event points at the local reply and at the server's number, so Send has to deliver
        // it before this method returns. The tests rely on that too and check the outcome right
        // after the call.
        Event* event = Event::Acquire();
        event->SetType(EventType::Network);
        event->SetCode(NEC::ItemInfoList);
        event->SetUserData(&reply);
        event->SetPayload2(&server.seqId);
        app.dispatcher.Send(event);
    }

    // Declared first, so it is destroyed last and the dispatcher outlives the server registered
    // with it.
    TestApplication app;
    LogCapture log;
    TempFolder folder;
    ItemServer server;
    ScriptScene scene;
};

TEST_F(MovieScriptFileTest, TheEmptyScriptIsTwentyTwoBytesAndLoadsBackEmpty) {
    MovieScripter scripter;
    ASSERT_TRUE(scripter.SaveSceneToFile(Path("empty.tvs"), &scene));
    EXPECT_EQ(scripter.GetRecord(), nullptr);  // released once written
    EXPECT_EQ(ReadFile(Path("empty.tvs")), kEmptyScript);

    // A fresh scripter, so that what it holds can come from the file alone.
    MovieScripter reader;
    ASSERT_TRUE(reader.LoadFile(Path("empty.tvs")));
    const RoleComposeInfo& info = *reader.GetRecord();
    EXPECT_EQ(info.version, "0.0.3");
    EXPECT_TRUE(info.roleItemIds.empty() && info.animationIds.empty() && info.texts.empty() && info.bgIds.empty() &&
                info.itemInfos.empty());
}

TEST_F(MovieScriptFileTest, RefusedFilesSayWhy) {
    const std::string lengthMessage = "protocolLength != fileLength - sizeof(int) || protocolLength == 0";
    const std::string body = kEmptyScript.substr(4);
    // Each case breaks one rule. The zero length agrees with a four-byte file (4 - 4 = 0) and is
    // refused for being zero; 0x100001 agrees with the bytes after it and is refused for its size.
    // In the last two the length is right and the body is wrong: a string of 0x40 bytes with two
    // present, and a count of 0x7F7F with two bytes left.
    const struct {
        const char* name;
        std::string bytes;
        std::string message;
    } cases[] = {
        {"three bytes", Bytes({1, 2, 3}), "file too short"},
        {"a zero length", Bytes({0, 0, 0, 0}), lengthMessage},
        {"a length one less than the rest", Bytes({0x11, 0, 0, 0}) + body, lengthMessage},
        {"a length above the cap", Bytes({0x01, 0x00, 0x10, 0x00}) + std::string(0x100001, '\0'), lengthMessage},
        {"a body that does not decode", Bytes({0x04, 0, 0, 0, 0x40, 0, 'x', 'y'}), "mTavlinScript输入错误"},
        {"a count past the end", Bytes({0x08, 0, 0, 0, 0, 0, 0, 0, 0x7F, 0x7F, 0, 0}), "mTavlinScript输入错误"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WriteFile(Path("bad.tvs"), c.bytes);
        // Several cases expect the same message, so one left by an earlier case would hide a
        // missing one.
        log.Clear();
        MovieScripter scripter;
        EXPECT_FALSE(scripter.LoadFile(Path("bad.tvs")));
        EXPECT_TRUE(log.Has(LogLevel::Error, c.message));
    }
    // A missing file is reported with the length message, not as too short.
    MovieScripter scripter;
    log.Clear();
    EXPECT_FALSE(scripter.LoadFile(Path("missing.tvs")));
    EXPECT_TRUE(log.Has(LogLevel::Error, lengthMessage));
}

TEST_F(MovieScriptFileTest, AnyVersionWithTheLayoutLoads) {
    std::string bytes = kEmptyScript;
    // Offset 6 skips the four length bytes and the version's own two-byte length. The new text
    // also has five characters, so both lengths stay right.
    bytes.replace(6, 5, "9.9.9");
    WriteFile(Path("other.tvs"), bytes);
    MovieScripter scripter;
    ASSERT_TRUE(scripter.LoadFile(Path("other.tvs")));
    EXPECT_EQ(scripter.GetRecord()->version, "9.9.9");
}

TEST_F(MovieScriptFileTest, RepeatedAnimationsAreKeptButAskedForOnce) {
    const ItemInfo wave = Item(1003, 3, "wave"), idle = Item(1004, 3, "idle");
    scene.role->Wear(Item(1001, 1, "fbody"));
    scene.role->Wear(Item(1010, 2, "top01"));
    scene.role->Wear(wave);
    scene.role->Wear(idle);
    ItemInfo bg = Item(2001, 4, "bg01");
    scene.GetData()->SetBg(bg);
    // The figure wears no item called "nothing", so that entry adds a subtitle but no animation
    // id: five texts against four ids.
    for (const char* name : {"wave", "idle", "wave", "wave", "nothing"}) {
        scene.GetData()->GetSequence()->Add(name, std::string("line ") + name);
    }
    MovieScripter scripter;
    ASSERT_TRUE(scripter.SaveScene(&scene));
    const RoleComposeInfo& info = *scripter.GetRecord();
    EXPECT_EQ(info.roleItemIds, (std::vector<int32_t>{1001, 1010}));
    EXPECT_EQ(info.animationIds, (std::vector<int32_t>{1003, 1004, 1003, 1003}));
    EXPECT_EQ(info.texts.size(), 5u);
    EXPECT_EQ(info.bgIds, std::vector<int32_t>{2001});
    scripter.RequestItemInfos();
    // The order is role items, then animations at their first use, then the background.
    EXPECT_EQ(server.asked, (std::vector<int32_t>{1001, 1010, 1003, 1004, 2001}));

    // The server's records come back in the script's order; repeats are handed out again.
    Reply({Item(1001, 1, "fbody"), Item(1010, 2, "top01"), wave, idle, bg});
    EXPECT_EQ(server.ends, 1);
    std::vector<ItemInfo> animations;
    scripter.GetAnimationItemInfos(animations);
    ASSERT_EQ(animations.size(), 4u);
    EXPECT_EQ(animations[2].GetTemplateId(), 1003);
    // The same sequence number is sent again; the first reply settled the request, so no second
    // end is announced.
    Reply({});  // no longer pending
    EXPECT_EQ(server.ends, 1);
}

TEST_F(MovieScriptFileTest, AScriptKeepsTheAnimationsASequenceHoldsAndTheirSubtitles) {
    struct Case {
        size_t animations, texts, keptAnimations, keptTexts;
        bool cut;
    };
    // At most 80 animations stay, and no more texts than animations: 81 and 90 become 80 and 80,
    // while 32767 and 5 become 80 and 5. With 3 and 7 the texts shrink to 3, but the flag stays
    // false because it reports lost animations only.
    for (const Case c : {Case{81, 90, 80, 80, true}, Case{32767, 5, 80, 5, true}, Case{80, 80, 80, 80, false},
                         Case{3, 7, 3, 3, false}}) {
        SCOPED_TRACE(c.animations);
        RoleComposeInfo info;
        // Ids repeat after 400 values, so the long case holds many distinct ids beyond the first
        // 80. Asking for at most 80 shows that the request is made from the shortened list.
        for (size_t i = 0; i < c.animations; ++i) info.animationIds.push_back(1000 + static_cast<int32_t>(i % 400));
        for (size_t i = 0; i < c.texts; ++i) info.texts.push_back("line " + std::to_string(i));
        std::string bytes;
        ASSERT_TRUE(EncodeScript(info, bytes));
        WriteFile(Path("long.tvs"), bytes);
        MovieScripter scripter;
        ASSERT_TRUE(scripter.LoadFile(Path("long.tvs")));
        EXPECT_EQ(scripter.GetRecord()->animationIds.size(), c.keptAnimations);
        EXPECT_EQ(scripter.GetRecord()->texts.size(), c.keptTexts);
        EXPECT_EQ(scripter.GetRecord()->texts.front(), "line 0");
        EXPECT_EQ(scripter.AnimationsCut(), c.cut);
        std::vector<int32_t> asked;
        scripter.GetItemInfoIds(asked);
        EXPECT_LE(asked.size(), 80u);
    }
}

TEST_F(MovieScriptFileTest, TheFaceIsCarriedWholeWithoutItsTemplateIdAndComesAfterTheRoleItems) {
    ItemInfo face = Item(1020, 7, "");
    face.imagePath = "1res/texture/fface01.tga";
    scene.role->Wear(Item(1001, 1, "fbody"));
    // The face is worn before the card, so its last place in the result does not come from the
    // wearing order.
    scene.role->Wear(face);
    ItemInfo card = Item(1030, 6, "card");
    scene.role->Wear(card);
    MovieScripter writer;
    ASSERT_TRUE(writer.SaveSceneToFile(Path("face.tvs"), &scene));

    MovieScripter reader;
    ASSERT_TRUE(reader.LoadFile(Path("face.tvs")));
    ASSERT_EQ(reader.GetRecord()->itemInfos.size(), 1u);
    EXPECT_EQ(reader.GetRecord()->itemInfos[0].templateId, 0);
    EXPECT_EQ(reader.GetRecord()->itemInfos[0].imagePath, face.imagePath);
    reader.RequestItemInfos();
    // The face is not asked for: its record travels in the file, and its template id reads back as
    // 0.
    EXPECT_EQ(server.asked, (std::vector<int32_t>{1001, 1030}));
    Reply({Item(1001, 1, "fbody"), card});
    std::vector<ItemInfo> items;
    reader.GetRoleItemInfos(items);
    ASSERT_EQ(items.size(), 3u);
    EXPECT_EQ(items[0].templateId, 1001);
    EXPECT_EQ(items[1].templateId, 1030);
    EXPECT_EQ(items[2].templateId, 0);
    // With the template id gone, the id, 1120 here, still identifies the face.
    EXPECT_EQ(items[2].id, face.id);
}

// The member's folder under the program folder.
class UnsavedScriptKeeperTest : public MovieScriptFileTest {
protected:
    UnsavedScriptKeeperTest() { MakeUserFolder(456, UserInfo::GetInstance().mUserFolder); }
    ~UnsavedScriptKeeperTest() override {
        UserInfo::GetInstance().mUserFolder.clear();
        // The keeper is a singleton, so it is dropped here to give the next test a new one.
        UnsavedScriptKeeper::DestroyInstance();
    }
    // Member 456 is padded to five digits, 00456; each digit names a folder level, and the padded
    // number names the last one.
    std::string Kept() { return home.Path() + "user_files/0/0/4/5/6/00456/script.tvs"; }

    ProgramHome home;
};

TEST_F(UnsavedScriptKeeperTest, KeepsTheSceneInTheMembersFolder) {
    UnsavedScriptKeeper* keeper = UnsavedScriptKeeper::GetInstance();
    std::string path;
    keeper->GetPath(path);
    EXPECT_EQ(path, Kept());
    EXPECT_FALSE(keeper->Exists());
    keeper->ReplaceFromScene(&scene);
    EXPECT_TRUE(keeper->Exists());
    // The scene has a figure but no clothes, sequence or background, which gives the same bytes as
    // an empty script.
    EXPECT_EQ(ReadFile(Kept()), kEmptyScript);
    keeper->Remove();
    EXPECT_FALSE(keeper->Exists());
    keeper->Remove();  // nothing to remove
}

TEST_F(UnsavedScriptKeeperTest, AMovieThatCannotBeSavedWholeIsKeptWithWhatItHolds) {
    // This logic was given no scene, so saving logs an error, yet a valid empty script is still
    // written.
    SceneLogic noScene;
    UnsavedScriptKeeper::GetInstance()->ReplaceFromScene(&noScene);
    EXPECT_TRUE(log.Has(LogLevel::Error, "role is null"));
    EXPECT_EQ(ReadFile(Kept()), kEmptyScript);
}

TEST_F(UnsavedScriptKeeperTest, WithoutAMemberFolderThereIsNoPath) {
    UserInfo::GetInstance().mUserFolder.clear();
    UnsavedScriptKeeper* keeper = UnsavedScriptKeeper::GetInstance();
    // The preset text shows that GetPath leaves its argument alone when there is no member folder.
    std::string path = "unchanged";
    keeper->GetPath(path);
    EXPECT_EQ(path, "unchanged");
    keeper->ReplaceFromScene(&scene);
    EXPECT_FALSE(keeper->Exists());
}

TEST_F(UnsavedScriptKeeperTest, AFailedWriteLeavesThePreviousKeptFileWhole) {
    UnsavedScriptKeeper* keeper = UnsavedScriptKeeper::GetInstance();
    keeper->ReplaceFromScene(&scene);
    ASSERT_EQ(ReadFile(Kept()), kEmptyScript);
    // Twenty subtitles of 40 characters make the new script far longer than the 22 bytes already
    // kept.
    for (int i = 0; i < 20; ++i) scene.GetData()->GetSequence()->Add("wave", std::string(40, 'x'));
    // Files may grow to 16 bytes only: the write of the longer script fails part way.
    rlimit saved{};
    getrlimit(RLIMIT_FSIZE, &saved);
    // Passing the file size limit raises SIGXFSZ, which ends the process by default. Ignored, it
    // lets the write return an error instead.
    const sighandler_t oldHandler = signal(SIGXFSZ, SIG_IGN);
    rlimit small = saved;
    // Only the soft limit is lowered, as an unprivileged process could not raise a lowered hard
    // limit again.
    small.rlim_cur = 16;
    setrlimit(RLIMIT_FSIZE, &small);
    keeper->ReplaceFromScene(&scene);
    // The limit covers the whole process, so it is lifted before the checks, whose own output may
    // go to a file.
    setrlimit(RLIMIT_FSIZE, &saved);
    signal(SIGXFSZ, oldHandler);
    EXPECT_TRUE(log.Has(LogLevel::Error, "WriteToFile "));
    EXPECT_EQ(ReadFile(Kept()), kEmptyScript);
}

}  // namespace
}  // namespace tavlin::test
