#pragma once

namespace tavlin {

// A process-wide single object, created and destroyed explicitly (mostly by the Application's
// start and exit); the accessor never creates it.
template <class T>
class SingletonBase {
public:
    virtual ~SingletonBase() = default;

    // Makes the instance (replacing none: a second Create keeps the first).
    static T* Create() {
        if (!sInstance) sInstance = new T();
        return sInstance;
    }
    static void Destroy() {
        delete sInstance;
        sInstance = nullptr;
    }
    // Null before Create and after Destroy.
    static T* GetInstance() { return sInstance; }

private:
    static inline T* sInstance = nullptr;
};

}  // namespace tavlin
