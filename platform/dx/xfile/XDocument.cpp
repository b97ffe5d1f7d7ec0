/*
 * Parses a text or binary X file into a tree of data nodes, each holding its members' values
 * packed one after another in template order. Read checks the 16-byte header, hands the body to a
 * Reader, and afterwards ties references to the objects they mean. The Reader takes tokens from
 * one XTokenizer and adds templates to the document as it meets them, so a template must come
 * before the objects that use it. Array members go through fast paths that copy runs of binary
 * lists where they can, with a member by member path for the rest; all paths must produce the same
 * bytes.
 */
#include "platform/dx/xfile/XDocument.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <map>
#include <unordered_map>

#include "platform/dx/xfile/XTokenizer.h"

namespace dx {

namespace {

constexpr int kMaxObjectDepth = 64;
// Also ends the recursion through a template that contains itself, since ReadTemplate accepts a
// member of the type being defined.
constexpr int kMaxMemberDepth = 16;
constexpr size_t kHeaderSize = 16;
constexpr size_t kMaxFlatPrimitives = 64;

// The scalar members read so far, by the name in their template: array sizes name them.
using Scalars = std::vector<std::pair<const std::string*, int64_t>>;

// Appends to a data object's bytes with room grown ahead of the writing; Finish cuts them to what was
// written.
class ByteWriter {
public:
    // Starts a new target. One writer serves the whole Reader, so an object has to be finished
    // before another begins.
    void Begin(std::vector<uint8_t>* data) {
        mData = data;
        mUsed = data->size();
    }
    void Reserve(size_t size) {
        if (mData->size() - mUsed < size) mData->resize(mUsed + size);
    }
    // The vector's size is the room and mUsed is what has been written. Growth at least doubles
    // the room: with 64 bytes all used, 4 more bytes resize it to 2 * 64 + 64 = 192.
    void Append(const void* bytes, size_t size) {
        if (size == 0) return;
        if (mData->size() - mUsed < size) mData->resize(std::max(mUsed + size, 2 * mData->size() + 64));
        std::memcpy(mData->data() + mUsed, bytes, size);
        mUsed += size;
    }
    void Finish() { mData->resize(mUsed); }

private:
    std::vector<uint8_t>* mData = nullptr;
    size_t mUsed = 0;
};

}  // namespace

class XDocument::Reader {
public:
    // The work limit grows with the body: 100 bytes allow 16 * 100 + 4096 = 5696 steps for the
    // whole file. Together with the count checks it stops a small file from asking for huge loops,
    // and the constant leaves room for tiny files.
    Reader(XDocument& document, std::string_view body, bool binary, bool doubles)
        : mDoc(document), mTokens(body, binary, doubles), mWorkLimit(16 * body.size() + 4096) {}

    // Separators between top-level items are dropped. With templatesOnly a data object is an
    // error, so a template file cannot bring objects along. The Peek loop ends both at the end of
    // the body and on a tokenizer error, hence the Failed() test after it.
    bool ReadAll(bool templatesOnly) {
        XToken token;
        while (mTokens.Peek(&token)) {
            if (token.IsSeparator()) {
                mTokens.Next(&token);
            } else if (token.kind == XToken::Name && token.text == "template") {
                mTokens.Next(&token);
                if (!ReadTemplate()) return false;
            } else if (token.kind == XToken::Name && !templatesOnly) {
                mTokens.Next(&token);
                std::unique_ptr<XDataNode> node;
                if (!ReadObject(token.text, 0, &node)) return false;
                mDoc.mObjects.push_back(std::move(node));
            } else {
                return Fail(D3DXFERR_PARSEERROR, "unexpected token at top level");
            }
        }
        if (mTokens.Failed()) return Fail(D3DXFERR_PARSEERROR, "");
        return true;
    }

private:
    // Keeps only the first error, so a failure can pass through Fail again without losing its
    // cause: when NextData fails inside ReadTemplate, "template without name" does not replace its
    // message. A tokenizer error takes the place of the given text. The result is false so that
    // callers can return it directly.
    bool Fail(HRESULT code, const std::string& what) {
        if (mDoc.mError.empty()) {
            mDoc.mErrorCode = code;
            mDoc.mError = mTokens.Failed() ? mTokens.Error() : mTokens.Where() + ": " + what;
        }
        return false;
    }

