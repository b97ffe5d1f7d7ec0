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
// Meshes only remember their device: any non-null pointer lets the mesh decoder run.
d3d::IDirect3DDevice9* TestDevice();

}  // namespace XP::test
