#pragma once

#include <cstring>
#include <string>

#include "platform/dx/xfile/XFile.h"

// Bounded reads from the locked bytes of a data object; every read fails past the end.
namespace dx {

class DataReader {
public:
    explicit DataReader(ID3DXFileData* object);
    ~DataReader();
    DataReader(const DataReader&) = delete;
    DataReader& operator=(const DataReader&) = delete;

    bool Ok() const { return mData != nullptr; }
    size_t Remaining() const { return mSize - mPos; }
    template <typename T>
    bool Read(T* value) {
        if (!mData || Remaining() < sizeof(T)) return false;
        std::memcpy(value, mData + mPos, sizeof(T));
        mPos += sizeof(T);
        return true;
    }
    // count values of T; false when fewer remain.
    template <typename T>
    bool ReadArray(T* values, size_t count) {
        if (!mData || count > Remaining() / sizeof(T)) return false;
        if (count == 0) return true;  // values may be the null data of an empty vector
        std::memcpy(values, mData + mPos, count * sizeof(T));
        mPos += count * sizeof(T);
        return true;
    }
    // Whether count values of size bytes are still there.
    bool Has(size_t count, size_t size) const { return mData && count <= Remaining() / size; }
    bool ReadString(std::string* text);

private:
    ID3DXFileData* mObject;
    const uint8_t* mData = nullptr;
    size_t mSize = 0;
    size_t mPos = 0;
};

}  // namespace dx
