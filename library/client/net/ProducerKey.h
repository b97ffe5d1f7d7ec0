#pragma once

#include <cstdint>

namespace tavlin {

// Names the worker pipeline that serves one kind of transfer. Each new key takes the next id of a
// process-wide counter (the first key has id 1); keys are made on the main thread only.
class ProducerKey {
public:
    ProducerKey();
    int32_t GetId() const { return mId; }
    bool operator==(const ProducerKey& other) const { return mId == other.mId; }
    bool operator<(const ProducerKey& other) const {
        return static_cast<uint32_t>(mId) < static_cast<uint32_t>(other.mId);
    }

private:
    int32_t mId;
};

}  // namespace tavlin