    // The next token that is not a , or ; separator.
    bool NextData(XToken* token) {
        do {
            if (!mTokens.Next(token)) return Fail(D3DXFERR_PARSEERROR, "unexpected end of file");
        } while (token->IsSeparator());
        return true;
    }

    bool Expect(char punct) {
        XToken token;
        if (!NextData(&token)) return false;
        if (!token.IsPunct(punct)) return Fail(D3DXFERR_PARSEERROR, std::string("expected '") + punct + "'");
        return true;
    }

    // Runs after the word template has been taken. The definition joins the document's set only
    // when its closing brace is reached, so a malformed one leaves the set as it was.
    bool ReadTemplate() {
        XTemplate definition;
        XToken token;
        if (!NextData(&token) || token.kind != XToken::Name) return Fail(D3DXFERR_PARSEERROR, "template without name");
        definition.name = token.text;
        if (!Expect('{')) return false;
        if (!NextData(&token) || token.kind != XToken::Guid) return Fail(D3DXFERR_PARSEERROR, "template without GUID");
        definition.guid = token.guid;
        for (;;) {
            if (!NextData(&token)) return false;
            if (token.IsPunct('}')) break;
            if (token.IsPunct('[')) {
                definition.open = true;
                if (!SkipRestriction()) return false;
                continue;
            }
            if (token.kind != XToken::Name) return Fail(D3DXFERR_PARSEERROR, "malformed template member");
            XMember member;
            if (token.text == "array") {
                member.isArray = true;
                if (!NextData(&token) || token.kind != XToken::Name) return Fail(D3DXFERR_PARSEERROR, "array without type");
            }
            member.primitive = PrimitiveFromName(token.text);
            member.typeName = token.text;
            // A type has to be known when it is named, except that a template may name itself. The
            // lookup is repeated when objects are read.
            if (member.primitive == XPrimitive::None && !mDoc.mTemplates.Find(token.text) &&
                token.text != definition.name)
                return Fail(D3DXFERR_BADTYPE, "unknown member type " + std::string(token.text));
            if (!NextData(&token) || token.kind != XToken::Name) return Fail(D3DXFERR_PARSEERROR, "member without name");
            member.name = token.text;
            // Peek leaves a token that is not a bracket for the next round. Dimensions accumulate:
            // array FLOAT m[4][4] gives two of 4, and ElementCount multiplies them to 16.
            while (member.isArray && mTokens.Peek(&token) && token.IsPunct('[')) {
                mTokens.Next(&token);
                XDimension dimension;
                if (!NextData(&token)) return false;
                if (token.kind == XToken::Integer && token.integer >= 0) {
                    dimension.fixed = static_cast<uint32_t>(token.integer);
                } else if (token.kind == XToken::Name) {
                    dimension.member = token.text;
                } else {
                    return Fail(D3DXFERR_BADARRAYSIZE, "malformed array size");
                }
                if (!Expect(']')) return false;
                member.dimensions.push_back(dimension);
            }
            if (member.isArray && member.dimensions.empty()) return Fail(D3DXFERR_BADARRAYSIZE, "array without size");
            definition.members.push_back(std::move(member));
        }
        // The caches have to be cleared after this: they are keyed by addresses of templates and
        // members and hold the results of lookups by name, and a new template can change both.
        mDoc.mTemplates.Add(std::move(definition));
        // A template may have been replaced.
        mFlatElements.clear();
        mCountedElements.clear();
        mStructures.clear();
        return true;
    }

    // "[...]" or "[Name <guid>, Name]" after the opening bracket.
    bool SkipRestriction() {
        XToken token;
        for (;;) {
            if (!mTokens.Next(&token)) return Fail(D3DXFERR_PARSEERROR, "unterminated restriction");
            if (token.IsPunct(']')) return true;
            if (token.kind != XToken::Name && token.kind != XToken::Guid && !token.IsPunct('.') && !token.IsSeparator())
                return Fail(D3DXFERR_PARSEERROR, "malformed restriction");
        }
    }

