#pragma once

#include <string>

#include "library/xparser/XContent.h"

namespace d3d {
class IDirect3DDevice9;
}

namespace XP::test {

// The bytes of a fixture under tests/fixtures/xfile.
std::string FixturePath(const std::string& name);
std::string ReadFixture(const std::string& name);
// The binary encoding of a text X file: the same tokens, numbers as integer and float lists.
std::string BinaryTwin(const std::string& text);
// Bone trees, meshes and sets as text, for comparing two parses.
std::string Describe(const XContent& content);
// A software device for the whole test program.
d3d::IDirect3DDevice9* TestDevice();

}  // namespace XP::test
