#include <gtest/gtest.h>

#include <algorithm>

#include "platform/com/Dispatch.h"
#include "platform/sys/Registry.h"
#include "tests/ScopedEnv.h"
#include "tests/support/TempFolder.h"
#include "webadapter/LauncherSettings.h"
#include "webadapter/ModuleFolder.h"
#include "webadapter/ServerRegistration.h"
#include "webadapter/TavlinLib.h"

namespace {

using tavlin::test::TempFolder;

const std::string kClsidKey = "CLSID\\{828CD05A-27BE-4F14-929E-6F19C5104E66}";

TEST(Registration, RecordsOfClassInterfaceAndTypeLibrary) {
    auto records = tavlin::WebAdapterRecords("/opt/tavlin/libTavlinLib.so");
    auto has = [&](const com::RegistryRecord& record) {
        return std::find(records.begin(), records.end(), record) != records.end();
    };
    const com::RegistryRecord expected[] = {
        {"AppID\\{EBC7DB90-AFA6-4E8F-BF66-AEFFA8CE2EFE}", "@", "TavlinLib"},
        {"AppID\\libTavlinLib.so", "AppID", "{EBC7DB90-AFA6-4E8F-BF66-AEFFA8CE2EFE}"},
        {"TavlinLib.WebAdapter.1", "@", "WebAdapter Object"},
        {"TavlinLib.WebAdapter.1\\CLSID", "@", "{828CD05A-27BE-4F14-929E-6F19C5104E66}"},
        {"TavlinLib.WebAdapter", "@", "WebAdapter Object"},
        {"TavlinLib.WebAdapter\\CLSID", "@", "{828CD05A-27BE-4F14-929E-6F19C5104E66}"},
        {"TavlinLib.WebAdapter\\CurVer", "@", "TavlinLib.WebAdapter.1"},
        {kClsidKey, "@", "WebAdapter Object"},
        {kClsidKey + "\\ProgID", "@", "TavlinLib.WebAdapter.1"},
        {kClsidKey + "\\VersionIndependentProgID", "@", "TavlinLib.WebAdapter"},
        {kClsidKey + "\\Programmable", "@", ""},
        {kClsidKey + "\\InprocServer32", "@", "/opt/tavlin/libTavlinLib.so"},
        {kClsidKey + "\\InprocServer32", "ThreadingModel", "apartment"},
        {kClsidKey + "\\AppID", "@", "{EBC7DB90-AFA6-4E8F-BF66-AEFFA8CE2EFE}"},
        {kClsidKey + "\\TypeLib", "@", "{EBC7DB90-AFA6-4E8F-BF66-AEFFA8CE2EFE}"},
        {"TypeLib\\{EBC7DB90-AFA6-4E8F-BF66-AEFFA8CE2EFE}\\1.0", "@", "TavlinLib"},
        {"TypeLib\\{EBC7DB90-AFA6-4E8F-BF66-AEFFA8CE2EFE}\\1.0\\0\\linux", "@",
         "/opt/tavlin/libTavlinLib.so"},
        {"Interface\\{193EAE8C-12BF-4BFC-9184-E388E7B6F94D}", "@", "IWebAdapter"},
        {"Interface\\{193EAE8C-12BF-4BFC-9184-E388E7B6F94D}\\TypeLib", "@",
         "{EBC7DB90-AFA6-4E8F-BF66-AEFFA8CE2EFE}"},
    };
    for (const com::RegistryRecord& record : expected)
        EXPECT_TRUE(has(record)) << record.key << " " << record.name;
}

TEST(Registration, LibraryRegistersAndUnregistersItself) {
    TempFolder config;
    ScopedEnv home("XDG_CONFIG_HOME", config.Dir());
    const std::string library = tavlin::ModuleFileOf(reinterpret_cast<const void*>(&DllRegisterServer));
    const std::string inproc = std::string(com::kClassesRoot) + "\\" + kClsidKey + "\\InprocServer32";
    ASSERT_EQ(DllRegisterServer(), com::S_OK);
    EXPECT_EQ(sys::Registry::GetString(inproc, "@"), library);
    EXPECT_EQ(sys::Registry::GetString("Software\\Classes\\TavlinLib.WebAdapter\\CurVer", "@"),
              "TavlinLib.WebAdapter.1");
    ASSERT_EQ(DllUnregisterServer(), com::S_OK);
    for (const com::RegistryRecord& record : tavlin::WebAdapterRecords(library))
        EXPECT_FALSE(
            sys::Registry::GetString(std::string(com::kClassesRoot) + "\\" + record.key, record.name))
            << record.key;
}

TEST(Registration, CreatedObjectKnowsItsFolderAndAllowedHost) {
    TempFolder config;
    ScopedEnv home("XDG_CONFIG_HOME", config.Dir());
    const std::string library =
        tavlin::ModuleFileOf(reinterpret_cast<const void*>(&TavlinLib_CreateWebAdapter));
    EXPECT_EQ(TavlinLib_CreateWebAdapter(nullptr), nullptr);
    {
        com::Ref<com::Dispatch> adapter(TavlinLib_CreateWebAdapter("http://127.0.0.1/game"));
        ASSERT_TRUE(adapter);
        com::DISPID id = 0;
        ASSERT_EQ(adapter->GetIDsOfNames("GetLibVersion", &id), com::S_OK);
        com::Variant version;
        EXPECT_EQ(adapter->Invoke(id, {}, &version), com::S_OK);
        EXPECT_EQ(version, com::Variant(TAVLIN_LIB_VERSION));  // read from the library file beside it
    }
    ASSERT_TRUE(sys::Registry::SetString(tavlin::kLauncherKey, tavlin::kWebHostValue, "web.test"));
    com::Ref<com::Dispatch> old(TavlinLib_CreateWebAdapter("http://127.0.0.1/game"));
    com::Ref<com::Dispatch> configured(TavlinLib_CreateWebAdapter("https://web.test/game"));
    com::Variant version;
    EXPECT_EQ(old->Invoke(6, {}, &version), com::E_ACCESSDENIED);
    EXPECT_EQ(configured->Invoke(6, {}, &version), com::S_OK);
    EXPECT_EQ(version, com::Variant(TAVLIN_LIB_VERSION));
}

}  // namespace
