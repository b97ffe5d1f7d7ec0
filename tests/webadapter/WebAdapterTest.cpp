#include "webadapter/WebAdapter.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <filesystem>
#include <fstream>

#include "platform/com/ObjectSafety.h"
#include "tests/support/TempFolder.h"
#include "webadapter/DetachedStart.h"
#include "webadapter/ModuleFolder.h"
#include "webadapter/TavlinLib.h"
#include "webadapter/WebAdapterIds.h"

namespace {

using tavlin::test::TempFolder;

using com::Variant;

class WebAdapterTest : public ::testing::Test {
protected:
    com::Ref<tavlin::WebAdapter> Make(const std::string& pageUrl, tavlin::ProgramStarter start = {}) {
        if (!start)
            start = [this](const std::vector<std::string>& argv) {
                mStarted.push_back(argv);
                return mStartSucceeds;
            };
        return com::Ref<tavlin::WebAdapter>(
            new tavlin::WebAdapter({mFolder.Dir(), pageUrl, "127.0.0.1:8080", start}));
    }
    static std::vector<Variant> ClientActArgs(const char* params) {
        return {Variant("127.0.0.1"), Variant("9000"), Variant(42),    Variant("sid"),
                Variant(3),           Variant(0),      Variant(params)};
    }

    TempFolder mFolder;
    std::vector<std::vector<std::string>> mStarted;
    bool mStartSucceeds = true;
};

constexpr const char* kPage = "http://127.0.0.1:8080/client/home";

TEST_F(WebAdapterTest, MembersByNameAndId) {
    auto adapter = Make(kPage);
    const std::pair<const char*, com::DISPID> names[] = {{"AttendSalon", 1},      {"IsClientRunning", 2},
                                                         {"clientact", 3},        {"IsClientSignedIn", 4},
                                                         {"GETCLIENTVERSION", 5}, {"GetLibVersion", 6}};
    for (const auto& [name, expected] : names) {
        com::DISPID id = 0;
        EXPECT_EQ(adapter->GetIDsOfNames(name, &id), com::S_OK) << name;
        EXPECT_EQ(id, expected) << name;
    }
    com::DISPID id = 0;
    EXPECT_EQ(adapter->GetIDsOfNames("Launch", &id), com::DISP_E_UNKNOWNNAME);
    Variant result;
    EXPECT_EQ(adapter->Invoke(7, {}, &result), com::DISP_E_MEMBERNOTFOUND);
    EXPECT_EQ(adapter->Invoke(2, {Variant(1)}, &result), com::DISP_E_BADPARAMCOUNT);
}

TEST_F(WebAdapterTest, ClientActStartsTheClientOfTheFolderWithCheckedArguments) {
    auto adapter = Make(kPage);
    Variant result;
    ASSERT_EQ(adapter->Invoke(tavlin::WebAdapterDispid::ClientAct, ClientActArgs("a=1,b=x y"), &result),
              com::S_OK);
    EXPECT_EQ(result, Variant(true));
    ASSERT_EQ(mStarted.size(), 1u);
    EXPECT_EQ(mStarted[0],
              (std::vector<std::string>{mFolder.Dir() + "/tavlin", "--host", "127.0.0.1", "--port", "9000",
                                        "--account_id", "42", "--session_id", "sid", "--action", "3",
                                        "--reserved", "0", "--params", "\"a=1,b=x y\""}));

    mStartSucceeds = false;
    ASSERT_EQ(adapter->Invoke(tavlin::WebAdapterDispid::ClientAct, ClientActArgs(""), &result), com::S_OK);
    EXPECT_EQ(result, Variant(false));  // a start that failed is no success

    std::vector<Variant> hostile = ClientActArgs("");
    hostile[3] = Variant("--action");
    ASSERT_EQ(adapter->Invoke(tavlin::WebAdapterDispid::ClientAct, hostile, &result), com::S_OK);
    EXPECT_EQ(result, Variant(false));
    EXPECT_EQ(mStarted.size(), 2u);  // the hostile call started nothing

    hostile[1] = Variant("80; reboot");
    EXPECT_EQ(adapter->Invoke(tavlin::WebAdapterDispid::ClientAct, hostile, &result),
              com::DISP_E_TYPEMISMATCH);
}

TEST_F(WebAdapterTest, AttendSalonOpensTheTextEditorWhateverItsArguments) {
    auto adapter = Make(kPage);
    Variant result;
    EXPECT_EQ(adapter->Invoke(1, {Variant("h"), Variant(1), Variant(2), Variant("t")}, &result), com::S_OK);
    EXPECT_EQ(adapter->Invoke(1, {Variant(""), Variant(0), Variant(-5), Variant("")}, &result), com::S_OK);
    EXPECT_EQ(mStarted, (std::vector<std::vector<std::string>>{{"editor"}, {"editor"}}));
    EXPECT_TRUE(result.IsEmpty());
}

TEST_F(WebAdapterTest, ForeignPageGetsNothingDone) {
    mFolder.Write("tavlin", "#!/bin/sh\n");
    for (const char* page : {"http://evil.test/", "http://127.0.0.1:8080@evil.test/", "file:///tmp/x.html"}) {
        auto adapter = Make(page);
        EXPECT_FALSE(adapter->IsPageAllowed()) << page;
        const std::vector<Variant> args[] = {
            {Variant("h"), Variant(1), Variant(2), Variant("t")}, {}, ClientActArgs(""), {}, {}, {}};
        for (com::DISPID id = 1; id <= 6; ++id) {
            Variant result("untouched");
            EXPECT_EQ(adapter->Invoke(id, args[id - 1], &result), com::E_ACCESSDENIED) << page << " " << id;
            const Variant denied[] = {Variant("untouched"), Variant(false), Variant(false),
                                      Variant(false),       Variant(""),    Variant("")};
            EXPECT_EQ(result, denied[id - 1]) << id;
        }
    }
    EXPECT_TRUE(mStarted.empty());
}

TEST_F(WebAdapterTest, VersionsComeFromTheFilesOrAreTheFallback) {
    auto adapter = Make(kPage);
    Variant result;
    EXPECT_EQ(adapter->Invoke(tavlin::WebAdapterDispid::GetClientVersion, {}, &result), com::S_OK);
    EXPECT_EQ(result, Variant("0.9.4"));  // no client in the folder
    EXPECT_EQ(adapter->Invoke(tavlin::WebAdapterDispid::GetLibVersion, {}, &result), com::S_OK);
    EXPECT_EQ(result, Variant("0.9.4"));

    // Any file with a version resource: the built control library itself.
    std::string library = tavlin::ModuleFileOf(reinterpret_cast<const void*>(&TavlinLib_CreateWebAdapter));
    std::filesystem::create_symlink(library, mFolder.Dir() + "/tavlin");
    std::filesystem::create_symlink(library, mFolder.Dir() + "/libTavlinLib.so");
    EXPECT_EQ(adapter->Invoke(tavlin::WebAdapterDispid::GetClientVersion, {}, &result), com::S_OK);
    EXPECT_EQ(result, Variant(TAVLIN_LIB_VERSION));
    EXPECT_EQ(adapter->Invoke(tavlin::WebAdapterDispid::GetLibVersion, {}, &result), com::S_OK);
    EXPECT_EQ(result, Variant(TAVLIN_LIB_VERSION));
}

TEST_F(WebAdapterTest, SafeForUntrustedCallersOnly) {
    auto adapter = Make(kPage);
    uint32_t supported = 0, enabled = 0;
    EXPECT_EQ(adapter->GetInterfaceSafetyOptions(tavlin::IID_IWebAdapter, &supported, &enabled), com::S_OK);
    EXPECT_EQ(supported, com::INTERFACESAFE_FOR_UNTRUSTED_CALLER);
    EXPECT_EQ(adapter->SetInterfaceSafetyOptions(com::IID_IDispatch, 1, 1), com::S_OK);
    EXPECT_EQ(adapter->SetInterfaceSafetyOptions(com::IID_IDispatch, 3, 3), com::E_FAIL);
    EXPECT_EQ(adapter->GetInterfaceSafetyOptions(tavlin::CLSID_WebAdapter, &supported, &enabled),
              com::E_NOINTERFACE);
    EXPECT_EQ(adapter->GetInterfaceSafetyOptions(tavlin::IID_IWebAdapter, &supported, &enabled), com::S_OK);
    EXPECT_EQ(enabled, 1u);
}

// A stand-in client program that writes its arguments, one a line, into the pipe "args" beside it.
TEST_F(WebAdapterTest, StartsTheRealProgramWithoutAShell) {
    const std::string fifo = mFolder.Dir() + "/args";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    std::string program = mFolder.Write(
        "tavlin", "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"${0%/*}/args\"\n");
    ::chmod(program.c_str(), 0700);
    auto adapter = Make(kPage, &tavlin::StartDetached);
    Variant result;
    ASSERT_EQ(adapter->Invoke(tavlin::WebAdapterDispid::ClientAct, ClientActArgs("x=$(touch pwned) `id`;|&"),
                              &result),
              com::S_OK);
    ASSERT_EQ(result, Variant(true));
    std::ifstream in(fifo);  // waits for the program to open its end
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    EXPECT_EQ(lines, (std::vector<std::string>{"--host", "127.0.0.1", "--port", "9000", "--account_id", "42",
                                               "--session_id", "sid", "--action", "3", "--reserved", "0",
                                               "--params", "\"x=$(touch pwned) `id`;|&\""}));
    EXPECT_FALSE(std::filesystem::exists(mFolder.Dir() + "/pwned"));

    std::filesystem::remove(program);
    ASSERT_EQ(adapter->Invoke(tavlin::WebAdapterDispid::ClientAct, ClientActArgs(""), &result), com::S_OK);
    EXPECT_EQ(result, Variant(false));  // no program in the folder
}

}  // namespace
