// The container of a scrolling list; it owns the item objects put under its content.
#pragma once

#include <vector>

#include "platform/core/Behaviour.h"

namespace fc {
class GameObject;
class RectTransform;
}  // namespace fc

/// Items are kept in the order they were added and destroyed when removed. It does not
/// arrange them: their layout belongs to the content rectangle (a pitch of ITEM_PITCH, which
/// ScrollMove assumes). Indexes run from 0 to GetChildCount() - 1. Frame loop only.
class ScrollView final : public fc::Behaviour {
public:
    static constexpr int ITEM_PITCH = 207;

    /// The list's content rectangle (set by the scene).
    void SetContent(fc::RectTransform* contentTr) { m_contentTr = contentTr; }

    /// Moves `item` under the content rectangle at scale 1 and appends it; does not place it.
    void AddItem(fc::GameObject* item);
    fc::GameObject* GetItem(int index) const;
    /// Destroys the item at `index`; an empty list is left as it is.
    void RemoveItem(int index);
    /// Destroys every item in list order and empties the list.
    void RemoveAllItem();
    int GetChildCount() const { return static_cast<int>(m_itemList.size()); }
    /// Scrolls the content so that level 2 is at 0, each level ITEM_PITCH further up.
    void ScrollMove(int level);

private:
    fc::RectTransform* m_contentTr = nullptr;
    std::vector<fc::GameObject*> m_itemList;
};