    // Objects and references both cost memory beyond their bytes in the file.
    bool CountObject() {
        if (++mObjectCount <= mDoc.mMaxObjects) return true;
        return Fail(D3DXFERR_BADOBJECT, "more than " + std::to_string(mDoc.mMaxObjects) + " data objects");
    }

    // Reads an object whose type name has been taken, in fixed order: optional name, brace,
    // optional GUID, members, then children until the closing brace. The node reaches *out only on
    // success; on failure it is destroyed with the children read so far.
    bool ReadObject(std::string_view typeName, int depth, std::unique_ptr<XDataNode>* out) {
        if (depth > kMaxObjectDepth) return Fail(D3DXFERR_BADOBJECT, "objects nested too deep");
        if (!CountObject()) return false;
        auto node = std::make_unique<XDataNode>();
        node->definition = mDoc.mTemplates.Find(typeName);
        if (!node->definition) return Fail(D3DXFERR_BADTYPE, "unknown template " + std::string(typeName));
        XToken token;
        if (!NextData(&token)) return false;
        if (token.kind == XToken::Name) {
            node->name = token.text;
            if (!NextData(&token)) return false;
        }
        if (!token.IsPunct('{')) return Fail(D3DXFERR_PARSEERROR, "expected '{' after " + std::string(typeName));
        // Only a peek, since without a GUID this token may already be the first value of the
        // object.
        if (mTokens.Peek(&token) && token.kind == XToken::Guid) {
            mTokens.Next(&token);
            node->id = token.guid;
        }
        Scalars scalars;
        mOut.Begin(&node->data);
        for (const XMember& member : node->definition->members) {
            if (!ReadMember(member, *node, scalars, 0)) return false;
        }
        // Has to come before the child loop: children go through the same mOut, and their Begin
        // would leave this object's data at its grown size.
        mOut.Finish();
        for (;;) {
            if (!NextData(&token)) return false;
            if (token.IsPunct('}')) break;
            XChildLink link;
            if (token.IsPunct('{')) {
                if (!ReadReference(&link)) return false;
            } else if (token.kind == XToken::Name) {
                if (!ReadObject(token.text, depth + 1, &link.object)) return false;
            } else {
                return Fail(D3DXFERR_PARSEERROR, "unexpected data in " + std::string(typeName));
            }
            node->children.push_back(std::move(link));
        }
        *out = std::move(node);
        return true;
    }

    // Takes the name and GUID in either order up to the closing brace. A second name fails, as
    // does a reference with neither; a repeated GUID replaces the one before.
    bool ReadReference(XChildLink* link) {
        if (!CountObject()) return false;
        XToken token;
        for (;;) {
            if (!NextData(&token)) return false;
            if (token.IsPunct('}')) break;
            if (token.kind == XToken::Name && link->referenceName.empty()) {
                link->referenceName = token.text;
            } else if (token.kind == XToken::Guid) {
                link->referenceGuid = token.guid;
                link->hasReferenceGuid = true;
            } else {
                return Fail(D3DXFERR_BADDATAREFERENCE, "malformed reference");
            }
        }
        if (link->referenceName.empty() && !link->hasReferenceGuid)
            return Fail(D3DXFERR_BADDATAREFERENCE, "empty reference");
        return true;
    }

    // Multiplies the dimensions, each a fixed number or the value of a scalar read earlier in the
    // same object or element. A name without a match fails. A dimension of 0 is accepted and makes
    // the array empty.
    bool ElementCount(const XMember& member, const Scalars& scalars, uint64_t* count) {
        uint64_t total = 1;
        for (const XDimension& dimension : member.dimensions) {
            int64_t size = dimension.fixed;
            if (!dimension.member.empty()) {
                // Searched from the end, so of two scalars with one name the later one counts.
                auto found = scalars.rbegin();
                while (found != scalars.rend() && *found->first != dimension.member) ++found;
                if (found == scalars.rend()) return Fail(D3DXFERR_BADARRAYSIZE, "array size " + dimension.member + " not found");
                size = found->second;
            }
            if (size < 0) return Fail(D3DXFERR_BADARRAYSIZE, "negative array size");
            total *= static_cast<uint64_t>(size);
            // Every element takes at least one byte of the file: a larger count cannot be real.
            if (total > mTokens.Remaining() + 1) return Fail(D3DXFERR_BADARRAYSIZE, "array larger than the file");
        }
        *count = total;
        return true;
    }

