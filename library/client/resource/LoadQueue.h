#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>

#include "library/common/Task.h"

namespace tavlin {

class ResourceLoader;
class ResourceServices;

// The pending file loads, one item per name. A frame task, scheduled while items exist, hands every
// undispatched item to its loader in ascending name order on a later tick, never within Enqueue,
// and drops the items whose load has ended. Main thread only.
class LoadQueue : public ITask {
public:
    // unloadable: told on dispatch of an item that has no loader.
    LoadQueue(ResourceServices& services, std::function<void(const std::string& name)> unloadable);
    ~LoadQueue() override;
    LoadQueue(const LoadQueue&) = delete;
    LoadQueue& operator=(const LoadQueue&) = delete;

    int32_t Execute(int32_t id, uint32_t time, uint32_t frames, int32_t userParam) override;
    // Adds the item of the name, or re-arms it with the new arguments.
    void Enqueue(const std::string& name, const std::string& checksum, const std::string& dateStamp,
                 ResourceLoader* loader);
    // The manager no longer waits for the name.
    void Dequeue(const std::string& name);

    size_t GetSize() const { return mItems.size(); }
    int32_t GetTaskId() const { return mTaskId; }

private:
    struct Item {
        std::string checksum;
        std::string dateStamp;
        bool wanted = true;
        bool dispatched = false;
        ResourceLoader* loader = nullptr;
    };

    ResourceServices& mServices;
    std::function<void(const std::string&)> mUnloadable;
    std::map<std::string, Item> mItems;
    int32_t mTaskId = 0;
};

}  // namespace tavlin
