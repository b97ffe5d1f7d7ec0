#pragma once

#include <memory>

namespace tavlin {

// Deletes the object on the next frame through a one-shot task the scheduler owns, so that an object
// may end itself inside one of its own methods. Objects handed over in one tick are deleted in the
// order they were handed over; those still waiting when the scheduler goes are deleted with it.
// Without a scheduler the object is kept and a level-1 line logged. Main thread only.
void DeleteOnNextFrame(std::unique_ptr<void, void (*)(void*)> object);

template <class T>
void DeleteOnNextFrame(T* object) {
    DeleteOnNextFrame(std::unique_ptr<void, void (*)(void*)>(object, [](void* p) { delete static_cast<T*>(p); }));
}

}  // namespace tavlin
