// What a contact hook receives.
#pragma once

#include <string>
#include <vector>

#include "platform/core/Math.h"

namespace fc {

class BoxCollider;
class GameObject;

struct ContactPoint {
    Vec2 point;   ///< world position
    Vec2 normal;  ///< unit normal, from the other collider towards the receiving body
};

/// A solid contact that began, as seen from one side.
struct Collision {
    BoxCollider* collider = nullptr;       ///< the other side's collider
    BoxCollider* ownCollider = nullptr;    ///< the receiving side's collider
    GameObject* gameObject = nullptr;      ///< the other collider's object
    std::string tag;                       ///< the other collider's object's tag
    std::vector<ContactPoint> contacts;    ///< at least one point

    /// The normal of the first contact point.
    Vec2 Normal() const { return contacts.empty() ? Vec2{} : contacts.front().normal; }
};

}  // namespace fc
