/*
 * Tests how the client updater takes an update from the server's list to a started program, and
 * what makes it refuse one. StartUpdate gives the updater both versions, a network event brings
 * the file list, and OnSucceed then makes it check and run the downloaded updater.exe.
 * RecordingUpdater stands in for the download and the program start, so nothing is fetched or
 * executed. The signed downloads are built here with fixed keys, independently of the updater's
 * own message code. The public key setting and the message box hook are process-wide, so the
 * fixture sets them for a test and clears them afterwards.
 */
#include "tavlin_client/app/ClientUpdater.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include <openssl/evp.h>

#include "library/common/ConfigInstance.h"
#include "library/common/Event.h"
#include "library/common/Helper.h"
#include "library/common/IniConfig.h"
#include "library/common/LEC.h"
#include "library/common/Md5.h"
#include "library/common/NEC.h"
#include "library/common/SingleInstance.h"
#include "platform/sys/NamedMutex.h"
#include "platform/sys/TempFile.h"
#include "tests/library/common/LogCapture.h"
#include "tests/library/common/TestApplication.h"
#include "tests/tavlin_client/TestHome.h"

namespace tavlin {
namespace {

// 14 bytes, a length the table of signed updates below relies on when it cuts the program off a
// download; on its own it is shorter than one signature.
constexpr const char* kProgramBytes = "update program";

// Two lower-case digits for each byte, high half first: 0xAF gives "af". The bytes are read as
// unsigned, because a negative char shifted right would index before the table.
std::string Hex(const std::string& bytes) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string hex;
    for (unsigned char byte : bytes) {
        hex += kDigits[byte >> 4];
        hex += kDigits[byte & 0xF];
    }
    return hex;
}

std::string Md5Hex(const std::string& bytes) {
    uint8_t digest[Md5::kDigestSize];
    Md5::Compute(bytes.data(), bytes.size(), digest);
    return Hex(std::string(reinterpret_cast<const char*>(digest), sizeof digest));
}

// An Ed25519 key made from a fixed seed.
class SigningKey {
public:
    explicit SigningKey(uint8_t seedByte) {
        // An Ed25519 private key is any 32 bytes, so repeating one byte gives a valid key that is
        // the same in every run; another seed byte gives another key.
        const std::string seed(32, static_cast<char>(seedByte));
        mKey = EVP_PKEY_new_raw_private_key(EVP_PKEY_ED25519, nullptr,
                                            reinterpret_cast<const unsigned char*>(seed.data()), seed.size());
    }
    ~SigningKey() { EVP_PKEY_free(mKey); }

