/*
 * Drives a scrolling list of buttons with simulated touches and checks when a touch counts as a
 * press and when as a scroll. The fixture builds the object tree once per test. Frame then passes
 * touches from the input state through the UI events to an engine step, and Drag strings such
 * frames into a gesture. Tests read the outcome from the content's offset and from the names the
 * buttons record.
 */
#include "platform/ui/ScrollRect.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/core/Engine.h"
#include "platform/input/Input.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectMask2D.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/UiEventSystem.h"
#include "platform/ui/VerticalLayout.h"

namespace fc {
namespace {

// A 400 x 400 list in the middle of a 640 x 1136 rendering, eight entries 100 apart: the
// content reaches 400 below the viewport. Entry i's centre starts at y 368 + 100 i + 45.
class ScrollRectTest : public ::testing::Test {
protected:
    void SetUp() override {
        Canvas::SetTargetSize(640, 1136);
        // The input state is shared by the whole process, so a touch left by an earlier test must
        // not reach this one.
        Input::Get().Reset();
        GameObject* canvas = engine.CreateObject("Canvas");
        canvas->AddComponent<Canvas>();
        GameObject* view = Element("View", canvas, {0.5f, 0.5f}, {0.5f, 0.5f}, {400, 400});
        view->AddComponent<RectMask2D>();
        // Anchor and pivot both sit at the top centre, so the content hangs from the viewport's
        // top edge. Its own height starts at 0; the eight rows of the layout account for 800, of
        // which 400 do not fit.
        GameObject* content = Element("Content", view, {0.5f, 1.0f}, {0.5f, 1.0f}, {400, 0});
        content->AddComponent<VerticalLayout>()->SetPitch(100.0f);
        for (int i = 1; i <= 8; ++i) {
            GameObject* o =
                Element("GAME" + std::to_string(i), content, {0.5f, 1.0f}, {0.5f, 1.0f}, {380, 90});
            o->AddComponent<Image>();
            o->AddComponent<Button>()->SetOnClick(
                [this](const std::string& n) { pressed.push_back(n); });
        }
        contentTr = content->GetComponent<RectTransform>();
        list = view->AddComponent<ScrollRect>();
        list->SetContent(contentTr);
        // A first frame without touches, so that tests start from a tree the engine has already
        // stepped.
        Frame();
    }
    void TearDown() override { Input::Get().Reset(); }

    GameObject* Element(const std::string& name, GameObject* parent, Vec2 anchor, Vec2 pivot,
                        Vec2 size) {
        GameObject* o = engine.CreateObject(name, parent);
        auto* rt = o->AddComponent<RectTransform>();
        rt->SetAnchor(anchor);
        rt->SetPivot(pivot);
        rt->SetSizeDelta(size);
        return o;
    }
    // One host frame; `touch` runs after the input frame began.
    void Frame(const std::function<void()>& touch = {}) {
        // The order matters: a touch must arrive after the input frame begins and before the
        // events are processed, or this frame's dispatch would not see it.
        Input::Get().BeginFrame();
        if (touch) touch();
        UiEventSystem::Process(engine, Input::Get());
        engine.Step(Time::FIXED_FRAME);
    }
    // A finger down at `from`, moved to `to` over `frames`, then lifted.
    void Drag(Vec2 from, Vec2 to, int frames) {
        constexpr int64_t FINGER = 7;
        Frame([&] { Input::Get().PressTouch(FINGER, from); });
        // Equal steps along the line: 150 units over 10 frames move the finger 15 a frame. With 0
        // frames the loop is skipped, so nothing is divided by zero and the gesture is a plain
        // tap.
        for (int i = 1; i <= frames; ++i)
            Frame([&] {
                Input::Get().MoveTouch(FINGER, from + (to - from) * (float(i) / float(frames)));
            });
        Frame([&] { Input::Get().ReleaseTouch(FINGER, to); });
        Frame();
    }
    float Offset() const { return contentTr->AnchoredPosition().y; }

    Engine engine;
    // Both pointers are borrowed from objects created through the engine, so the fixture does not
    // delete them.
    RectTransform* contentTr = nullptr;
    ScrollRect* list = nullptr;
    std::vector<std::string> pressed;
};

// The cases bracket the allowed movement without fixing it: a shift of about 6 units still
// presses, one of 12 does not. Only the recorded names are cleared between cases, so any scrolling
// would carry over to the next.
TEST_F(ScrollRectTest, AnEntryPressesOnReleaseAndOnlyIfTheTouchStayedPut) {
    const struct {
        const char* what;
        Vec2 moveBy;
        std::vector<std::string> pressed;
    } cases[] = {
        {"a tap", {0, 0}, {"GAME1"}},
        {"a finger that wobbles", {3, -5}, {"GAME1"}},
        {"a short drag", {0, -12}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        pressed.clear();
        Frame([] { Input::Get().PressTouch(1, {320, 413}); });
        EXPECT_TRUE(pressed.empty()) << "not on touch-down";
        Frame([&] { Input::Get().MoveTouch(1, Vec2{320, 413} + c.moveBy); });
        Frame([&] { Input::Get().ReleaseTouch(1, Vec2{320, 413} + c.moveBy); });
        Frame();
        EXPECT_EQ(pressed, c.pressed);
    }
}

TEST_F(ScrollRectTest, ADragScrollsWithTheFingerWithinTheContentAndPressesNothing) {
    EXPECT_FLOAT_EQ(list->MaxOffset(), 400.0f);
    // Offsets build up from drag to drag. Moving up 150 gives 150, a further 400 would give 550
    // but stops at 400, and moving down 360 twice gives 40 and then 0.
    Drag({320, 700}, {320, 550}, 10);
    EXPECT_FLOAT_EQ(Offset(), 150.0f);
    Drag({320, 700}, {320, 300}, 10);
    EXPECT_FLOAT_EQ(Offset(), 400.0f) << "held at the last entry";
    Drag({320, 400}, {320, 760}, 10);
    EXPECT_FLOAT_EQ(Offset(), 40.0f);
    Drag({320, 400}, {320, 760}, 10);
    EXPECT_FLOAT_EQ(Offset(), 0.0f) << "held at the first entry";
    EXPECT_TRUE(pressed.empty());

    // Scrolled to the end, GAME1 lies above the viewport: its old place now shows GAME5, and a
    // tap outside the viewport meets no entry at all.
    Drag({320, 700}, {320, 200}, 10);
    pressed.clear();
    Drag({320, 413}, {320, 413}, 0);
    // GAME5 starts with its centre at 368 + 400 + 45 = 813, and the offset of 400 brings it to
    // 413, where the finger taps.
    EXPECT_EQ(pressed, std::vector<std::string>{"GAME5"});
    pressed.clear();
    // At this offset GAME4 spans y 268 to 358, so the tap at 300 does land on its rectangle. It
    // lies above the viewport's top edge at 368, though, and must not press it.
    Drag({320, 300}, {320, 300}, 0);
    EXPECT_TRUE(pressed.empty());
}

}  // namespace
}  // namespace fc
