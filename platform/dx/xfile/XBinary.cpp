#include "platform/dx/xfile/XBinary.h"

#include <cstdint>
#include <map>
#include <string_view>
#include <vector>

#include "platform/dx/xfile/XTokenizer.h"

namespace dx {

namespace {

void Put16(std::string& out, uint16_t v) { out.append(reinterpret_cast<const char*>(&v), 2); }
void Put32(std::string& out, uint32_t v) { out.append(reinterpret_cast<const char*>(&v), 4); }

// A run of numbers as alternating integer and float lists.
void PutNumbers(std::string& out, const std::vector<XToken>& run) {
    size_t i = 0;
    while (i < run.size()) {
        const bool floats = run[i].kind == XToken::Float;
        size_t end = i;
        while (end < run.size() && (run[end].kind == XToken::Float) == floats) ++end;
        Put16(out, floats ? 7 : 6);
        Put32(out, static_cast<uint32_t>(end - i));
        for (; i < end; ++i) {
            if (floats) {
                const float f = static_cast<float>(run[i].number);
                out.append(reinterpret_cast<const char*>(&f), 4);
            } else {
                Put32(out, static_cast<uint32_t>(run[i].integer));
            }
        }
    }
}

}  // namespace

std::string EncodeBinaryX(const std::string& text) {
    static const std::map<std::string, uint16_t> kKeywords = {
        {"template", 31}, {"WORD", 40}, {"DWORD", 41}, {"FLOAT", 42}, {"DOUBLE", 43}, {"CHAR", 44},
        {"UCHAR", 45},    {"SWORD", 46}, {"SDWORD", 47}, {"VOID", 48}, {"STRING", 49}, {"array", 52}};
    static const std::string kPuncts = "{}()[]<>.,;";
    std::string out = "xof 0303bin 0032";
    XTokenizer tokens(std::string_view(text).substr(text.size() < 16 ? text.size() : 16), false, false);
    XToken token;
    std::vector<XToken> run;
    while (tokens.Next(&token)) {
        if (token.kind == XToken::Integer || token.kind == XToken::Float) {
            run.push_back(token);
            continue;
        }
        if (token.IsSeparator() && !run.empty()) continue;  // lists carry no separators
        PutNumbers(out, run);
        run.clear();
        switch (token.kind) {
            case XToken::Name:
                if (const auto keyword = kKeywords.find(token.text); keyword != kKeywords.end()) {
                    Put16(out, keyword->second);
                } else {
                    Put16(out, 1);
                    Put32(out, static_cast<uint32_t>(token.text.size()));
                    out += token.text;
                }
                break;
            case XToken::String:
                Put16(out, 2);
                Put32(out, static_cast<uint32_t>(token.text.size()));
                out += token.text;
                break;
            case XToken::Guid:
                Put16(out, 5);
                out.append(reinterpret_cast<const char*>(&token.guid.Data1), 4);
                out.append(reinterpret_cast<const char*>(&token.guid.Data2), 2);
                out.append(reinterpret_cast<const char*>(&token.guid.Data3), 2);
                out.append(reinterpret_cast<const char*>(token.guid.Data4), 8);
                break;
            default:
                Put16(out, static_cast<uint16_t>(10 + kPuncts.find(token.punct)));
                break;
        }
    }
    PutNumbers(out, run);
    return out;
}

}  // namespace dx
