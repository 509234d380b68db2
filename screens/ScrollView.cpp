/*
 * Keeps a list of item objects in step with a content rectangle: adding reparents an object and
 * appends it, removing destroys it and drops its pointer. Scrolling moves only the content
 * rectangle, not the items.
 */
#include "screens/ScrollView.h"

#include <cassert>

#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/ui/RectTransform.h"

void ScrollView::AddItem(fc::GameObject* item) {
    if (!item) return;
    if (m_contentTr) item->SetParent(&m_contentTr->Object());
    item->SetLocalScale({1.0f, 1.0f, 1.0f});
    m_itemList.push_back(item);
}

fc::GameObject* ScrollView::GetItem(int index) const {
    // A build with asserts stops here on a bad index; with NDEBUG the test below returns null
    // instead.
    assert(index >= 0 && index < GetChildCount());
    if (index < 0 || index >= GetChildCount()) return nullptr;
    return m_itemList[static_cast<size_t>(index)];
}

void ScrollView::RemoveItem(int index) {
    if (m_itemList.empty()) return;
    assert(index >= 0 && index < GetChildCount());
    if (index < 0 || index >= GetChildCount()) return;
    GetEngine().Destroy(m_itemList[static_cast<size_t>(index)]);
    // Later items move down by one: after removing index 1, the former item 2 is at index 1.
    m_itemList.erase(m_itemList.begin() + index);
}

void ScrollView::RemoveAllItem() {
    if (m_itemList.empty()) return;
    for (fc::GameObject* item : m_itemList) GetEngine().Destroy(item);
    m_itemList.clear();
}

void ScrollView::ScrollMove(int level) {
    if (!m_contentTr) return;
    const fc::Vec2 pos = m_contentTr->AnchoredPosition();
    // Level 5 gives 5 * 207 - 414 = 621, and level 0 gives -414; the horizontal position is kept.
    m_contentTr->SetAnchoredPosition(
        {pos.x, static_cast<float>(level * ITEM_PITCH - 2 * ITEM_PITCH)});
}
