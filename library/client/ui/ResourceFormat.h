#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

namespace tavlin {

// String `id` of the string tables formatted (printf-style, through Boost.Format) with the
// arguments; empty, and logged, when the text does not take them.
std::string FormatResourceString(int32_t id, std::initializer_list<int32_t> numbers);
std::string FormatResourceString(int32_t id, const std::string& text);
// The same with texts and numbers mixed: each value given as its text ("%d" takes the digits).
std::string FormatResourceValues(int32_t id, const std::vector<std::string>& values);

// String `id` formatted with the web host option ("WebHost" of "ServerOption").
std::string FormatWithWebHost(int32_t id);

}  // namespace tavlin
