#include <gtest/gtest.h>

#include "library/common/Helper.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/StringTable.h"
#include "platform/win/Display.h"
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

TEST(ProgramResources, HelperMessageBoxesShowAsMessageBoxes) {
    win::UseDisplayBackend(win::CreateHeadlessBackend(640, 480));
    tavlin::InstallUiFrameHooks();
    std::vector<uint32_t> asked;
    ui::SetModalAnswerer([&](uint32_t id) -> std::optional<intptr_t> {
        asked.push_back(id);
        return ui::IDOK;
    });
    tavlin::Helper::ShowMessageBox("no device", "");
    ui::SetModalAnswerer({});
    tavlin::ClearUiFrameHooks();
    EXPECT_EQ(asked, std::vector<uint32_t>{ui::kMessageBoxTemplateId});
}

}  // namespace
