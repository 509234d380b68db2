// A scene: a named set of root objects, built by a registered builder.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/GameObject.h"

namespace fc {

class Engine;

/// Owns its root objects. A scene being loaded is not live: its objects are inactive in the
/// hierarchy until the engine activates the scene.
class Scene final {
public:
    Scene(std::string name, Engine* engine) : m_name(std::move(name)), m_engine(engine) {}
    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;
    ~Scene();

    const std::string& Name() const { return m_name; }
    bool IsLive() const { return m_live; }
    Engine& GetEngine() const { return *m_engine; }

    /// Makes a new object, a root of this scene or a child of `parent` (which must belong to
    /// this scene). Active by default.
    GameObject* CreateObject(const std::string& name, GameObject* parent = nullptr);
    size_t RootCount() const { return m_roots.size(); }
    GameObject* Root(size_t i) const { return m_roots[i].get(); }
    /// A root by name, or nullptr.
    GameObject* FindRoot(const std::string& name) const;

private:
    friend class Engine;
    friend class GameObject;
    /// Loaded or not; the objects' activity follows.
    void SetLive(bool live);
    std::string m_name;
    Engine* m_engine;
    bool m_live = false;
    std::vector<std::unique_ptr<GameObject>> m_roots;
};

/// Fills a fresh, not yet live scene with its objects.
using SceneBuilder = std::function<void(Scene&)>;
/// Fills a fresh object (and its children) with the settings of a template.
using Template = std::function<void(GameObject&)>;

}  // namespace fc