    std::string PublicHex() const {
        std::string raw(32, '\0');
        // Goes in as the room in the buffer and comes back as the bytes written; a raw Ed25519
        // public key is 32 bytes, so the result has 64 digits.
        size_t length = raw.size();
        EVP_PKEY_get_raw_public_key(mKey, reinterpret_cast<unsigned char*>(raw.data()), &length);
        return Hex(raw);
    }
    // The bytes followed by their signature.
    std::string Signed(const std::string& bytes) const {
        std::string signature(ClientUpdater::kSignatureSize, '\0');
        size_t length = signature.size();
        EVP_MD_CTX* context = EVP_MD_CTX_new();
        // No digest is named because Ed25519 hashes the message itself. For the same reason it has
        // to be signed in one EVP_DigestSign call, not fed piece by piece.
        EVP_DigestSignInit(context, nullptr, nullptr, nullptr, mKey);
        EVP_DigestSign(context, reinterpret_cast<unsigned char*>(signature.data()), &length,
                       reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
        EVP_MD_CTX_free(context);
        return bytes + signature;
    }
    // The update program followed by the signature of its update message for the list and version,
    // written out here byte by byte.
    std::string SignedUpdate(const std::string& program, const std::vector<std::string>& list,
                             const std::string& version) const {
        std::string files;
        // The comma follows every entry, the last one too, so {"a.dll", "b.dat"} gives
        // "a.dll,b.dat,". A separator-style join would change the signed bytes, and no signature
        // would verify.
        for (const std::string& entry : list) files += entry + ",";
        const std::string message = "tavlin update\nversion=" + version + "\nupdate_list=" + files +
                                    "\nprogram=" + std::to_string(program.size()) + "\n" + program;
        // Signed() returns message and signature together; cutting off the message leaves the 64
        // signature bytes. The download is thus only program and signature, 14 + 64 = 78 bytes for
        // kProgramBytes, and the client has to rebuild the message from the version and list it
        // was given.
        return program + Signed(message).substr(message.size());
    }

private:
    EVP_PKEY* mKey = nullptr;
};

const SigningKey& UpdateKey() {
    static const SigningKey key(7);
    return key;
}

// The fixture's updater is constructed before the fixture sets the key, so these tests depend on
// the updater reading the setting when it needs it, not in its constructor.
void SetPublicKey(const std::string& hex) {
    gSysCfg->SetString(ClientUpdater::kSection, ClientUpdater::kPublicKeyKey, hex.c_str());
}

// Keeps the real checks and replaces only the steps that reach outside: the download is counted,
// the start is recorded and the program's folder can be chosen. Set startWorks to false to play a
// start that fails.
class RecordingUpdater : public ClientUpdater {
public:
    RecordingUpdater() : ClientUpdater(nullptr) {}
    std::vector<std::vector<std::string>> started;
    std::vector<std::string> startedBytes;
    int downloads = 0;
    bool startWorks = true;
    std::string folder;  // the program's folder when set

protected:
    void Download() override { ++downloads; }
    bool StartProgram(const std::vector<std::string>& argv) override {
        started.push_back(argv);
        // Read at once, while the file is there: after a failed start the updater removes the
        // program's folder.
        startedBytes.push_back(test::ReadFile(argv[0]));
        return startWorks;
    }
    // Unless a test sets another folder, this is the test home, where WriteDownload puts
    // updater.exe.
    std::string ProgramFolder() const override { return folder.empty() ? test::TestHome() : folder; }
};

// Delivers the list as the network layer would. The event carries only a pointer to this
// function's own copy, which is gone on return, so the updater has to copy what it needs for
// OnSucceed while it handles the event.
void Receive(ClientUpdater& updater, std::vector<std::string> list) {
    Event* event = Event::Acquire();
    event->SetType(EventType::Network);
    event->SetCode(NEC::UpdateList);
    event->SetUserData(&list);
    updater.Handle(event);
    event->Release();
}

class ClientUpdaterTest : public ::testing::Test {
protected:
    ClientUpdaterTest() {
        test::TestHome();
        SetPublicKey(UpdateKey().PublicHex());
        // Collects the boxes instead of showing them, as "caption: text". The hook captures this
        // fixture, so it must not outlive it.
        Helper::Hooks().messageBox = [this](const std::string& text, const std::string& caption) {
            boxes.push_back(caption + ": " + text);
        };
    }
    // Runs before the members are destroyed, so the hook is gone before the vector it writes to.
    ~ClientUpdaterTest() override {
        Helper::Hooks().messageBox = nullptr;
        SetPublicKey("");
    }

    // The downloaded update program, as it comes.
    void WriteDownload(const std::string& bytes) {
        // The temporary stream closes at the end of the statement, so the whole file is on disk
        // before a test calls OnSucceed. Truncation matters where a table writes a short download
        // over a longer one.
        std::ofstream(test::TestHome() + "updater.exe", std::ios::binary | std::ios::trunc) << bytes;
    }
    // The update program signed for the list and version by the update key.
    void WriteUpdate(const std::vector<std::string>& list, const std::string& version = "1.0.2") {
        // The list and version must equal, entry by entry and in the same order, what the test
        // later gives the updater; otherwise the signature fails before the check under test is
        // reached.
        WriteDownload(UpdateKey().SignedUpdate(kProgramBytes, list, version));
    }

    void ReceiveList(std::vector<std::string> list) { Receive(updater, std::move(list)); }

