/*
 * Codes item records for two stream kinds and interprets their type-dependent fields. Both codings
 * take the field order from ItemInfo::Wire, so writing and reading stay in step when that one list
 * changes. The accessors check itemType, and sometimes part, before touching a shared field, so
 * those two must be set first. The list getters pass partsText to ParseNumberList or
 * ParseEntryList, while the figure functions at the end work on plain strings.
 */
#include "library/client/net/ItemInfo.h"

#include <cstdlib>
#include <tuple>

#include "library/client/net/CdrRecord.h"
#include "library/common/ByteStream.h"

namespace tavlin {

namespace {

// A figure's number as "%03d" writes it (a minus sign counts in the width); asked for every tick.
std::string FigureNumber(int32_t figure) {
    // Widened before negating, because the lowest int32_t has no positive counterpart in 32 bits.
    std::string digits = std::to_string(figure < 0 ? -int64_t{figure} : int64_t{figure});
    // The sign takes one of the three places: -5 becomes "05" and then "-05", while 5 becomes
    // "005" and 1234 keeps its four digits.
    const size_t width = figure < 0 ? 2 : 3;
    if (digits.size() < width) digits.insert(0, width - digits.size(), '0');
    return figure < 0 ? "-" + digits : digits;
}

// The key of a figure: its number with at least 3 digits, then "=".
std::string PartKey(int32_t figure) { return FigureNumber(figure) + "="; }

// Position just after the key where it stands at the start or after a ",", or npos.
size_t FindAnchoredKey(const std::string& key, const std::string& text) {
    // For key "005=" in "1005=a,005=b" the hit at 1 follows a digit and is passed over; the hit at
    // 7 follows a comma, so 11 is returned, where "b" starts.
    for (size_t at = text.find(key); at != std::string::npos; at = text.find(key, at + 1)) {
        if (at == 0 || text[at - 1] == ',') {
            return at + key.size();
        }
    }
    return std::string::npos;
}

void Put(ByteStream& out, int32_t value) {
    out.WriteInt32(value);
}
void Put(ByteStream& out, const std::string& value) {
    out.WriteString(value);
}
void Take(ByteStream& in, int32_t& value) {
    in.ReadInt32(value);
}
void Take(ByteStream& in, std::string& value) {
    in.ReadString(value);
}

}  // namespace

bool ItemInfo::Encode(ACE_OutputCDR& out) const {
    // The explicit template argument selects the generic coder; a plain call would prefer the
    // CdrWrite overload below, which calls Encode again without end.
    return CdrWrite<ItemInfo>(out, *this);
}

bool ItemInfo::Decode(ACE_InputCDR& in) {
    return CdrRead<ItemInfo>(in, *this);
}

bool ItemInfo::WriteBytes(ByteStream& out) const {
    // A fold over the comma operator runs left to right, which is what puts the fields out in Wire
    // order; Put is chosen by field type.
    std::apply([&out](const auto&... field) { (Put(out, field), ...); }, Wire(*this));
    return out.Good();
}

bool ItemInfo::ReadBytes(ByteStream& in) {
    // Fields are overwritten as they are read and not restored on failure, so after false the
    // record may be a mix of old and new.
    std::apply([&in](auto&... field) { (Take(in, field), ...); }, Wire(*this));
    return in.Good();
}

bool CdrWrite(ACE_OutputCDR& out, const ItemInfo& item) {
    return item.Encode(out);
}

bool CdrRead(ACE_InputCDR& in, ItemInfo& item) {
    return item.Decode(in);
}

bool CdrWriteItemInfoSequence(ACE_OutputCDR& out, const std::vector<ItemInfo>& items) {
    return CdrWriteSequence(out, items);
}

bool CdrReadItemInfoSequence(ACE_InputCDR& in, std::vector<ItemInfo>& items) {
    return CdrReadSequence(in, items, CdrMinBytes<ItemInfo>());
}

void ItemInfo::SetType1Extra(int32_t value) {
    // For type 1 the extra field counts only with part 10, matching GetType1Extra; set the part
    // before this value.
    if (itemType == 1 && part == 10) {
        extra = value;
    }
}

int32_t ItemInfo::GetTypeValue() const {
    switch (itemType) {
        case 1:
            return GetType1Extra();
        case 3:
            return extra;
        case 6:
        case 12:
            return part;
        default:
            return 0;
    }
}

// Writes the same field that GetTypeValue reads for the type. With type 1 and part 13, for
// example, the value is dropped and GetTypeValue still gives 0.
void ItemInfo::SetTypeValue(int32_t value) {
    switch (itemType) {
        case 1:
            SetType1Extra(value);
            break;
        case 3:
            extra = value;
            break;
        case 6:
        case 12:
            part = value;
            break;
        default:
            break;
    }
}

void ItemInfo::GetPartList(std::vector<int32_t>& parts) const {
    if (itemType == 1 && part == 13 && !partsText.empty()) {
        // "part=3,7" appends 3 and 7. A "takepart=" entry is not mistaken for this one, because
        // the prefix must start the piece.
        ParseEntryList(partsText, "part=", parts);
    }
}

void ItemInfo::GetSuitItemIds(std::vector<int32_t>& ids) const {
    if (itemType == ItemType::Aspect && part == AspectPart::Suit) {
        // A suit keeps a bare number list without a prefix; empty text is handled by the parser,
        // which then appends nothing.
        ParseNumberList(partsText, ids);
    }
}

void ItemInfo::GetTakePartList(std::vector<int32_t>& parts) const {
    if (itemType == ItemType::Aspect && part != AspectPart::Suit && !partsText.empty()) {
        ParseEntryList(partsText, "takepart=", parts);
    }
}

void ItemInfo::GetType12IntList(std::vector<int32_t>& values) const {
    if (IsType12WithExtra() && !partsText.empty()) {
        ParseNumberList(partsText, values);
    }
}

// Empty text gives no values, but an empty piece gives 0: "3,,12a" appends 3, 0 and 12, and a
// trailing comma appends one more 0.
void ParseNumberList(const std::string& text, std::vector<int32_t>& values) {
    if (text.empty()) {
        return;
    }
    size_t begin = 0;
    while (true) {
        const size_t end = text.find(',', begin);
        const std::string piece =
            text.substr(begin, end == std::string::npos ? std::string::npos : end - begin);
        values.push_back(static_cast<int32_t>(std::strtol(piece.c_str(), nullptr, 10)));
        if (end == std::string::npos) {
            return;
        }
        begin = end + 1;
    }
}

// With prefix "part=", the text "a=1;part=4,5;part=6" appends 4 and 5 and stops there. Blanks are
// not trimmed, so "; part=4" does not match.
void ParseEntryList(const std::string& text, const std::string& prefix, std::vector<int32_t>& values) {
    size_t begin = 0;
    while (true) {
        const size_t end = text.find(';', begin);
        const std::string piece =
            text.substr(begin, end == std::string::npos ? std::string::npos : end - begin);
        if (piece.starts_with(prefix)) {
            ParseNumberList(piece.substr(prefix.size()), values);
            return;
        }
        if (end == std::string::npos) {
            return;
        }
        begin = end + 1;
    }
}

void MakePartResName(int32_t figure, const std::string& name, std::string& out) {
    std::string result = FigureNumber(figure);  // `name` may be `out`
    result += '_';
    result += name;
    out = std::move(result);
}

// For figure 12, "005=a,012=b" gives "b". An empty result can also mean a key with an empty value;
// HasPartValue tells the two apart.
void FindPartValue(int32_t figure, const std::string& text, std::string& out) {
    const size_t at = FindAnchoredKey(PartKey(figure), text);
    if (at == std::string::npos) {
        out.clear();
        return;
    }
    const size_t end = text.find(',', at);
    out = text.substr(at, end == std::string::npos ? std::string::npos : end - at);
}

bool HasPartValue(int32_t figure, const std::string& text) {
    return FindAnchoredKey(PartKey(figure), text) != std::string::npos;
}

}  // namespace tavlin