    // Appends one member to the node's data. It records a non-array scalar for later sizes, and
    // for an array picks the first path that fits: flat primitives, then counted parts, then the
    // loop below. Structures recurse with depth + 1.
    bool ReadMember(const XMember& member, XDataNode& node, Scalars& scalars, int depth) {
        if (depth > kMaxMemberDepth) return Fail(D3DXFERR_BADTYPE, "template members nested too deep");
        uint64_t count = 1;
        if (member.isArray && !ElementCount(member, scalars, &count)) return false;
        const XTemplate* structure = nullptr;
        if (member.primitive == XPrimitive::None) {
            auto [known, inserted] = mStructures.try_emplace(&member, nullptr);
            if (inserted) known->second = mDoc.mTemplates.Find(member.typeName);
            structure = known->second;
            if (!structure) return Fail(D3DXFERR_BADTYPE, "unknown member type " + member.typeName);
        }
        // An empty array takes no value from the file, so it skips the fast paths and the loop
        // below does nothing.
        if (member.isArray && count > 0) {
            const std::vector<XPrimitive>& flat = FlatElement(member, structure);
            if (!flat.empty()) return ReadFlatArray(flat, structure != nullptr, count, node);
            if (structure) {
                const std::vector<CountedPart>& parts = CountedElement(*structure);
                if (!parts.empty()) return ReadCountedArray(parts, count, node);
            }
        }
        // One element's, its room kept from element to element and call to call.
        Scalars& inner = mInner[depth];
        for (uint64_t i = 0; i < count; ++i) {
            // Elements of empty structures take no bytes: bound the work by the file's size.
            if (++mWork > mWorkLimit) return Fail(D3DXFERR_BADARRAYSIZE, "too many elements");
            if (structure) {
                // Each element resolves its sizes among its own scalars. Depth d fills mInner[d]
                // while its parts use mInner[d + 1], so the recursion cannot clear a list still in
                // use.
                inner.clear();
                for (const XMember& part : structure->members) {
                    if (!ReadMember(part, node, inner, depth + 1)) return false;
                }
            } else {
                int64_t value = 0;
                if (!ReadPrimitive(member.primitive, node, &value)) return false;
                if (!member.isArray) scalars.emplace_back(&member.name, value);
            }
        }
        return true;
    }

    // The primitives of one element of an array member, in order, when each is a number read alone: a
    // primitive other than a string, or a structure of such members that are no arrays (nested ones
    // flattened); empty otherwise. Kept per member until a template is added.
    const std::vector<XPrimitive>& FlatElement(const XMember& member, const XTemplate* structure) {
        // The entry is made before the answer is known. An empty list is a result too, so a member
        // that does not fit is not examined again. References into a std::map stay valid when
        // other entries are added.
        auto [entry, inserted] = mFlatElements.try_emplace(&member);
        if (!inserted) return entry->second;
        std::vector<XPrimitive>& flat = entry->second;
        const auto add = [&](auto&& self, const XTemplate* of, XPrimitive primitive, int depth) -> bool {
            if (!of) {
                if (primitive == XPrimitive::None || primitive == XPrimitive::String) return false;
                // A large structure goes member by member.
                if (flat.size() >= kMaxFlatPrimitives) return false;
                flat.push_back(primitive);
                return true;
            }
            if (depth > kMaxMemberDepth || of->members.empty()) return false;
            for (const XMember& part : of->members) {
                if (part.isArray) return false;
                const XTemplate* inner =
                    part.primitive == XPrimitive::None ? mDoc.mTemplates.Find(part.typeName) : nullptr;
                if (part.primitive == XPrimitive::None && !inner) return false;
                if (!self(self, inner, part.primitive, depth + 1)) return false;
            }
            return true;
        };
        if (!add(add, structure, member.primitive, 0)) flat.clear();
        return flat;
    }

