/*
 * Turns a text X file into its binary form by going over the text twice. EncodeBinaryX first reads
 * it with an XDocument, which checks it and gathers the templates it defines; BinaryWriter then
 * walks the tokens again and lets those templates decide how each member is written. Numbers do
 * not go straight to the output: they collect in one pending list, and a name, string, GUID or
 * punctuation token flushes that list first, so the output keeps the order of the text. A failure
 * in either pass gives an empty string, not a partial file.
 */
#include "platform/dx/xfile/XBinary.h"

#include <cstdint>
#include <cstring>
#include <map>
#include <string_view>
#include <vector>

#include "platform/dx/xfile/XDocument.h"
#include "platform/dx/xfile/XTemplateIds.h"
#include "platform/dx/xfile/XTokenizer.h"

namespace dx {

namespace {

constexpr size_t kHeaderSize = 16;
// Bounds the recursion of Object and, separately, of Member, so a deeply nested text fails instead
// of exhausting the stack.
constexpr int kMaxDepth = 64;

void Put16(std::string& out, uint16_t v) { out.append(reinterpret_cast<const char*>(&v), 2); }
void Put32(std::string& out, uint32_t v) { out.append(reinterpret_cast<const char*>(&v), 4); }

// Writes the tokens of a text file that XDocument has read, each data member typed by its template:
// integer members go into integer lists (two's complement for signed ones), float members into float
// lists, whatever their text looks like.
class BinaryWriter {
public:
    BinaryWriter(const XTemplateSet& templates, std::string_view body) : mTemplates(templates), mTokens(body, false, false) {}

    // Appends to out only after the walk has ended; tokens gather in mOut until then. Next returns
    // false at the end of the text as well as on a bad token, so Failed() tells the two apart.
    bool Write(std::string& out) {
        XToken token;
        while (mTokens.Next(&token)) {
            if (token.IsSeparator()) continue;
            if (token.kind != XToken::Name) return false;
            if (token.text == "template") {
                if (!PassTemplate(token)) return false;
            } else if (!Object(token.text, 0)) {
                return false;
            }
        }
        Flush();
        out += mOut;
        return !mTokens.Failed();
    }

private:
    using Scalars = std::vector<std::pair<std::string_view, int64_t>>;

    // A template definition as it stands, separators included.
    bool PassTemplate(const XToken& keyword) {
        Put(keyword);
        XToken token;
        int depth = 0;
        while (mTokens.Next(&token)) {
            Put(token);
            if (token.IsPunct('{')) ++depth;
            if (token.IsPunct('}') && --depth == 0) return true;
        }
        return false;
    }

    // Writes one object up to its closing brace: optional name, optional GUID, the members its
    // template lists, then children and references. The caller has already consumed the type name,
    // and child objects recurse with depth + 1.
    bool Object(std::string_view type, int depth) {
        const XTemplate* definition = mTemplates.Find(type);
        if (!definition || depth > kMaxDepth) return false;
        PutName(type);
        XToken token;
        if (!NextData(&token)) return false;
        if (token.kind == XToken::Name) {
            Put(token);
            if (!NextData(&token)) return false;
        }
        if (!token.IsPunct('{')) return false;
        Put(token);
        if (mTokens.Peek(&token) && token.kind == XToken::Guid) {
            mTokens.Next(&token);
            Put(token);
        }
        Scalars scalars;
        for (const XMember& member : definition->members) {
            if (!Member(member, scalars, 0)) return false;
        }
        for (;;) {
            if (!NextData(&token)) return false;
            if (token.IsPunct('}')) break;
            if (token.IsPunct('{')) {  // a reference: its name and GUID as they stand
                Put(token);
                do {
                    if (!NextData(&token)) return false;
                    Put(token);
                } while (!token.IsPunct('}'));
            } else if (token.kind != XToken::Name || !Object(token.text, depth + 1)) {
                return false;
            }
        }
        Put(token);
        return true;
    }

    // Writes one template member, or all elements of an array member. A nested structure calls
    // back here for its parts, and dimensions multiply: sizes 4 and 4 give 16 values.
    bool Member(const XMember& member, Scalars& scalars, int depth) {
        if (depth > kMaxDepth) return false;
        uint64_t count = 1;
        if (member.isArray) {
            for (const XDimension& dimension : member.dimensions) {
                int64_t size = dimension.fixed;
                if (!dimension.member.empty()) {
                    auto found = scalars.rbegin();
                    while (found != scalars.rend() && found->first != dimension.member) ++found;
                    if (found == scalars.rend()) return false;
                    size = found->second;
                }
                count *= static_cast<uint64_t>(size);
                // Checked after each dimension and before the loop, so a negative size or a count
                // beyond the remaining bytes writes nothing.
                if (size < 0 || count > mTokens.Remaining() + 1) return false;
            }
        }
        const XTemplate* structure = member.primitive == XPrimitive::None ? mTemplates.Find(member.typeName) : nullptr;
        if (member.primitive == XPrimitive::None && !structure) return false;
        for (uint64_t i = 0; i < count; ++i) {
            if (structure) {
                // Sizes named inside a structure refer to that element's own scalars, so each
                // element starts with none.
                Scalars inner;
                for (const XMember& part : structure->members) {
                    if (!Member(part, inner, depth + 1)) return false;
                }
                continue;
            }
            XToken token;
            if (!NextData(&token)) return false;
            if (member.primitive == XPrimitive::String) {
                if (token.kind != XToken::String) return false;
                Put(token);
                PutPunct(';');
            } else if (token.kind != XToken::Integer && token.kind != XToken::Float) {
                return false;
            } else if (member.primitive == XPrimitive::Float || member.primitive == XPrimitive::Double) {
                // An integer token is accepted for a float member: the text 1 is stored as 1.0f,
                // bits 0x3F800000.
                AddNumber(true, token.kind == XToken::Integer ? static_cast<double>(token.integer) : token.number, 0);
            } else {
                if (token.kind != XToken::Integer) return false;
                AddNumber(false, 0, token.integer);
                // Kept for later array sizes that name this member. The view points into the
                // template, which outlives this list.
                if (!member.isArray) scalars.emplace_back(member.name, token.integer);
            }
        }
        return true;
    }

