#pragma once

#include <cstdint>
#include <set>

namespace tavlin {

// Base of the logic objects that send requests: the ids of their pending requests, taken from the
// Application's one counter, so replies to other objects' requests are told apart.
class SeqIdCounter {
public:
    // The next id of the process (-1 without Application), now pending.
    int32_t NewSeqId();
    // True (and no longer pending) for a pending id; otherwise logs and returns false.
    bool CheckSeqId(int32_t id);
    bool HasSeqId(int32_t id) const { return mSeqIds.contains(id); }
    void ClearSeqIds() { mSeqIds.clear(); }
    bool IsEmpty() const { return mSeqIds.empty(); }

private:
    std::set<int32_t> mSeqIds;
};

}  // namespace tavlin