    // `count` elements of flat primitives: the values of binary lists taken straight from them (whole runs
    // copied where the file's bytes are the data's), any other value as a token; the bytes and the checks
    // as ReadPrimitive's.
    bool ReadFlatArray(const std::vector<XPrimitive>& flat, bool structured, uint64_t count,
                       XDataNode& node) {
        // A step of the work for each element, and one for each member of a structure.
        const uint64_t steps = count * (structured ? flat.size() + 1 : 1);
        // The count is tested by itself first, so that a wrapped product in steps cannot slip
        // under the limit. 100 structures of three floats cost 100 * (3 + 1) = 400 steps, a plain
        // array of 300 floats costs 300.
        if (count > mWorkLimit || (mWork += steps) > mWorkLimit)
            return Fail(D3DXFERR_BADARRAYSIZE, "too many elements");
        const uint64_t total = count * flat.size();
        // A list value takes four bytes of the file and gives at most eight.
        size_t elementBytes = 0;
        for (XPrimitive primitive : flat) elementBytes += PrimitiveSize(primitive);
        // The file's remaining bytes cap the room, so a large declared count does not allocate
        // memory that the file cannot fill. Short text numbers read as doubles can pass this cap;
        // Append then grows the data.
        mOut.Reserve(static_cast<size_t>(std::min<uint64_t>(count * elementBytes, 2 * mTokens.Remaining())));
        const bool allFloats =
            std::all_of(flat.begin(), flat.end(), [](XPrimitive p) { return p == XPrimitive::Float; });
        const bool allDwords = std::all_of(flat.begin(), flat.end(), [](XPrimitive p) {
            return p == XPrimitive::Dword || p == XPrimitive::Sdword;
        });
        // Here at counts primitives, not elements, so a run may begin or end in the middle of an
        // element, and an array may be spread over several lists or mix lists with single tokens.
        for (uint64_t at = 0; at < total;) {
            bool isFloat = false;
            size_t width = 0;
            const std::string_view values = ListRun(&isFloat, &width);
            if (values.empty()) {
                int64_t value = 0;
                if (!ReadPrimitive(flat[at % flat.size()], node, &value)) return false;
                ++at;
                continue;
            }
            const size_t run = static_cast<size_t>(std::min<uint64_t>(values.size() / width, total - at));
            if (run == 0) {  // a truncated list: the token path tells it
                int64_t value = 0;
                if (!ReadPrimitive(flat[at % flat.size()], node, &value)) return false;
                ++at;
                continue;
            }
            // The file's bytes are already the data's bytes in this case, so the run goes over in
            // one copy. Signed and unsigned integers share the same 32 bits.
            if (width == 4 && ((isFloat && allFloats) || (!isFloat && allDwords))) {
                mOut.Append(values.data(), run * 4);
            } else {
                for (size_t i = 0; i < run; ++i) {
                    const char* raw = values.data() + i * width;
                    uint32_t integer = 0;
                    double number = 0.0;
                    if (!isFloat) {
                        std::memcpy(&integer, raw, 4);
                    } else if (width == 8) {
                        std::memcpy(&number, raw, 8);
                    } else {
                        float f;
                        std::memcpy(&f, raw, 4);
                        number = f;
                    }
                    // The position in the whole array picks the primitive: with a structure of
                    // three, at 4 and i 1 give 5 % 3 = 2, its last.
                    if (!AppendNumber(flat[(at + i) % flat.size()], isFloat ? XToken::Float : XToken::Integer,
                                      integer, number))
                        return false;
                }
            }
            // ListValues only shows the values; without this step the next round would read the
            // same run again.
            mTokens.SkipListValues(run);
            at += run;
        }
        return true;
    }

    // One part of a structure read as numbers: a primitive, or an array of one dimension of primitives
    // whose size is a fixed number or an earlier part at the same level of the structure (a count).
    struct CountedPart {
        XPrimitive primitive;
        bool isArray = false;
        int32_t countPart = -1;  // the part holding the array's size; -1: `fixed`
        uint32_t fixed = 1;
    };

