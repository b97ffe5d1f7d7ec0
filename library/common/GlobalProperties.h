#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "library/common/Logger.h"

namespace tavlin {

class IniConfig;

// Whole-text conversions of a property: an int takes an optional sign and digits only, a bool
// "0" or "1" only. False when the text does not convert completely.
bool ConvertPropertyText(const std::string& text, int32_t& out);
bool ConvertPropertyText(const std::string& text, bool& out);
bool ConvertPropertyText(const std::string& text, float& out);
bool ConvertPropertyText(const std::string& text, double& out);
bool ConvertPropertyText(const std::string& text, std::string& out);

template <class T>
struct PropertyTypeName;
template <>
struct PropertyTypeName<int32_t> {
    static constexpr const char* kName = "int";
};
template <>
struct PropertyTypeName<bool> {
    static constexpr const char* kName = "bool";
};
template <>
struct PropertyTypeName<float> {
    static constexpr const char* kName = "float";
};
template <>
struct PropertyTypeName<double> {
    static constexpr const char* kName = "double";
};
template <>
struct PropertyTypeName<std::string> {
    static constexpr const char* kName = "string";
};

// Every key of section "ConstOption" with its value text, read once, with typed reads.
// Keys compare exactly: call Get with the key spelled as in the file.
class GlobalProperties {
public:
    // Built from the system store on first use.
    static GlobalProperties& GetInstance();

    explicit GlobalProperties(const IniConfig& ini);

    // Converts the key's value; on failure logs "can't convert <value>to<type>" and gives false. False
    // without a log when the key is absent.
    template <class T>
    bool TryGet(const std::string& key, T& out) const {
        const auto found = mProperties.find(key);
        if (found == mProperties.end()) return false;
        const std::string& text = found->second;
        if (ConvertPropertyText(text, out)) return true;
        TV_LOG_ERROR("can't convert " << text << "to" << PropertyTypeName<T>::kName);
        return false;
    }

    // The converted value, or the default when the key is absent or does not convert.
    template <class T>
    T Get(const std::string& key, const T& defaultValue) const {
        T value{};
        if (TryGet(key, value)) return value;
        return defaultValue;
    }

    const std::map<std::string, std::string>& GetProperties() const { return mProperties; }

private:
    std::map<std::string, std::string> mProperties;
};

}  // namespace tavlin