    test::TestApplication app;
    RecordingUpdater updater;
    std::vector<std::string> boxes;
    const std::string programMd5 = Md5Hex(kProgramBytes);  // the program's checksum, without its signature
    // Built from programMd5, so it has to stay declared after it: members are initialised in the
    // order of declaration.
    const std::string checked = "updater.exe=" + programMd5;
};

TEST(ClientUpdaterArguments, NameVersionsFilesAndWebHost) {
    EXPECT_EQ(ClientUpdater::BuildArguments("1.0.2", {"a.dll", "b.dat"}, "w"),
              (std::vector<std::string>{"client_version=1.0.2", "update_list=a.dll,b.dat,", "web_host=w"}));
    // An empty list still gives its argument, with nothing after the equals sign, so the position
    // of the others does not shift.
    EXPECT_EQ(ClientUpdater::BuildArguments("1", {}, "w")[1], "update_list=");
}

TEST(ClientUpdaterArguments, OnlyPlainRelativeNamesAreAccepted) {
    // An entry is a plain relative path, optionally followed by "=" and 32 hex digits. A comma is
    // refused because entries are joined with commas: "a,b" would come out as two files.
    const std::pair<const char*, bool> cases[] = {
        {"a.dll", true},
        {"res/skin/x_1.urf", true},
        {"updater.exe=d5d2df5143c26f60710a46fc096375fa", true},
        {"", false},
        {"../evil.dll", false},
        {"a/../../b", false},
        {"/etc/passwd", false},
        {"-rf", false},
        {"a b", false},
        {"a,b", false},
        {"a;rm", false},
        {"a.dll=123", false},
        {"a.dll=zz1fe6b1ae7d4c0d7d39a6b0fa62bcd", false},
    };
    for (const auto& [entry, valid] : cases) EXPECT_EQ(ClientUpdater::IsValidEntry(entry), valid) << entry;
    EXPECT_TRUE(ClientUpdater::IsValidVersion("1.0.2"));
    EXPECT_FALSE(ClientUpdater::IsValidVersion("1 --evil"));
    EXPECT_FALSE(ClientUpdater::IsValidVersion(""));
}

TEST_F(ClientUpdaterTest, StartUpdateAsksForTheList) {
    // Copies the strings while the event is handled, since the payloads are only pointers to them.
    // The checks right after StartUpdate need the event to be delivered before that call returns.
    struct Spy : IEventHandler {
        void Handle(Event* event) override {
            code = event->GetCode();
            client = **event->GetPayload2().Get<std::string*>();
            server = **event->GetPayload3().Get<std::string*>();
        }
        int32_t code = 0;
        std::string client, server;
    } spy;
    app.dispatcher.Register(EventType::Logic, &spy);
    updater.StartUpdate("1.0.1", "1.0.2");
    EXPECT_EQ(spy.code, LEC::GetUpdateList);
    EXPECT_EQ(spy.client, "1.0.1");
    EXPECT_EQ(spy.server, "1.0.2");
}

TEST(ClientUpdaterArguments, TheSignedMessageNamesTheVersionTheListAndTheProgram) {
    using namespace std::string_literals;
    // The s suffix keeps the zero byte, which a plain literal would end at: "ab\n\0" is four
    // bytes, hence program=4. The program goes into the message by length, whatever bytes it
    // holds.
    EXPECT_EQ(ClientUpdater::UpdateMessage("ab\n\0"s, {"a.dll", "updater.exe=0123456789abcdef0123456789abcdef"},
                                           "1.0.2"),
              "tavlin update\n"
              "version=1.0.2\n"
              "update_list=a.dll,updater.exe=0123456789abcdef0123456789abcdef,\n"
              "program=4\n"
              "ab\n\0"s);
    EXPECT_EQ(ClientUpdater::UpdateMessage("", {}, "2"), "tavlin update\nversion=2\nupdate_list=\nprogram=0\n");
}

TEST(ClientUpdaterArguments, OnlyAGreaterVersionIsNewer) {
    const struct Case {
        const char* candidate;
        const char* running;
        bool newer;
    } cases[] = {
        {"1.0.2", "1.0.1", true},   {"1.1.10", "1.1.9", true}, {"2", "1.9.9", true},
        {"1.0.1.1", "1.0.1", true}, {"1.0.1", "1.0.1", false}, {"1.0.1.0", "1.0.1", false},
        {"1.0.0", "1.0.1", false},  {"1.1.8", "1.10", false},  {"1.0.2a", "1.0.1", false},
        {"1..2", "1.0.1", false},   {"1.0.2", "", false},      {"9999999999", "1", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ClientUpdater::IsNewerVersion(c.candidate, c.running), c.newer) << c.candidate << " " << c.running;
}

TEST_F(ClientUpdaterTest, AVerifiedProgramStartsFromAPrivateFolderAndTheClientStops) {
    WriteUpdate({"a.dll", checked});
    updater.StartUpdate("1.0.1", "1.0.2");
    ReceiveList({"a.dll", checked});
    EXPECT_EQ(updater.downloads, 1);
    updater.OnSucceed("updater.exe");
    ASSERT_EQ(updater.started.size(), 1u);
    const std::vector<std::string>& argv = updater.started[0];
    ASSERT_EQ(argv.size(), 4u);
    // rfind from position 0 can only match at the start, so this asks whether the path begins with
    // the temp folder.
    EXPECT_EQ(argv[0].rfind(sys::GetTempPath(), 0), 0u);
    EXPECT_NE(argv[0], test::TestHome() + "updater.exe");
    struct stat info {};
    ASSERT_EQ(::stat(argv[0].c_str(), &info), 0);
    // Only the owner may read, write or run the copy.
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    EXPECT_EQ(updater.startedBytes[0], kProgramBytes);  // without its signature
    // The version the client runs now, not the one it updates to.
    EXPECT_EQ(argv[1], "client_version=1.0.1");
    EXPECT_EQ(argv[2], std::string("update_list=a.dll,updater.exe=") + programMd5 + ",");
    EXPECT_EQ(app.stops, 1);
    // After a successful start the folder is left for the running program, so the test clears it
    // away.
    std::filesystem::remove_all(std::filesystem::path(argv[0]).parent_path());
}

TEST_F(ClientUpdaterTest, ABadChecksumIsRefusedAndTheClientKeepsRunning) {
    test::LogCapture log;
    // Signed for this very list, wrong checksum included, so the signature is good and only the
    // checksum can refuse it.
    WriteUpdate({"updater.exe=00000000000000000000000000000000"});
    updater.StartUpdate("1.0.1", "1.0.2");
    ReceiveList({"updater.exe=00000000000000000000000000000000"});
    updater.OnSucceed("updater.exe");
    EXPECT_TRUE(updater.started.empty());
    EXPECT_EQ(app.stops, 0);
    EXPECT_TRUE(log.Has(LogLevel::Error, "checksum does not match"));
    ASSERT_EQ(boxes.size(), 1u);
}

// The signature binds the program to the list and the version: a change to any of them, another
// key, or a genuine update that is not newer than the client does not run, and each is reported.
TEST_F(ClientUpdaterTest, OnlyTheSignedProgramListAndNewerVersionRun) {
    const SigningKey otherKey(9);
    // Without a signature, the last 64 of these 300 bytes are taken for one. The list's checksum
    // covers the other 236, so it matches and the signature alone has to refuse the program.
    const std::string otherProgram(300, 'x');
    const std::string a1 = "a.dll=11111111111111111111111111111111", a2 = "a.dll=22222222222222222222222222222222";
    std::string flipped = UpdateKey().SignedUpdate(kProgramBytes, {checked}, "1.0.2");
    // Changes one bit, "update" to "upd`te", and leaves the signature as it was. The row below
    // lists the checksum of the changed 14 bytes, so the checksum cannot be what stops it.
    flipped[3] ^= 1;
    const char* const unsignedReason = "signature does not verify";
    // The loop compares this by address, so a row for an older version has to use this pointer,
    // not the same text written again.
    const char* const olderReason = "version 1.0.0 is not newer than the client's 1.0.1";
    const struct Case {
        const char* name;
        std::string download;
        std::vector<std::string> list;  // as the server gives it
        std::string version;            // as the server gives it
        const char* reason;             // null: it runs
    } cases[] = {
        {"no signature", kProgramBytes, {checked}, "1.0.2", unsignedReason},
        {"no signature, a long program", otherProgram, {"updater.exe=" + Md5Hex(otherProgram.substr(0, 236))},
         "1.0.2", unsignedReason},
        {"another key's signature", otherKey.SignedUpdate(kProgramBytes, {checked}, "1.0.2"), {checked}, "1.0.2",
         unsignedReason},
        {"the program signed alone", UpdateKey().Signed(kProgramBytes), {checked}, "1.0.2", unsignedReason},
        {"a changed program", flipped, {"updater.exe=" + Md5Hex(flipped.substr(0, 14))}, "1.0.2", unsignedReason},
        {"a changed list entry", UpdateKey().SignedUpdate(kProgramBytes, {a1, checked}, "1.0.2"), {a2, checked},
         "1.0.2", unsignedReason},
        {"an added list entry", UpdateKey().SignedUpdate(kProgramBytes, {checked}, "1.0.2"), {a1, checked}, "1.0.2",
         unsignedReason},
        {"a dropped list entry", UpdateKey().SignedUpdate(kProgramBytes, {a1, checked}, "1.0.2"), {checked}, "1.0.2",
         unsignedReason},
        {"a changed version", UpdateKey().SignedUpdate(kProgramBytes, {checked}, "1.0.2"), {checked}, "1.0.3",
         unsignedReason},
        {"an older update replayed", UpdateKey().SignedUpdate(kProgramBytes, {checked}, "1.0.0"), {checked}, "1.0.0",
         olderReason},
        {"the client's own version replayed", UpdateKey().SignedUpdate(kProgramBytes, {checked}, "1.0.1"), {checked},
         "1.0.1", "version 1.0.1 is not newer"},
        {"the signed update", UpdateKey().SignedUpdate(kProgramBytes, {a1, checked}, "1.0.2"), {a1, checked},
         "1.0.2", nullptr},
    };
    for (const Case& c : cases) {
        test::LogCapture log;
        boxes.clear();
        WriteDownload(c.download);
        RecordingUpdater local;
        local.StartUpdate("1.0.1", c.version);
        Receive(local, c.list);
        // An older version is refused before the download; one that comes anyway is refused too.
        const bool older = c.reason == olderReason || c.version == "1.0.1";
        // An old version shows as soon as the list comes, but a bad signature only once the
        // program is there, so those rows do download.
        EXPECT_EQ(local.downloads, older ? 0 : 1) << c.name;
        local.OnSucceed("updater.exe");
        EXPECT_EQ(local.started.size(), c.reason ? 0u : 1u) << c.name;
        if (c.reason) {
            EXPECT_TRUE(log.Has(LogLevel::Error, c.reason)) << c.name;
            // An older version is reported twice, once for the list and once for the download that
            // comes anyway.
            EXPECT_EQ(boxes.size(), older ? 2u : 1u) << c.name;
        } else {
            EXPECT_EQ(local.startedBytes, (std::vector<std::string>{kProgramBytes})) << c.name;
        }
        for (const std::vector<std::string>& argv : local.started)
            std::filesystem::remove_all(std::filesystem::path(argv[0]).parent_path());
    }
    // The application is shared by all rows, so this one stop belongs to the signed update in the
    // last row.
    EXPECT_EQ(app.stops, 1);
}

TEST_F(ClientUpdaterTest, WithoutAKeyOrInAnInstalledTreeTheUpdateIsReportedAndNothingRuns) {
    const std::string prefix = test::TestHome() + "prefix/";
    std::filesystem::create_directories(prefix + "bin");
    // The share/tavlin folder beside bin is what makes the third row's folder look like an
    // installed tree.
    std::filesystem::create_directories(prefix + "share/tavlin");
    const struct Case {
        const char* name;
        std::string key;
        std::string folder;
        const char* reason;
    } cases[] = {
        {"no key", "", "", "no update key is configured"},
        {"a short key", "abcd", "", "the update key is malformed"},
        {"an installed tree", UpdateKey().PublicHex(), prefix + "bin", "installed for the system"},
    };
    for (const Case& c : cases) {
        boxes.clear();
        // Set before the updater is made, and anew for each row, so no row runs with the key of
        // the one before.
        SetPublicKey(c.key);
        RecordingUpdater local;
        local.folder = c.folder;
        local.StartUpdate("1.0.1", "1.0.2");
        Receive(local, {checked});
        EXPECT_EQ(local.downloads, 0) << c.name;
        ASSERT_EQ(boxes.size(), 1u) << c.name;
        EXPECT_NE(boxes[0].find("version 1.0.2 of the client is available"), std::string::npos) << boxes[0];
        EXPECT_NE(boxes[0].find(c.reason), std::string::npos) << boxes[0];
        // A download that comes anyway is not run.
        local.OnSucceed("updater.exe");
        EXPECT_TRUE(local.started.empty()) << c.name;
    }
    EXPECT_EQ(app.stops, 0);
    std::filesystem::remove_all(prefix);
}

TEST_F(ClientUpdaterTest, ListsRefusedBeforeTheDownload) {
    // Every name is valid and the update program's checksum is added last, so only the length can
    // be the reason. Linux takes at most 131,072 bytes in a single argument with 4 KiB pages, so
    // such a list could never be passed on.
    std::vector<std::string> tooLong(2100, std::string(64, 'a'));  // 136,500 bytes as one argument
    tooLong.push_back(checked);
    // One bad entry refuses the whole list, even when the update program's own entry is good.
    struct Case {
        std::vector<std::string> list;
        const char* reason;
    } cases[] = {
        {{"a.dll", "../../bin/sh", checked}, "malformed"},
        {{"a.dll", "updater.exe"}, "no checksum"},
        {{}, "no checksum"},
        {tooLong, "too long"},
    };
    for (const Case& c : cases) {
        test::LogCapture log;
        RecordingUpdater local;
        local.StartUpdate("1.0.1", "1.0.2");
        Receive(local, c.list);
        EXPECT_EQ(local.downloads, 0) << c.reason;
        EXPECT_TRUE(log.Has(LogLevel::Error, c.reason)) << c.reason;
    }
    // The boxes are not cleared between rows: one for each refused list.
    EXPECT_EQ(boxes.size(), std::size(cases));
    EXPECT_EQ(app.stops, 0);
}

TEST_F(ClientUpdaterTest, AFailedStartIsReportedAndTheClientTakesItsPlaceBack) {
    updater.startWorks = false;
    WriteUpdate({checked});
    updater.StartUpdate("1.0.1", "1.0.2");
    ReceiveList({checked});
    updater.OnSucceed("updater.exe");
    ASSERT_EQ(updater.started.size(), 1u);
    EXPECT_EQ(app.stops, 0);
    EXPECT_EQ(boxes.size(), 1u);
    // The client goes on running after the failed start, so it must hold the single-instance mutex
    // again, or a second client could start beside it.
    EXPECT_TRUE(sys::NamedMutex::Exists("single.tavlin"));
    // No program runs from the private folder, so the updater itself has to remove it.
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(updater.started[0][0]).parent_path()));
    SingleInstance::ResetForTests();  // the mutex taken back is this test's, not the process's
    EXPECT_FALSE(sys::NamedMutex::Exists("single.tavlin"));
}

TEST_F(ClientUpdaterTest, AFailedDownloadIsReportedAndStopsTheClient) {
    test::LogCapture log;
    updater.OnFailed("updater.exe");
    EXPECT_TRUE(log.Has(LogLevel::Error, "download failed filepath=updater.exe "));
    // Caption and text as the fixture's hook joins them; the space at the end is part of the
    // message.
    EXPECT_EQ(boxes, (std::vector<std::string>{"download failed: download failed filepath=updater.exe "}));
    // Unlike a refused update, after which the client keeps running, a failed download stops it.
    EXPECT_EQ(app.stops, 1);
}

}  // namespace
}  // namespace tavlin
