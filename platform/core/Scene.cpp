#include "platform/core/Scene.h"

#include "platform/core/Engine.h"

namespace fc {

Scene::~Scene() {
    // Destroy in reverse so later roots (which may refer to earlier ones) go first.
    while (!m_roots.empty()) m_roots.pop_back();
}

void Scene::SetLive(bool live) {
    m_live = live;
    for (auto& r : m_roots) r->RefreshActive();
}

GameObject* Scene::CreateObject(const std::string& name, GameObject* parent) {
    return m_engine->CreateObjectIn(this, name, parent);
}

GameObject* Scene::FindRoot(const std::string& name) const {
    for (const auto& r : m_roots)
        if (r->Name() == name) return r.get();
    return nullptr;
}

}  // namespace fc
