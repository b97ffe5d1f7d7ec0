#pragma once

#include <any>
#include <concepts>
#include <type_traits>
#include <typeinfo>
#include <utility>

namespace tavlin {

class Event;

// One event payload: empty, or one value of one exact copyable type. Sender and reader must use
// the same type; in test builds reading another type logs an error that names the event.
class UserData {
public:
    UserData() = default;
    template <class T>
    requires(!std::same_as<std::decay_t<T>, UserData>) UserData(T&& value) : mValue(std::forward<T>(value)) {}

    // Copying a payload copies the value only; the slot stays part of its own event.
    UserData(const UserData& other) : mValue(other.mValue) {}
    UserData(UserData&& other) noexcept : mValue(std::move(other.mValue)) {}
    UserData& operator=(const UserData& other) {
        mValue = other.mValue;
        return *this;
    }
    UserData& operator=(UserData&& other) noexcept {
        mValue = std::move(other.mValue);
        return *this;
    }

    bool Empty() const { return !mValue.has_value(); }
    // True when the payload holds a T; never reports a mismatch.
    template <class T>
    bool Holds() const {
        return std::any_cast<T>(&mValue) != nullptr;
    }
    void Reset() { mValue.reset(); }

    // The held T; for an empty payload a pointer to one value-initialised T shared by every such
    // call; null when the payload holds another type.
    template <class T>
    T* Get() {
        if (!mValue.has_value()) return &SharedDefault<T>();
        T* held = std::any_cast<T>(&mValue);
        if (!held) ReportTypeMismatch(typeid(T));
        return held;
    }
    template <class T>
    const T* Get() const {
        return const_cast<UserData*>(this)->Get<T>();
    }

    // Copies the held T into out and returns true; false (out untouched) when the payload is empty
    // or holds another type.
    template <class T>
    bool Get(T& out) const {
        if (!mValue.has_value()) return false;
        const T* held = std::any_cast<T>(&mValue);
        if (!held) {
            ReportTypeMismatch(typeid(T));
            return false;
        }
        out = *held;
        return true;
    }

private:
    friend class Event;

    template <class T>
    static T& SharedDefault() {
        static T value{};
        return value;
    }

    // Logs the mismatch in test builds; does nothing otherwise.
    void ReportTypeMismatch(const std::type_info& wanted) const;

    std::any mValue;
    const Event* mOwner = nullptr;  // the event whose slot this is; null for a free-standing value
};

}  // namespace tavlin