    // The parts of the structure when every member is a number, a structure of such members, or an
    // array of numbers as above; empty otherwise. Kept per structure until a template is added.
    const std::vector<CountedPart>& CountedElement(const XTemplate& structure) {
        // Works like FlatElement but allows arrays whose size is known from the structure itself.
        // A DWORD count followed by a DWORD array sized by it becomes two parts, the second with
        // countPart 0.
        auto [entry, inserted] = mCountedElements.try_emplace(&structure);
        if (!inserted) return entry->second;
        std::vector<CountedPart>& parts = entry->second;
        const auto add = [&](auto&& self, const XTemplate& of, int depth) -> bool {
            if (depth > kMaxMemberDepth || of.members.empty()) return false;
            // A nested structure gets a fresh list, so its sizes cannot name a scalar of the
            // structure around it, just as in ReadMember.
            std::vector<std::pair<const std::string*, int32_t>> level;  // the scalars by name, in order
            for (const XMember& part : of.members) {
                if (parts.size() >= kMaxFlatPrimitives) return false;
                if (part.primitive == XPrimitive::String) return false;
                if (part.primitive == XPrimitive::None) {
                    const XTemplate* inner = mDoc.mTemplates.Find(part.typeName);
                    if (part.isArray || !inner || !self(self, *inner, depth + 1)) return false;
                    continue;
                }
                CountedPart counted{part.primitive};
                if (part.isArray) {
                    if (part.dimensions.size() != 1) return false;
                    const XDimension& dimension = part.dimensions.front();
                    counted.isArray = true;
                    counted.fixed = dimension.fixed;
                    if (!dimension.member.empty()) {
                        auto found = level.rbegin();
                        while (found != level.rend() && *found->first != dimension.member) ++found;
                        if (found == level.rend()) return false;  // the member by member path tells it
                        counted.countPart = found->second;
                    }
                } else {
                    level.emplace_back(&part.name, static_cast<int32_t>(parts.size()));
                }
                parts.push_back(counted);
            }
            return true;
        };
        if (!add(add, structure, 0) ||
            std::none_of(parts.begin(), parts.end(), [](const CountedPart& part) { return part.isArray; }))
            parts.clear();
        return parts;
    }

    // `count` elements of such parts, their values as ReadFlatArray takes them; the sizes, the bytes and
    // the checks as member by member.
    bool ReadCountedArray(const std::vector<CountedPart>& parts, uint64_t count, XDataNode& node) {
        std::vector<int64_t>& values = mPartValues;
        for (uint64_t i = 0; i < count; ++i) {
            // An element costs one step, one more for each part and one for each array value: two
            // parts with three array values cost 3 + 3 = 6.
            if ((mWork += parts.size() + 1) > mWorkLimit)
                return Fail(D3DXFERR_BADARRAYSIZE, "too many elements");
            values.assign(parts.size(), 0);
            for (size_t p = 0; p < parts.size(); ++p) {
                const CountedPart& part = parts[p];
                if (!part.isArray) {
                    if (!ReadValues(part.primitive, 1, node, &values[p])) return false;
                    continue;
                }
                // countPart is smaller than p, because a size can only name a scalar before it, so
                // the value has already been read.
                const int64_t size =
                    part.countPart < 0 ? part.fixed : values[static_cast<size_t>(part.countPart)];
                // Every element takes at least one byte of the file: a larger count cannot be real.
                if (size < 0) return Fail(D3DXFERR_BADARRAYSIZE, "negative array size");
                if (static_cast<uint64_t>(size) > mTokens.Remaining() + 1)
                    return Fail(D3DXFERR_BADARRAYSIZE, "array larger than the file");
                if ((mWork += static_cast<uint64_t>(size)) > mWorkLimit)
                    return Fail(D3DXFERR_BADARRAYSIZE, "too many elements");
                if (!ReadValues(part.primitive, static_cast<uint64_t>(size), node, nullptr)) return false;
            }
        }
        return true;
    }

