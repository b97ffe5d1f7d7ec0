#include "tavlin_client/resources/ProgramResources.h"

// Strings of the movie maker.
namespace tavlin::resources {
namespace {

const ui::StringEntry kChinese[] = {
    {251, "当前形象不能使用,需先变身"},
};

const ui::StringEntry kEnglish[] = {
    {251, "This figure cannot wear it; transform first."},
};

}  // namespace

StringTables MovieStrings() { return {kChinese, kEnglish}; }

}  // namespace tavlin::resources
