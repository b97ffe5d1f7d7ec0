#pragma once

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

// printf-style formats of the string tables ("动作: %02d:%02d"), checked: a format whose directives
// do not match the arguments is a logged error and no text, never a read past the arguments.
namespace ui {

class FormatArg {
public:
    template <class T>
        requires std::is_integral_v<T>
    FormatArg(T value) : mValue(static_cast<int64_t>(value)) {}
    FormatArg(double value) : mValue(value) {}
    FormatArg(const char* value) : mValue(std::string(value ? value : "")) {}
    FormatArg(std::string_view value) : mValue(std::string(value)) {}
    FormatArg(const std::string& value) : mValue(value) {}

    const std::variant<int64_t, double, std::string>& Value() const { return mValue; }

private:
    std::variant<int64_t, double, std::string> mValue;
};

std::optional<std::string> FormatString(std::string_view format, std::initializer_list<FormatArg> args);

}  // namespace ui
