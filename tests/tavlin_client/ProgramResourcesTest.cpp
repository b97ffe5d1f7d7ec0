#include <gtest/gtest.h>

#include "library/common/Helper.h"
#include "platform/ui/StringTable.h"
#include "tavlin_client/app/UiFrameHooks.h"

namespace {

TEST(ProgramResources, StringTablesAreTheHelpersStringSource) {
    tavlin::InstallUiFrameHooks();
    ui::SetStringLanguage(ui::kLanguageChinese);
    EXPECT_EQ(tavlin::Helper::LoadResourceString(128), "塔维林");
    EXPECT_EQ(tavlin::Helper::LoadResourceString(169), "创建Direct3D失败");
    ui::SetStringLanguage(ui::kLanguageEnglish);
    EXPECT_EQ(tavlin::Helper::LoadResourceString(169), "Failed to create D3D");
    EXPECT_EQ(tavlin::Helper::LoadResourceString(126).rfind("http://%s/client/user/redirect/", 0), 0U);  // from 2052
    tavlin::ClearUiFrameHooks();
    EXPECT_EQ(tavlin::Helper::LoadResourceString(128), "");
}

}  // namespace
