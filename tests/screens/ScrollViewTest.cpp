/*
 * Exercises a scroll list whose items share their parent with a header that must never be counted,
 * indexed or removed as an item. The constructor builds the list, its content and the header in a
 * private engine, and NewItem supplies loose objects for AddItem to adopt. Removal has two stages
 * that the tests check apart: the list forgets an item at once, while the object lives until the
 * engine's next Step.
 */
#include "screens/ScrollView.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/core/Engine.h"
#include "platform/ui/RectTransform.h"

namespace {

constexpr float FRAME = fc::Time::FIXED_FRAME;

class ScrollViewTest : public ::testing::Test {
protected:
    ScrollViewTest() {
        fc::GameObject* list = m_engine.CreateObject("List");
        m_content = m_engine.CreateObject("Content", list)->AddComponent<fc::RectTransform>();
        // Neither number is one that ScrollMove is expected to produce, so a kept x and a replaced
        // y both show up.
        m_content->SetAnchoredPosition({37.0f, 12.0f});
        // Part of the content's own layout, not an item.
        m_header = m_engine.CreateObject("Header", &m_content->Object());
        m_view = list->AddComponent<ScrollView>();
        m_view->SetContent(m_content);
    }
    fc::GameObject* NewItem(const char* name) {
        fc::GameObject* item = m_engine.CreateObject(name);
        item->AddComponent<fc::RectTransform>();
        // Scale and position both differ from the defaults, so the tests can see that AddItem
        // resets the first and leaves the second alone.
        item->SetLocalScale({2.0f, 0.5f, 1.0f});
        item->SetLocalPosition({5.0f, -207.0f, 0.0f});
        return item;
    }

    fc::Engine m_engine;
    fc::RectTransform* m_content = nullptr;
    fc::GameObject* m_header = nullptr;
    ScrollView* m_view = nullptr;
};

TEST_F(ScrollViewTest, ScrollMoveSetsTheContentHeightByLevelAndKeepsX) {
    // The expected height is (level - 2) * 207: level 0 gives -414 and level 3 gives 207. Level -1
    // gives -621, so levels outside the usual range are not clamped.
    const struct {
        int level;
        float y;
    } cases[] = {{0, -414.0f}, {1, -207.0f}, {2, 0.0f}, {3, 207.0f}, {-1, -621.0f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.level);
        m_view->ScrollMove(c.level);
        EXPECT_EQ(m_content->AnchoredPosition(), (fc::Vec2{37.0f, c.y}));
    }
}

TEST_F(ScrollViewTest, AddItemPutsTheItemUnderTheContentAtScaleOneWithoutPlacingIt) {
    fc::GameObject* a = NewItem("A");
    fc::GameObject* b = NewItem("B");
    m_view->AddItem(a);
    m_view->AddItem(b);
    EXPECT_EQ(m_view->GetChildCount(), 2);
    EXPECT_EQ(m_view->GetItem(0), a);
    EXPECT_EQ(m_view->GetItem(1), b);
    for (fc::GameObject* item : {a, b}) {
        EXPECT_EQ(item->Parent(), &m_content->Object());
        EXPECT_EQ(item->LocalScale(), (fc::Vec3{1.0f, 1.0f, 1.0f}));
        EXPECT_EQ(item->LocalPosition(), (fc::Vec3{5.0f, -207.0f, 0.0f}));
    }
    EXPECT_EQ(m_content->Object().ChildCount(), 3u) << "the header is no item";
}

TEST_F(ScrollViewTest, RemovingFromAnEmptyListChangesNothing) {
    // The header is the content's first child here, so index 0 must not be resolved against the
    // raw child list.
    m_view->RemoveItem(0);
    m_view->RemoveAllItem();
    m_engine.Step(FRAME);
    EXPECT_EQ(m_view->GetChildCount(), 0);
    EXPECT_EQ(m_content->Object().ChildCount(), 1u);
    EXPECT_FALSE(m_header->IsDestroyPending());
}

TEST_F(ScrollViewTest, RemovedItemsAreDestroyedAtTheEndOfTheFrame) {
    // A Ref turns false once its object is destroyed, where a plain pointer would dangle after the
    // Step.
    std::vector<fc::Ref<fc::GameObject>> items;
    for (const char* name : {"A", "B", "C", "D"}) {
        items.emplace_back(NewItem(name));
        m_view->AddItem(items.back().Get());
    }
    m_view->RemoveItem(1);
    EXPECT_EQ(m_view->GetChildCount(), 3);
    // With B removed, index 1 already means C, which is items[2], although B still exists.
    EXPECT_EQ(m_view->GetItem(1), items[2].Get());
    ASSERT_TRUE(items[1]) << "still there until the frame ends";
    EXPECT_TRUE(items[1]->IsDestroyPending());
    m_engine.Step(FRAME);
    EXPECT_FALSE(items[1]);

    m_view->RemoveAllItem();
    EXPECT_EQ(m_view->GetChildCount(), 0);
    m_engine.Step(FRAME);
    for (size_t i = 0; i < items.size(); ++i) EXPECT_FALSE(items[i]) << "item " << i;
    EXPECT_EQ(m_content->Object().ChildCount(), 1u);
    EXPECT_FALSE(m_header->IsDestroyPending());

    m_view->AddItem(NewItem("E"));
    EXPECT_EQ(m_view->GetChildCount(), 1) << "the list takes items again";
}

}  // namespace
