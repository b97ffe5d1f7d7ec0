#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>

namespace tavlin {

// String `id` of the string tables formatted (printf-style, through Boost.Format) with the
// arguments; empty, and logged, when the text does not take them.
std::string FormatResourceString(int32_t id, std::initializer_list<int32_t> numbers);
std::string FormatResourceString(int32_t id, const std::string& text);

// String `id` formatted with the web host option ("WebHost" of "ServerOption").
std::string FormatWithWebHost(int32_t id);

}  // namespace tavlin
