// Scene objects: name, tag, activity, a transform in a parent/child hierarchy, behaviours.
#pragma once

#include <atomic>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "platform/core/Math.h"
#include "platform/core/Ref.h"

namespace fc {

class Behaviour;
class Engine;
class Scene;

/// An object of a scene. Owned by its scene (roots) or its parent (children), never by a
/// behaviour. Positions are in world units; there is no rotation, so the world position is
/// the parent's world position plus the parent's scale times the local position.
class GameObject final : public Tracked {
public:
    GameObject(const GameObject&) = delete;
    GameObject& operator=(const GameObject&) = delete;
    ~GameObject() override;

    const std::string& Name() const { return m_name; }
    void SetName(std::string name) { m_name = std::move(name); }
    const std::string& Tag() const { return m_tag; }
    void SetTag(std::string tag) { m_tag = std::move(tag); }
    bool CompareTag(const std::string& tag) const { return m_tag == tag; }

    /// Own active flag, whatever the parents are.
    bool ActiveSelf() const { return m_activeSelf; }
    /// Active itself, all parents active, and its scene loaded (not still being built). Kept up
    /// to date by every change of those, so asking costs nothing.
    bool ActiveInHierarchy() const { return m_activeInHierarchy; }
    /// Changes the own flag; when that changes activity in the hierarchy, the behaviours of
    /// this object and its children are enabled (parents first) or disabled (children first)
    /// right away, and deactivation stops their stepped tasks. Safe to call from any hook.
    void SetActive(bool active);

    Vec3 LocalPosition() const { return m_localPosition; }
    void SetLocalPosition(Vec3 p);
    Vec3 LocalScale() const { return m_localScale; }
    void SetLocalScale(Vec3 s);
    /// World position through the parents.
    Vec3 Position() const;
    void SetPosition(Vec3 world);
    /// World scale: the product of the scales up the hierarchy.
    Vec3 LossyScale() const;
    /// Changes whenever this object's or a parent's position or scale is written; lets
    /// physics and drawing tell a moved object from a resting one cheaply.
    uint64_t TransformVersion() const;
    /// Changes whenever any object anywhere changes parents (a chain of parents is only
    /// walked again after that).
    static uint64_t HierarchyVersion() {
        return s_hierarchyVersion.load(std::memory_order_relaxed);
    }

    GameObject* Parent() const { return m_parent; }
    /// Moves this object under `parent` (nullptr: a root of the parent's... of its own scene),
    /// last among the siblings. With keepWorld the world position is kept, else the local one.
    void SetParent(GameObject* parent, bool keepWorld = false);
    size_t ChildCount() const { return m_children.size(); }
    GameObject* Child(size_t i) const { return m_children[i].get(); }
    /// Direct child by name, or nullptr.
    GameObject* FindChild(const std::string& name) const;
    size_t SiblingIndex() const;
    void SetAsLastSibling();
    void SetSiblingIndex(size_t index);

    Scene* GetScene() const { return m_scene; }
    Engine& GetEngine() const { return *m_engine; }
    /// Destroy() was called; the object goes away at the end of the frame.
    bool IsDestroyPending() const { return m_destroyPending; }

    /// Attaches a new behaviour. On an object that is active in the hierarchy it is created
    /// and enabled at once, and gets its before-first-frame hook before its first frame step.
    template <class T, class... Args>
    T* AddComponent(Args&&... args);
    /// The first behaviour of type T (or derived from it) on this object, or nullptr.
    template <class T>
    T* GetComponent() const;
    /// The first T on this object or, failing that, on the nearest parent carrying one.
    template <class T>
    T* GetComponentInParent() const;
    /// The first T on this object or any descendant (depth first), inactive ones included.
    template <class T>
    T* GetComponentInChildren() const;
    const std::vector<std::unique_ptr<Behaviour>>& Components() const { return m_components; }

private:
    friend class Engine;
    friend class PhysicsWorld;
    friend class Scene;
    GameObject(std::string name, Scene* scene);
    void AttachComponent(std::unique_ptr<Behaviour> b, int typeId, bool updates);
    void SetSceneRecursive(Scene* scene);
    /// Recomputes ActiveInHierarchy from the own flags and the parent's (or the scene's), and
    /// the children's where that changed it. Called after each change of what it reads.
    void RefreshActive();
    void Touch();

    std::string m_name;
    std::string m_tag = "Untagged";
    bool m_activeSelf = true;
    bool m_building = false;  // filled by a template; no hooks until done
    bool m_destroyPending = false;
    bool m_activeInHierarchy = false;
    Vec3 m_localPosition;
    Vec3 m_localScale{1.0f, 1.0f, 1.0f};
    uint64_t m_transformVersion = 1;
    int m_watchers = 0;  // colliders on this object and below it: a move is reported to physics
    GameObject* m_parent = nullptr;
    Scene* m_scene = nullptr;
    Engine* m_engine = nullptr;  // its scene's; scenes change, the engine never does
    std::vector<std::unique_ptr<GameObject>> m_children;
    std::vector<std::unique_ptr<Behaviour>> m_components;
    static std::atomic<uint64_t> s_hierarchyVersion;
};

}  // namespace fc

#include "platform/core/Behaviour.h"

namespace fc {

inline Engine& Behaviour::GetEngine() const { return m_object->GetEngine(); }
inline bool Behaviour::IsActiveAndEnabled() const {
    return m_enabled && m_object && m_object->ActiveInHierarchy();
}

template <class T, class... Args>
T* GameObject::AddComponent(Args&&... args) {
    auto b = std::make_unique<T>(std::forward<Args>(args)...);
    T* raw = b.get();
    // Only behaviours that override OnUpdate join the per-frame walk.
    constexpr bool updates = !std::is_same_v<decltype(&T::OnUpdate), void (Behaviour::*)()>;
    AttachComponent(std::move(b), BehaviourTypeId<T>(), updates);
    return raw;
}

template <class T>
T* GameObject::GetComponent() const {
    for (const auto& c : m_components)
        if (c->template IsA<T>()) return static_cast<T*>(c.get());
    return nullptr;
}

template <class T>
T* GameObject::GetComponentInParent() const {
    for (const GameObject* o = this; o; o = o->m_parent)
        if (T* t = o->GetComponent<T>()) return t;
    return nullptr;
}

template <class T>
T* GameObject::GetComponentInChildren() const {
    if (T* t = GetComponent<T>()) return t;
    for (const auto& c : m_children)
        if (T* t = c->GetComponentInChildren<T>()) return t;
    return nullptr;
}

}  // namespace fc
