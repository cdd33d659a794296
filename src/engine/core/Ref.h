#pragma once

#include <memory>
#include <type_traits>

namespace engine {

/// Base of everything a Ref can point at (scene objects and components). When it dies, every Ref to it
/// reads as empty, so a list that still holds destroyed objects can be walked safely.
class Trackable {
public:
    Trackable() : alive_(std::make_shared<Trackable*>(this)) {}
    Trackable(const Trackable&) = delete;
    Trackable& operator=(const Trackable&) = delete;
    virtual ~Trackable() { *alive_ = nullptr; }

    /// The token shared by all Refs to this object.
    const std::shared_ptr<Trackable*>& aliveToken() const { return alive_; }

private:
    std::shared_ptr<Trackable*> alive_;
};

/// A non-owning reference that becomes empty when its target is destroyed (for real, at the end of the
/// frame in which destruction was requested).
template <class T> class Ref {
public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    Ref(T* target) {
        if (target) token_ = static_cast<const Trackable*>(target)->aliveToken();
    }
    template <class U> Ref(const Ref<U>& other) : token_(other.token()) {
        static_assert(std::is_base_of_v<T, U>);
    }

    T* get() const { return token_ && *token_ ? static_cast<T*>(*token_) : nullptr; }
    T* operator->() const { return get(); }
    T& operator*() const { return *get(); }
    explicit operator bool() const { return get() != nullptr; }
    bool operator==(const Ref& o) const { return get() == o.get(); }
    bool operator==(const T* p) const { return get() == p; }
    void reset() { token_.reset(); }

    const std::shared_ptr<Trackable*>& token() const { return token_; }

private:
    std::shared_ptr<Trackable*> token_;
};

} // namespace engine