    bool NextData(XToken* token) {
        do {
            if (!mTokens.Next(token)) return false;
        } while (token->IsSeparator());
        return true;
    }

    void AddNumber(bool isFloat, double number, int64_t integer) {
        // A list holds one kind of number. A count of 2 followed by two more integers makes one
        // integer list of 3, while a count followed by floats closes the integer list and starts a
        // float list.
        if (!mList.empty() && mListFloats != isFloat) Flush();
        mListFloats = isFloat;
        uint32_t bits = static_cast<uint32_t>(integer);
        if (isFloat) {
            const float f = static_cast<float>(number);
            std::memcpy(&bits, &f, 4);
        }
        mList.push_back(bits);
    }

    void Flush() {
        if (mList.empty()) return;
        Put16(mOut, mListFloats ? 7 : 6);
        Put32(mOut, static_cast<uint32_t>(mList.size()));
        for (uint32_t v : mList) Put32(mOut, v);
        mList.clear();
    }

    // A keyword is a single 16-bit code, such as 31 for template; another name is code 1, its
    // length and its characters without a terminator.
    void PutName(std::string_view text) {
        static const std::map<std::string, uint16_t, std::less<>> kKeywords = {
            {"template", 31}, {"WORD", 40},   {"DWORD", 41},  {"FLOAT", 42}, {"DOUBLE", 43},  {"CHAR", 44},
            {"UCHAR", 45},    {"SWORD", 46},  {"SDWORD", 47}, {"VOID", 48},  {"STRING", 49},  {"array", 52}};
        Flush();
        if (const auto keyword = kKeywords.find(text); keyword != kKeywords.end()) {
            Put16(mOut, keyword->second);
            return;
        }
        Put16(mOut, 1);
        Put32(mOut, static_cast<uint32_t>(text.size()));
        mOut += text;
    }

    void PutPunct(char punct) {
        static const std::string kPuncts = "{}()[]<>.,;";
        Flush();
        // The codes follow the order of kPuncts from 10: { is 10, [ has index 4 and gives 14, ;
        // has index 10 and gives 20.
        Put16(mOut, static_cast<uint16_t>(10 + kPuncts.find(punct)));
    }

    // One token of a template or a reference; numbers there are integers.
    void Put(const XToken& token) {
        switch (token.kind) {
            case XToken::Name:
                PutName(token.text);
                break;
            case XToken::String:
                Flush();
                Put16(mOut, 2);
                Put32(mOut, static_cast<uint32_t>(token.text.size()));
                mOut += token.text;
                break;
            case XToken::Guid:
                Flush();
                Put16(mOut, 5);
                mOut.append(reinterpret_cast<const char*>(&token.guid.Data1), 4);
                mOut.append(reinterpret_cast<const char*>(&token.guid.Data2), 2);
                mOut.append(reinterpret_cast<const char*>(&token.guid.Data3), 2);
                mOut.append(reinterpret_cast<const char*>(token.guid.Data4), 8);
                break;
            case XToken::Integer:
            case XToken::Float:
                // The size in [4] becomes code 14, an integer list with the one value 4, then code
                // 15.
                AddNumber(false, 0, token.integer);
                break;
            case XToken::Punct:
                PutPunct(token.punct);
                break;
            default:
                break;
        }
    }

    const XTemplateSet& mTemplates;
    XTokenizer mTokens;
    std::string mOut;
    std::vector<uint32_t> mList;
    bool mListFloats = false;
};

}  // namespace

std::string EncodeBinaryX(const std::string& text, const std::string& templates) {
    static const XTemplateSet kStandard = [] {
        XDocument standard{XTemplateSet{}};
        standard.Read(std::string_view(D3DRM_XTEMPLATES, D3DRM_XTEMPLATE_BYTES), true);
        return standard.Templates();
    }();
    XDocument known(kStandard);
    if (!templates.empty() && !known.Read(templates, true)) return {};
    XDocument document(templates.empty() ? kStandard : known.Templates());  // the file's own templates join them
    if (!document.Read(text)) return {};
    std::string out = "xof 0303bin 0032";
    // The document must outlive the writer, which keeps a reference to its templates. The
    // successful Read above has shown that the text has at least 16 bytes, so the substr is in
    // range.
    BinaryWriter writer(document.Templates(), std::string_view(text).substr(kHeaderSize));
    if (!writer.Write(out)) return {};
    return out;
}

}  // namespace dx
