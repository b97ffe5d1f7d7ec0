#pragma once

#include <cstdint>
#include <string>
#include <tuple>
#include <vector>

class ACE_InputCDR;
class ACE_OutputCDR;

namespace tavlin {

class ByteStream;

struct ItemType {
    enum Enum : int32_t { Aspect = 2 };
};

struct AspectPart {
    enum Enum : int32_t { Suit = 33 };
};

// The client's record of one virtual item. Fields are public; part, extra and partsText mean
// different things by itemType, read through the typed accessors.
class ItemInfo {
public:
    int32_t id = 0;
    int32_t templateId = 0;
    int32_t itemType = 0;
    int32_t number1 = 0;
    int32_t number2 = 0;
    int32_t price = 0;
    int32_t number3 = 0;
    int32_t number4 = 0;
    int32_t number5 = 0;
    int32_t part = 0;
    int32_t extra = 0;
    std::string name;
    std::string string1;
    std::string resName;
    std::string checksum;
    std::string imagePath;
    std::string partsText;
    std::string string2;
    std::string string3;

    // The wire order, which differs from the declaration order.
    template <class Self>
    static auto Wire(Self& s) {
        return std::tie(s.id, s.templateId, s.itemType, s.part, s.extra, s.price, s.number3, s.number4,
                        s.number1, s.number2, s.number5, s.name, s.string1, s.resName, s.checksum,
                        s.partsText, s.imagePath, s.string2, s.string3);
    }

    // Appends the record in wire order; the stream's good bit.
    bool Encode(ACE_OutputCDR& out) const;
    // Replaces every field in wire order; the stream's good bit.
    bool Decode(ACE_InputCDR& in);
    // The same order on the big-endian byte stream; the stream's good bit.
    bool WriteBytes(ByteStream& out) const;
    bool ReadBytes(ByteStream& in);

    int32_t GetId() const { return id; }
    int32_t GetTemplateId() const { return templateId; }
    int32_t GetItemType() const { return itemType; }
    const std::string& GetName() const { return name; }
    const std::string& GetResName() const { return resName; }
    const std::string& GetChecksum() const { return checksum; }
    const std::string& GetImagePath() const { return imagePath; }

    // Getters give the field for their type and 0 otherwise (GetType12Extra: -1); setters change
    // nothing for another type.
    int32_t GetType1Part() const { return Of(1, part); }
    void SetType1Part(int32_t value) { SetOf(1, part, value); }
    int32_t GetType1Extra() const { return itemType == 1 && part == 10 ? extra : 0; }
    void SetType1Extra(int32_t value);
    int32_t GetAspectPart() const { return Of(ItemType::Aspect, part); }
    void SetAspectPart(int32_t value) { SetOf(ItemType::Aspect, part, value); }
    int32_t GetType3Part() const { return Of(3, part); }
    void SetType3Part(int32_t value) { SetOf(3, part, value); }
    int32_t GetType3Extra() const { return Of(3, extra); }
    void SetType3Extra(int32_t value) { SetOf(3, extra, value); }
    int32_t GetType6Part() const { return Of(6, part); }
    void SetType6Part(int32_t value) { SetOf(6, part, value); }
    int32_t GetType6Extra() const { return Of(6, extra); }
    void SetType6Extra(int32_t value) { SetOf(6, extra, value); }
    int32_t GetType9Part() const { return Of(9, part); }
    void SetType9Part(int32_t value) { SetOf(9, part, value); }
    int32_t GetType12Part() const { return Of(12, part); }
    void SetType12Part(int32_t value) { SetOf(12, part, value); }
    int32_t GetType12Extra() const { return itemType == 12 ? extra : -1; }

    // The value that characterises the item within its type (0 for types without one).
    int32_t GetTypeValue() const;
    void SetTypeValue(int32_t value);

    bool IsExtraOne() const { return extra == 1; }
    bool IsType12WithoutExtra() const { return itemType == 12 && extra == 0; }
    bool IsType12WithExtra() const { return itemType == 12 && extra == 1; }

    // Each appends to the vector (never clears it).
    void GetPartList(std::vector<int32_t>& parts) const;
    void GetSuitItemIds(std::vector<int32_t>& ids) const;
    void GetTakePartList(std::vector<int32_t>& parts) const;
    void GetType12IntList(std::vector<int32_t>& values) const;

private:
    int32_t Of(int32_t type, int32_t field) const { return itemType == type ? field : 0; }
    void SetOf(int32_t type, int32_t& field, int32_t value) {
        if (itemType == type) field = value;
    }
};

bool CdrWrite(ACE_OutputCDR& out, const ItemInfo& item);
bool CdrRead(ACE_InputCDR& in, ItemInfo& item);
// A 16-bit count, then the records; reading empties the vector first.
bool CdrWriteItemInfoSequence(ACE_OutputCDR& out, const std::vector<ItemInfo>& items);
bool CdrReadItemInfoSequence(ACE_InputCDR& in, std::vector<ItemInfo>& items);

// Appends the leading number of every ","-separated piece (0 for a piece without one).
void ParseNumberList(const std::string& text, std::vector<int32_t>& values);
// Reads the number list of the first ";"-separated piece that begins with prefix; nothing when none.
void ParseEntryList(const std::string& text, const std::string& prefix, std::vector<int32_t>& values);

// figure 5 and name c051 give 005_c051.
void MakePartResName(int32_t figure, const std::string& name, std::string& out);
// The value after the figure's key ("005=") up to the next ","; empty when the key is absent. The
// key counts only at the start of the text or right after a ",".
void FindPartValue(int32_t figure, const std::string& text, std::string& out);
bool HasPartValue(int32_t figure, const std::string& text);

}  // namespace tavlin
