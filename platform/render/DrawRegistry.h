// Internal to platform/: the live instances of a drawn component type, in creation order.
#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

namespace fc {

/// Components register in their constructor and leave in their destructor, so the display and
/// the hit test find every instance without walking the scenes. Frame-loop thread only.
template <class T>
class DrawRegistry final {
public:
    static void Add(T* item) { List().push_back(item); }
    static void Remove(T* item) {
        auto& list = List();
        auto it = std::find(list.begin(), list.end(), item);
        if (it != list.end()) list.erase(it);
    }
    static const std::vector<T*>& All() { return List(); }

private:
    static std::vector<T*>& List() {
        static std::vector<T*> list;
        return list;
    }
};

/// A run-wide creation counter: ties in drawing order go to the older component.
inline uint64_t NextDrawSequence() {
    static uint64_t next = 0;
    return ++next;
}

}  // namespace fc