    // `count` values of one primitive: runs of a binary list taken straight from it, any other value as a
    // token. `last` gets a single integer value as ReadPrimitive gives it.
    bool ReadValues(XPrimitive primitive, uint64_t count, XDataNode& node, int64_t* last) {
        const bool copied = primitive == XPrimitive::Float || primitive == XPrimitive::Dword ||
                            primitive == XPrimitive::Sdword;
        const bool number = primitive == XPrimitive::Float || primitive == XPrimitive::Double;
        while (count > 0) {
            bool isFloat = false;
            size_t width = 0;
            const std::string_view values = ListRun(&isFloat, &width);
            const size_t run =
                values.empty() ? 0 : static_cast<size_t>(std::min<uint64_t>(values.size() / width, count));
            // There is no list here, or one cut short of a whole value: ReadPrimitive takes the
            // next token and reports an error if it does not suit.
            if (run == 0) {
                int64_t value = 0;
                if (!ReadPrimitive(primitive, node, &value)) return false;
                if (last) *last = value;
                --count;
                continue;
            }
            if (copied && width == 4 && isFloat == (primitive == XPrimitive::Float)) {
                mOut.Append(values.data(), run * 4);
                // The caller asks for last with a count of 1. The bits widen from uint32_t, so a
                // stored ff ff ff ff becomes 4294967295 rather than -1, and as an array size it
                // then meets the check against the remaining bytes.
                if (last && !isFloat) {
                    uint32_t integer;
                    std::memcpy(&integer, values.data() + (run - 1) * 4, 4);
                    *last = integer;
                }
            } else {
                for (size_t i = 0; i < run; ++i) {
                    const char* raw = values.data() + i * width;
                    uint32_t integer = 0;
                    double value = 0.0;
                    if (!isFloat) {
                        std::memcpy(&integer, raw, 4);
                    } else if (width == 8) {
                        std::memcpy(&value, raw, 8);
                    } else {
                        float f;
                        std::memcpy(&f, raw, 4);
                        value = f;
                    }
                    if (!AppendNumber(primitive, isFloat ? XToken::Float : XToken::Integer, integer, value))
                        return false;
                    if (last && !number && !isFloat) *last = integer;
                }
            }
            mTokens.SkipListValues(run);
            count -= run;
        }
        return true;
    }

    // The values left in the binary list being read, or in one that the next token begins.
    std::string_view ListRun(bool* isFloat, size_t* width) {
        // A list has to be opened before its values can be seen. When the next token begins no
        // list, the view comes back empty and callers fall back to tokens.
        mTokens.BeginList();
        return mTokens.ListValues(isFloat, width);
    }

    // A number's bytes as the primitive holds them; false unless the token kind suits it.
    bool AppendNumber(XPrimitive primitive, XToken::Kind kind, int64_t integer, double number) {
        // Eight bytes are enough for a double, the largest number. Integer tokens are converted
        // for float members, but a float token is refused for an integer member, whatever its
        // value.
        uint8_t bytes[8] = {};
        const size_t size = PrimitiveSize(primitive);
        if (primitive == XPrimitive::Float || primitive == XPrimitive::Double) {
            if (kind != XToken::Integer && kind != XToken::Float)
                return Fail(D3DXFERR_BADVALUE, "expected a number");
            const double value = kind == XToken::Integer ? static_cast<double>(integer) : number;
            if (primitive == XPrimitive::Float) {
                const float f = static_cast<float>(value);
                std::memcpy(bytes, &f, 4);
            } else {
                std::memcpy(bytes, &value, 8);
            }
        } else {
            if (kind != XToken::Integer) return Fail(D3DXFERR_BADVALUE, "expected an integer");
            const uint32_t v = static_cast<uint32_t>(integer);
            std::memcpy(bytes, &v, size);  // little-endian: the low bytes
        }
        mOut.Append(bytes, size);
        return true;
    }

    // Reads a single token as the primitive. *value changes only for an integer token in an
    // integer primitive; otherwise the caller's 0 stays.
    bool ReadPrimitive(XPrimitive primitive, XDataNode& node, int64_t* value) {
        XToken token;
        if (!NextData(&token)) return false;
        if (primitive == XPrimitive::String) {
            if (token.kind != XToken::String) return Fail(D3DXFERR_BADVALUE, "expected a string");
            // The data stores the address of the characters, not the characters. The string in
            // node.texts therefore has to stay in place, also when more texts are added, for as
            // long as the data is used.
            node.texts.emplace_back(token.text);
            const char* text = node.texts.back().c_str();
            uint8_t bytes[sizeof text];
            std::memcpy(bytes, &text, sizeof text);
            mOut.Append(bytes, sizeof text);
            return true;
        }
        const bool number = primitive == XPrimitive::Float || primitive == XPrimitive::Double;
        if (!number && token.kind == XToken::Integer) *value = token.integer;
        return AppendNumber(primitive, token.kind, token.integer, token.number);
    }

