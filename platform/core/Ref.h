// Non-owning references that can tell when their target is gone.
#pragma once

#include <memory>

namespace fc {

/// Base of everything a Ref may point at. The token dies with the object, so a Ref held
/// by a stepped task, a delayed call or a request callback can say "gone" instead of dangling.
class Tracked {
public:
    Tracked() : m_token(std::make_shared<char>(0)) {}
    Tracked(const Tracked&) = delete;
    Tracked& operator=(const Tracked&) = delete;
    virtual ~Tracked() = default;

    std::weak_ptr<char> Token() const { return m_token; }

private:
    std::shared_ptr<char> m_token;
};

/// A weak pointer to a Tracked object: Get() is nullptr once the object is destroyed.
template <class T>
class Ref {
public:
    Ref() = default;
    Ref(T* p) : m_ptr(p), m_token(p ? p->Token() : std::weak_ptr<char>{}) {}  // NOLINT implicit

    T* Get() const { return m_token.expired() ? nullptr : m_ptr; }
    T* operator->() const { return Get(); }
    explicit operator bool() const { return Get() != nullptr; }
    bool operator==(const Ref& o) const { return Get() == o.Get(); }

private:
    T* m_ptr = nullptr;
    std::weak_ptr<char> m_token;
};

}  // namespace fc
