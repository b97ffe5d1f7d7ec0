#pragma once

#include <cstddef>
#include <vector>

#include "library/common/SingletonBase.h"
#include "library/common/Task.h"

namespace tavlin {

// An object that holds device objects: told before the device is released and after it was made again.
// Registered with the manager for its whole life.
class DxResetBase {
public:
    DxResetBase();
    virtual ~DxResetBase();
    DxResetBase(const DxResetBase&) = delete;
    DxResetBase& operator=(const DxResetBase&) = delete;

    virtual bool AfterReset() = 0;
    virtual bool BeforeReset() = 0;
};

// The registered objects in registration order; unregistering blanks the entry, a pass erases blanks.
class DxResetManger : public SingletonBase<DxResetManger> {
public:
    bool BeforeReset();
    bool AfterReset();
    void Add(DxResetBase* object);
    void Remove(DxResetBase* object);
    void Compact();
    size_t EntryCount() const { return mObjects.size(); }

private:
    template <class Call>
    bool Pass(Call call);

    std::vector<DxResetBase*> mObjects;
};

// Forwards the two notifications to an owner's BeforeResetDevice and AfterResetDevice.
template <class T>
class DxResetSimple : public DxResetBase {
public:
    bool AfterReset() override { return static_cast<T*>(this)->AfterResetDevice(); }
    bool BeforeReset() override { return static_cast<T*>(this)->BeforeResetDevice(); }
};

// One-shot task that rebuilds the device from scratch and tells every registered object.
class DXResetHandler : public ITask {
public:
    int32_t Execute(int32_t id, uint32_t time, uint32_t frames, int32_t userParam) override;
    void ResetDevice();
};

}  // namespace tavlin