    XDocument& mDoc;
    XTokenizer mTokens;
    ByteWriter mOut;  // the bytes of the object whose members are being read
    uint64_t mWork = 0;
    uint64_t mWorkLimit;
    size_t mObjectCount = 0;
    std::map<const XMember*, std::vector<XPrimitive>> mFlatElements;
    std::map<const XTemplate*, std::vector<CountedPart>> mCountedElements;
    std::vector<int64_t> mPartValues;                                  // one element's, by part
    std::unordered_map<const XMember*, const XTemplate*> mStructures;  // of members, as Find gave them
    std::array<Scalars, kMaxMemberDepth + 1> mInner;  // by depth: a call uses its own depth's
};

// Replaces the objects and the error of an earlier call but leaves the template set, so one
// document can read a template file first and a data file next. After a failure there are no
// objects, though templates read before the error remain.
bool XDocument::Read(std::string_view bytes, bool templatesOnly) {
    mObjects.clear();
    mError.clear();
    auto fail = [this](HRESULT code, const char* what) {
        mErrorCode = code;
        mError = what;
        return false;
    };
    // The header is four fields of four characters: "xof ", version digits, format and float size,
    // as in "xof 0303txt 0032". The length test comes first because the substr calls below need
    // all 16 bytes.
    if (bytes.size() < kHeaderSize || bytes.substr(0, 4) != "xof ") return fail(D3DXFERR_BADFILETYPE, "not an X file");
    const std::string_view format = bytes.substr(8, 4);
    const std::string_view floatSize = bytes.substr(12, 4);
    for (char c : bytes.substr(4, 4)) {
        if (c < '0' || c > '9') return fail(D3DXFERR_BADFILEVERSION, "bad version");
    }
    if (floatSize != "0032" && floatSize != "0064") return fail(D3DXFERR_BADFILEFLOATSIZE, "bad float size");
    if (format != "txt " && format != "bin ") return fail(D3DXFERR_BADFILETYPE, "unsupported format (compressed?)");
    Reader reader(*this, bytes.substr(kHeaderSize), format == "bin ", floatSize == "0064");
    if (!reader.ReadAll(templatesOnly)) {
        mObjects.clear();
        return false;
    }
    ResolveReferences();
    return true;
}

// The first pass walks the tree with its own stack, fills the name and GUID maps and gathers the
// nodes. The second looks up the links once the maps are complete, so a reference may name an
// object later in the file. One that matches nothing is no error here.
void XDocument::ResolveReferences() {
    std::map<std::string, const XDataNode*> byName;
    std::map<GUID, const XDataNode*> byId;
    std::vector<XDataNode*> pending;
    std::vector<XDataNode*> stack;
    // Pushing in reverse makes the nodes come off the stack in file order: objects A and B go on
    // as B, A and A comes off first.
    for (auto it = mObjects.rbegin(); it != mObjects.rend(); ++it) stack.push_back(it->get());
    while (!stack.empty()) {
        XDataNode* node = stack.back();
        stack.pop_back();
        // emplace keeps an existing entry, so of several objects with one name or GUID the first
        // in file order is the one found.
        if (!node->name.empty()) byName.emplace(node->name, node);
        if (node->id != GUID{}) byId.emplace(node->id, node);
        pending.push_back(node);
        for (auto it = node->children.rbegin(); it != node->children.rend(); ++it) {
            if (it->object) stack.push_back(it->object.get());
        }
    }
    for (XDataNode* node : pending) {
        for (XChildLink& link : node->children) {
            if (link.object) continue;
            // A name decides alone: when it matches nothing, a GUID given beside it is not tried.
            if (!link.referenceName.empty()) {
                const auto found = byName.find(link.referenceName);
                if (found != byName.end()) link.resolved = found->second;
            } else {
                const auto found = byId.find(link.referenceGuid);
                if (found != byId.end()) link.resolved = found->second;
            }
        }
    }
}

}  // namespace dx
