/*
 * Copies one section of the configuration into a map when constructed and converts a value's text
 * only when a typed read asks for it. Later changes in the store are therefore not seen.
 */
#include "library/common/GlobalProperties.h"

#include <boost/lexical_cast/try_lexical_convert.hpp>
#include <vector>

#include "library/common/ClientOptions.h"
#include "library/common/ConfigInstance.h"
#include "library/common/IniConfig.h"

namespace tavlin {

// Surrounding blanks, trailing characters and overflow all fail: " 5", "12x" and "2147483648" do
// not convert.
bool ConvertPropertyText(const std::string& text, int32_t& out) {
    return boost::conversion::try_lexical_convert(text, out);
}

bool ConvertPropertyText(const std::string& text, bool& out) {
    return boost::conversion::try_lexical_convert(text, out);
}

bool ConvertPropertyText(const std::string& text, float& out) {
    return boost::conversion::try_lexical_convert(text, out);
}

bool ConvertPropertyText(const std::string& text, double& out) {
    return boost::conversion::try_lexical_convert(text, out);
}

// A plain copy cannot fail to convert, so TryGet for a string gives false only when the key is
// absent.
bool ConvertPropertyText(const std::string& text, std::string& out) {
    out = text;
    return true;
}

GlobalProperties& GlobalProperties::GetInstance() {
    // The store is dereferenced on the first call, so gSysCfg must be set before anyone asks for
    // the instance.
    static GlobalProperties instance(*gSysCfg);
    return instance;
}

GlobalProperties::GlobalProperties(const IniConfig& ini) {
    const char* section = ClientOptions::Get().CONST_SEC;
    std::vector<std::string> keys;
    ini.GetKeys(section, keys);
    for (const std::string& key : keys) mProperties[key] = ini.GetString(section, key.c_str(), "");
}

}  // namespace tavlin
