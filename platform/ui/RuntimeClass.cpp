/*
 * Maps class names to factories under a mutex, so that windows can be created by name.
 */
#include "platform/ui/RuntimeClass.h"

#include <map>
#include <mutex>

namespace ui {
namespace {

std::mutex gMutex;
std::map<std::string, WndFactory>& Factories() {
    static std::map<std::string, WndFactory> factories;
    return factories;
}

}  // namespace

bool RegisterRuntimeClass(const std::string& name, WndFactory factory) {
    if (name.empty() || !factory) return false;
    std::lock_guard<std::mutex> lock(gMutex);
    // emplace leaves an existing entry alone: the first factory registered under a name stays.
    return Factories().emplace(name, std::move(factory)).second;
}

std::unique_ptr<Wnd> CreateObject(const std::string& name) {
    WndFactory factory;
    {
        std::lock_guard<std::mutex> lock(gMutex);
        auto found = Factories().find(name);
        if (found == Factories().end()) return nullptr;
        // Copied so that the factory runs unlocked and may itself call CreateObject.
        factory = found->second;
    }
    return factory();
}

}  // namespace ui
