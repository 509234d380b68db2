/*
 * Keeps the object tree consistent while objects move, change parents or switch activity.
 * Ownership runs downwards through unique_ptr lists, and plain m_parent pointers lead back up.
 * World position and scale are computed up that chain on each request, while hierarchy activity is
 * cached and pushed down by RefreshActive. SetActive and SetParent compare that cached flag before
 * and after a change and have the engine run hooks only if it flipped.
 */
#include "platform/core/GameObject.h"

#include <algorithm>

#include "platform/core/Engine.h"
#include "platform/core/Scene.h"
#include "platform/physics/PhysicsWorld.h"

namespace fc {

std::atomic<uint64_t> GameObject::s_hierarchyVersion{1};

// The scene must not be null, since its engine is read here. Whatever m_activeSelf says, the
// object counts as inactive until RefreshActive runs.
GameObject::GameObject(std::string name, Scene* scene)
    : m_name(std::move(name)), m_scene(scene), m_engine(&scene->GetEngine()) {}

GameObject::~GameObject() {
    // Children go first, like the hooks did.
    m_children.clear();
    // Implicit destruction would run in reverse declaration order and free the behaviours before
    // the children.
    m_components.clear();
}

void GameObject::RefreshActive() {
    const bool now = m_activeSelf && !m_building &&
                     (m_parent ? m_parent->m_activeInHierarchy : m_scene && m_scene->IsLive());
    // The children read only this flag of ours, so they are right as long as it stays.
    if (now == m_activeInHierarchy) return;
    m_activeInHierarchy = now;
    for (auto& c : m_children) c->RefreshActive();
}

void GameObject::SetActive(bool active) {
    if (m_activeSelf == active) return;
    const bool was = ActiveInHierarchy();
    m_activeSelf = active;
    // The whole subtree's flags are settled before any hook runs. Under an inactive parent the
    // flag stays false, so only m_activeSelf changes.
    RefreshActive();
    const bool now = ActiveInHierarchy();
    if (was == now) return;
    if (now)
        GetEngine().ActivateTree(this);
    else
        GetEngine().DeactivateTree(this);
}

void GameObject::Touch() {
    ++m_transformVersion;
    // Colliders at rest are not looked at again; they hear of a move here.
    if (m_watchers > 0) GetEngine().Physics().OnMoved(*this);
}

void GameObject::SetLocalPosition(Vec3 p) {
    if (m_localPosition == p) return;
    m_localPosition = p;
    Touch();
}

void GameObject::SetLocalScale(Vec3 s) {
    if (m_localScale == s) return;
    m_localScale = s;
    Touch();
}

Vec3 GameObject::Position() const {
    if (!m_parent) return m_localPosition;
    return m_parent->Position() + m_localPosition.Scaled(m_parent->LossyScale());
}

void GameObject::SetPosition(Vec3 world) {
    if (!m_parent) {
        SetLocalPosition(world);
        return;
    }
    const Vec3 base = m_parent->Position();
    const Vec3 s = m_parent->LossyScale();
    // Inverts Position() per axis: with the parent at x = 10 and scale 2, world 16 gives local (16
    // - 10) / 2 = 3. On a zero-scale axis no local value can reach the target, so 0 is stored.
    auto div = [](float a, float b) { return b != 0.0f ? a / b : 0.0f; };
    SetLocalPosition({div(world.x - base.x, s.x), div(world.y - base.y, s.y), div(world.z - base.z, s.z)});
}

Vec3 GameObject::LossyScale() const {
    if (!m_parent) return m_localScale;
    return m_localScale.Scaled(m_parent->LossyScale());
}

uint64_t GameObject::TransformVersion() const {
    // Versions only grow, so the sum up the chain changes whenever any link changes.
    uint64_t v = m_transformVersion;
    for (const GameObject* p = m_parent; p; p = p->m_parent) v += p->m_transformVersion;
    return v;
}

void GameObject::SetSceneRecursive(Scene* scene) {
    m_scene = scene;
    for (auto& c : m_children) c->SetSceneRecursive(scene);
}

void GameObject::SetParent(GameObject* parent, bool keepWorld) {
    if (parent == m_parent) {
        SetAsLastSibling();
        return;
    }
    for (GameObject* p = parent; p; p = p->m_parent) {
        if (p == this) return;  // would make a cycle
    }
    // Must be read while the old parent chain is still linked.
    const Vec3 world = Position();
    const bool was = ActiveInHierarchy();

    auto& from = m_parent ? m_parent->m_children : m_scene->m_roots;
    auto it = std::find_if(from.begin(), from.end(), [this](const auto& u) { return u.get() == this; });
    std::unique_ptr<GameObject> self = std::move(*it);
    from.erase(it);

    // m_watchers includes the colliders below this object, so the whole count moves from the old
    // ancestors to the new ones; its own count stays.
    for (GameObject* p = m_parent; p; p = p->m_parent) p->m_watchers -= m_watchers;
    m_parent = parent;
    for (GameObject* p = m_parent; p; p = p->m_parent) p->m_watchers += m_watchers;
    s_hierarchyVersion.fetch_add(1, std::memory_order_relaxed);
    Scene* scene = parent ? parent->m_scene : m_scene;
    (parent ? parent->m_children : scene->m_roots).push_back(std::move(self));
    if (scene != m_scene) SetSceneRecursive(scene);
    RefreshActive();
    // The world position may change though the local one did not, so the setters' equality checks
    // can't be relied on to report it.
    Touch();
    if (keepWorld) SetPosition(world);

    const bool now = ActiveInHierarchy();
    if (was != now) {
        if (now)
            GetEngine().ActivateTree(this);
        else
            GetEngine().DeactivateTree(this);
    }
}

GameObject* GameObject::FindChild(const std::string& name) const {
    for (const auto& c : m_children)
        if (c->m_name == name) return c.get();
    return nullptr;
}

size_t GameObject::SiblingIndex() const {
    const auto& list = m_parent ? m_parent->m_children : m_scene->m_roots;
    for (size_t i = 0; i < list.size(); ++i)
        if (list[i].get() == this) return i;
    return 0;
}

void GameObject::SetSiblingIndex(size_t index) {
    auto& list = m_parent ? m_parent->m_children : m_scene->m_roots;
    const size_t from = SiblingIndex();
    // The list holds at least this object, so size() - 1 cannot wrap. The index is the final
    // place: moving A to 2 in A B C D gives B C A D.
    index = std::min(index, list.size() - 1);
    if (from == index) return;
    std::unique_ptr<GameObject> self = std::move(list[from]);
    list.erase(list.begin() + static_cast<std::ptrdiff_t>(from));
    list.insert(list.begin() + static_cast<std::ptrdiff_t>(index), std::move(self));
}

void GameObject::SetAsLastSibling() {
    const auto& list = m_parent ? m_parent->m_children : m_scene->m_roots;
    SetSiblingIndex(list.size() - 1);
}


// The owner and type id are set, and the behaviour is in the list, before the engine hears of it.
void GameObject::AttachComponent(std::unique_ptr<Behaviour> b, int typeId, bool updates) {
    Behaviour* raw = b.get();
    raw->m_object = this;
    raw->m_typeId = typeId;
    m_components.push_back(std::move(b));
    GetEngine().OnAttached(raw, typeId, updates);
}

}  // namespace fc
