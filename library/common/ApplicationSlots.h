#pragma once

#include <memory>

namespace tavlin {

class ApplicationBase;

// State a library keeps for as long as one Application lives: the running Application's slot of
// the key (empty until its first user fills it), dropped when that Application ends. Without a
// running Application the slot is a process-wide one of the key. Main thread only.
std::shared_ptr<void>& ApplicationSlot(const void* key);
// Drops every slot of the Application (its destructor calls it).
void DropApplicationSlots(const ApplicationBase* application);

}  // namespace tavlin
