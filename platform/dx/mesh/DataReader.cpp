/*
 * Keeps a data object locked for the reader's lifetime, unlocking it only if bytes were obtained.
 */
#include "platform/dx/mesh/DataReader.h"

namespace dx {

DataReader::DataReader(ID3DXFileData* object) : mObject(object) {
    const void* data = nullptr;
    if (mObject && d3d::SUCCEEDED(mObject->Lock(&mSize, &data))) {
        mData = static_cast<const uint8_t*>(data);
    }
}

DataReader::~DataReader() {
    if (mData) mObject->Unlock();
}

bool DataReader::ReadString(std::string* text) {
    // The data holds a pointer, not characters; null gives an empty string.
    const char* pointer = nullptr;
    if (!Read(&pointer)) return false;
    *text = pointer ? pointer : "";
    return true;
}

}  // namespace dx
