#include "tavlin_client/resources/ProgramResources.h"

// Strings of the window toolkit.
namespace tavlin::resources {
namespace {

const ui::StringEntry kChinese[] = {
    {166, "res/skin/"},
};

}  // namespace

StringTables ToolkitStrings() { return {kChinese, {}}; }

}  // namespace tavlin::resources
