#pragma once

#include "library/common/Helper.h"
#include "platform/ui/StringTable.h"
#include "tavlin_client/resources/ProgramResources.h"

namespace tavlin::test {

// The program's string tables in Chinese, read through the Helper.
inline void UseToolkitStrings() {
    resources::RegisterProgramResources();
    ui::SetStringLanguage(ui::kLanguageChinese);
    Helper::SetStringResourceSource([](int32_t id) { return ui::LoadString(id); });
}

}  // namespace tavlin::test
