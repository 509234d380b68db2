/*
 * Lays out UI elements in code on a 640 by 1136 canvas and checks where they land, which control a
 * touch or key reaches, how host overlays take input ahead of the game, and what is drawn and
 * dumped. The fixture holds the engine, the input and a log of pressed control names. Input tests
 * share one path: begin a frame, inject touches or keys, run the event system, then compare the
 * log, the overlay answers and what the input still holds. Layout y points up while screen y
 * points down from the top-left corner, so expected values flip between the two.
 */
#include <gtest/gtest.h>

#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/Engine.h"
#include "platform/host/HostOverlays.h"
#include "platform/input/Input.h"
#include "platform/render/Display.h"
#include "platform/render/OverlayLayout.h"
#include "platform/render/Sprite.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectMask2D.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"
#include "platform/ui/UiDump.h"
#include "platform/ui/UiEventSystem.h"
#include "platform/ui/UiHitTest.h"

namespace fc {
namespace {

// Field order matters, because the tests fill this with bare braces. The size is a size delta,
// added to the area the anchors span: with both anchors at one point it is the size itself, with
// stretched anchors a negative value is a margin. An empty {} means 100 by 100, centred in the
// parent.
struct Layout {
    Vec2 anchorMin{0.5f, 0.5f};
    Vec2 anchorMax{0.5f, 0.5f};
    Vec2 pivot{0.5f, 0.5f};
    Vec2 position;
    Vec2 size{100.0f, 100.0f};
};

// GoogleTest builds a new fixture object for each test, so the engine, input and press log start
// empty. The canvas target size and the overlay list are static and outlive it, which is why SetUp
// sets them again.
class UiTest : public ::testing::Test {
protected:
    void SetUp() override {
        Canvas::SetTargetSize(640, 1136);
        input.Reset();
        HostOverlays::Clear();
        canvasObj = engine.CreateObject("Canvas");
        canvas = canvasObj->AddComponent<Canvas>();
    }
    // Overlay callbacks in these tests capture locals by reference, and the overlay list is
    // static. An overlay left open by a test must go before anything can answer it and write to a
    // dead vector.
    void TearDown() override { HostOverlays::Clear(); }

    // A null parent means the canvas, so top-level elements still lie under one; without a canvas
    // above it an element has no screen rect. Siblings are drawn in creation order, so the order
    // of calls in a test decides which control is on top.
    GameObject* Element(const std::string& name, GameObject* parent, const Layout& l) {
        GameObject* o = engine.CreateObject(name, parent ? parent : canvasObj);
        auto* rt = o->AddComponent<RectTransform>();
        rt->SetAnchorMin(l.anchorMin);
        rt->SetAnchorMax(l.anchorMax);
        rt->SetPivot(l.pivot);
        rt->SetAnchoredPosition(l.position);
        rt->SetSizeDelta(l.size);
        return o;
    }

    // The button logs its control name when pressed, which is the object's name until
    // SetControlName gives another. The handler captures the fixture, so a test that replaces it
    // with SetOnClick also loses the logging unless the new handler does its own.
    Button* AddButton(const std::string& name, GameObject* parent, const Layout& l) {
        GameObject* o = Element(name, parent, l);
        o->AddComponent<Image>();
        auto* b = o->AddComponent<Button>();
        b->SetOnClick([this](const std::string& control) { pressed.push_back(control); });
        return b;
    }

    // Runs one whole frame with a touch beginning at a screen point. BeginFrame comes first to
    // move on from the previous frame's input; injecting before it would mix two frames. The tap's
    // end falls in the next frame that is begun.
    void Tap(Vec2 at) {
        input.BeginFrame();
        input.InjectTap(at);
        UiEventSystem::Process(engine, input);
    }

    Engine engine;
    Input input;
    GameObject* canvasObj = nullptr;
    Canvas* canvas = nullptr;
    std::vector<std::string> pressed;
};

TEST_F(UiTest, RectTransformPlacesElementsAsAnEditorWould) {
    struct Case {
        const char* what;
        Layout layout;
        Rect screen;
    };
    // Expected rects are x, y, width, height with y down. The moved case puts the centre at (320 +
    // 10, 568 - 20) = (330, 548), and taking off half of 200 by 100 gives (230, 498). The
    // bottom-left case has its pivot at the corner, so its top is 1136 - 20 - 50 = 1066. In the
    // stretched case -40 leaves 20 on each side.
    const Case cases[] = {
        {"centred",
         {{0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {200, 100}},
         {220, 518, 200, 100}},
        {"moved up and right",
         {{0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {10, 20}, {200, 100}},
         {230, 498, 200, 100}},
        {"stretched with margins",
         {{0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {-40, -40}},
         {20, 20, 600, 1096}},
        {"bottom-left corner", {{0, 0}, {0, 0}, {0, 0}, {10, 20}, {50, 50}}, {10, 1066, 50, 50}},
        {"top strip", {{0, 1}, {1, 1}, {0.5f, 1}, {0, 0}, {0, 80}}, {0, 0, 640, 80}},
    };
    for (const Case& c : cases) {
        GameObject* o = Element(c.what, nullptr, c.layout);
        EXPECT_EQ(o->GetComponent<RectTransform>()->ScreenRect(), c.screen) << c.what;
    }

    // A parent at half scale shrinks its child and the child's offset about the parent's pivot.
    GameObject* parent =
        Element("parent", nullptr, {{0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {400, 400}});
    parent->SetLocalScale({0.5f, 0.5f, 1.0f});
    GameObject* child =
        Element("child", parent, {{0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {100, 0}, {100, 100}});
    // The offset of 100 and the size of 100 are both halved: the centre lies at 320 + 50 = 370,
    // and half of the 50 wide child to the left of that is 345. Vertically 568 - 25 = 543.
    EXPECT_EQ(child->GetComponent<RectTransform>()->ScreenRect(), (Rect{345, 543, 50, 50}));

    // Moving the object is moving the element.
    child->SetLocalPosition({0.0f, 0.0f, 0.0f});
    EXPECT_EQ(child->GetComponent<RectTransform>()->AnchoredPosition(), Vec2(0.0f, 0.0f));
    EXPECT_EQ(UiHitTest::ScreenCenter(*child), Vec2(320.0f, 568.0f));

    // A reference height scales the whole canvas to the target.
    canvas->SetReferenceHeight(568.0f);
    // 1136 / 568 makes the canvas scale 2, which cancels the parent's own half scale: 400 units
    // are 400 pixels again, centred at (320, 568), hence 120 and 368.
    EXPECT_EQ(parent->GetComponent<RectTransform>()->ScreenRect(), (Rect{120, 368, 400, 400}));

    GameObject* loose = engine.CreateObject("not under a canvas");
    // The rect is optional: with no canvas above it there is no target to place the element on, so
    // callers must check before using the value.
    EXPECT_FALSE(loose->AddComponent<RectTransform>()->ScreenRect());
}

TEST_F(UiTest, HitTestFindsTheTopControlAndSkipsInactiveOnes) {
    // A wide button; a panel image over its right half; a label image that takes no touches;
    // an inactive button; a button whose icon child covers it.
    Button* wide =
        AddButton("WIDE", nullptr, {{0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {400, 100}});
    GameObject* panel =
        Element("panel", nullptr, {{0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {150, 0}, {100, 300}});
    panel->AddComponent<Image>();
    GameObject* label =
        Element("label", nullptr, {{0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 300}, {200, 50}});
    label->AddComponent<Image>()->SetRaycastTarget(false);
    Button* hidden = AddButton("HIDDEN", nullptr,
                               {{0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, -300}, {200, 50}});
    hidden->Object().SetActive(false);
    Button* iconButton = AddButton(
        "ICON", nullptr, {{0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 400}, {100, 100}});
    Element("icon", &iconButton->Object(), {{0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0}})
        ->AddComponent<Image>();

    struct Case {
        const char* what;
        Vec2 point;
        bool overControl;
        Button* button;
    };
    // The wide button spans x 120 to 520 and y 518 to 618, the panel x 420 to 520 and y 418 to
    // 718. At (470, 568) both are hit, and the later panel wins: the touch is over a control but
    // there is no button to press. The icon has no Button of its own, so the hit passes up to the
    // button that is its parent.
    const Case cases[] = {
        {"on the wide button", {200, 568}, true, wide},
        {"on the panel over the button", {470, 568}, true, nullptr},
        {"on the panel beyond the button", {470, 450}, true, nullptr},
        {"on a label that takes no touches", {320, 268}, false, nullptr},
        {"on an inactive button", {320, 868}, false, nullptr},
        {"on a button's icon", {320, 168}, true, iconButton},
        {"on nothing", {20, 20}, false, nullptr},
        {"off the screen (Space)", Input::SPACE_TAP_POSITION, false, nullptr},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(UiHitTest::IsTouchOverControl(engine, c.point), c.overControl) << c.what;
        EXPECT_EQ(UiHitTest::ButtonAt(engine, c.point), c.button) << c.what;
    }

    hidden->Object().SetActive(true);
    EXPECT_EQ(UiHitTest::ButtonAt(engine, {320, 868}), hidden);
    // Both components have to be switched off here, since an enabled image takes touches on its
    // own, as the panel above shows.
    hidden->SetEnabled(false);
    hidden->Object().GetComponent<Image>()->SetEnabled(false);
    EXPECT_FALSE(UiHitTest::IsTouchOverControl(engine, {320, 868})) << "disabled button and image";
    canvas->SetEnabled(false);
    EXPECT_FALSE(UiHitTest::IsTouchOverControl(engine, {200, 568})) << "a disabled canvas";
}

TEST_F(UiTest, MaskClipsTouchesToItsRect) {
    GameObject* list =
        Element("list", nullptr, {{0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {400, 200}});
    list->AddComponent<RectMask2D>();
    // An entry half inside the list (y 468..668 is the list; the entry spans 418..518).
    Button* entry =
        AddButton("ENTRY", list, {{0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 100}, {200, 100}});
    // Both points are inside the entry, but only y 490 is also inside the list's 468 to 668. At y
    // 440 the mask cuts the entry off, until the mask component is disabled and the whole entry
    // can be touched again.
    EXPECT_EQ(UiHitTest::ButtonAt(engine, {320, 490}), entry);
    EXPECT_EQ(UiHitTest::ButtonAt(engine, {320, 440}), nullptr);
    list->GetComponent<RectMask2D>()->SetEnabled(false);
    EXPECT_EQ(UiHitTest::ButtonAt(engine, {320, 440}), entry);
}

TEST_F(UiTest, TouchBeginningOverAButtonPressesItOnce) {
    AddButton("START", nullptr, {{0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {200, 100}});
    Button* renamed = AddButton("object name", nullptr,
                                {{0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 300}, {200, 100}});
    renamed->SetControlName("TIP");

    Tap({320, 568});
    EXPECT_EQ(pressed, std::vector<std::string>{"START"});
    input.BeginFrame();  // the tap's Ended frame presses nothing
    UiEventSystem::Process(engine, input);
    EXPECT_EQ(pressed.size(), 1u);

    // The harness's "press NAME": the centre of the named control, through the real hit test.
    Button* tip = UiHitTest::FindButtonByName(engine, "TIP");
    ASSERT_EQ(tip, renamed);
    // ScreenCenter gives an optional, which holds a value here because the button lies under the
    // canvas. TIP sits 300 units above the centre, so the tap lands at (320, 268).
    Tap(*UiHitTest::ScreenCenter(tip->Object()));
    EXPECT_EQ(pressed.back(), "TIP");
    EXPECT_EQ(UiHitTest::FindButtonByName(engine, "object name"), nullptr);
    EXPECT_EQ(UiHitTest::FindButtonByName(engine, "NOPE"), nullptr);

    // A handler that hides its own button: the next tap there presses nothing.
    renamed->SetOnClick([&](const std::string&) { renamed->Object().SetActive(false); });
    Tap({320, 268});
    Tap({320, 268});
    EXPECT_EQ(pressed.back(), "TIP");
    // The first tap ran the handler and left the object inactive, and lookup by name passes over
    // inactive buttons.
    EXPECT_EQ(UiHitTest::FindButtonByName(engine, "TIP"), nullptr);

    renamed->Object().SetActive(true);
    renamed->SetInteractable(false);
    pressed.clear();
    Tap({320, 268});
    EXPECT_TRUE(pressed.empty()) << "a non-interactable button takes the touch but does not press";
}

TEST_F(UiTest, HostOverlayTakesTheTouchAndAnswersItsButton) {
    AddButton("START", nullptr,
              {{0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0}});  // under the whole screen
    std::vector<int> answers;
    HostOverlays::Show({0, "dialog", "", "Network error", {"OK", "Cancel"}},
                       [&](int i) { answers.push_back(i); });
    // Computes the same layout for the same size and overlay, so that the test can tap a button
    // without knowing its pixels. The snapshot's last entry is the overlay shown last, the one on
    // top.
    const OverlayLayout layout = OverlayLayout::For(640, 1136, HostOverlays::Snapshot().back());
    ASSERT_EQ(layout.buttons.size(), 2u);

    Tap({5, 5});  // outside the box: taken from the game, answers nothing
    EXPECT_TRUE(answers.empty());
    EXPECT_TRUE(pressed.empty());
    EXPECT_EQ(input.TouchCount(), 0);
    EXPECT_TRUE(HostOverlays::Any());

    // Answers are button indexes: the second button, Cancel, gives 1. Answering also closes the
    // overlay, and the touch is removed from the input, so the full-screen START beneath must not
    // see it in this same frame.
    Tap(layout.buttons[1].Center());
    EXPECT_EQ(answers, std::vector<int>{1});
    EXPECT_FALSE(HostOverlays::Any());
    EXPECT_TRUE(pressed.empty()) << "the touch that answered the dialog is not the game's";
    EXPECT_EQ(input.TouchCount(), 0);

    Tap({320, 568});
    EXPECT_EQ(pressed, std::vector<std::string>{"START"});
}

TEST_F(UiTest, KeyPressesTheButtonWithThatShortcutDrawnOnTop) {
    // The home screen's START and the pause control; a popup drawn later with its own CLOSE
    // on Enter; a button with no shortcut.
    Button* start =
        AddButton("START", nullptr, {{0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {200, 80}});
    start->SetShortcut(Key::Enter);
    AddButton("PAUSE", nullptr, {{1, 1}, {1, 1}, {1, 1}, {0, 0}, {80, 80}})->SetShortcut(Key::P);
    AddButton("PLAIN", nullptr, {{0, 0}, {0, 0}, {0, 0}, {0, 0}, {80, 80}});
    GameObject* popup =
        Element("Popup", nullptr, {{0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {400, 400}});
    // CLOSE spans y 688 to 748 and START y 528 to 608, so the two do not overlap on screen. What
    // makes CLOSE win the shared key is that it is drawn later, not that it covers START.
    Button* close =
        AddButton("CLOSE", popup, {{0.5f, 0}, {0.5f, 0}, {0.5f, 0}, {0, 20}, {160, 60}});
    close->SetShortcut(Key::Enter);

    // One frame with the given keys down. The log is emptied first and returned by value, so the
    // result holds just this frame's presses in the order they were made.
    auto keys = [&](std::vector<Key> down) {
        pressed.clear();
        input.BeginFrame();
        for (Key k : down) input.InjectKey(k);
        UiEventSystem::Process(engine, input);
        return pressed;
    };
    using Names = std::vector<std::string>;
    EXPECT_EQ(keys({Key::Enter}), Names{"CLOSE"}) << "the popup's CLOSE is over START";
    EXPECT_EQ(keys({Key::P}), Names{"PAUSE"});
    EXPECT_EQ(keys({Key::P, Key::Enter}), (Names{"PAUSE", "CLOSE"})) << "in the order they went";
    EXPECT_EQ(keys({Key::Enter, Key::Enter}), Names{"CLOSE"}) << "one key down is one press";
    // A button without a shortcut must not count as bound to Key::None, or PLAIN would be pressed
    // here.
    EXPECT_EQ(keys({Key::None}), Names{}) << "no key presses the buttons without a shortcut";
    EXPECT_EQ(keys({}), Names{});

    struct Case {
        const char* what;
        std::function<void(bool)> hideClose;  // true hides, false restores
    };
    // Ways to take CLOSE out of the running, each with its undo. While it is out, Enter must fall
    // through to START; once restored, CLOSE must win again, so that the next case starts from the
    // same state.
    const Case cases[] = {
        {"inactive", [&](bool h) { close->Object().SetActive(!h); }},
        {"inactive parent", [&](bool h) { popup->SetActive(!h); }},
        {"disabled", [&](bool h) { close->SetEnabled(!h); }},
        {"not interactable", [&](bool h) { close->SetInteractable(!h); }},
        {"its shortcut taken away",
         [&](bool h) { h ? close->ClearShortcuts() : close->SetShortcut(Key::Enter); }},
    };
    for (const Case& c : cases) {
        c.hideClose(true);
        EXPECT_EQ(keys({Key::Enter}), Names{"START"}) << "CLOSE " << c.what;
        c.hideClose(false);
        EXPECT_EQ(keys({Key::Enter}), Names{"CLOSE"}) << "CLOSE back from " << c.what;
    }

    // A handler that hides the other Enter button: each key presses one button, chosen before
    // any handler runs.
    close->SetOnClick([&](const std::string& n) {
        pressed.push_back(n);
        popup->SetActive(false);
    });
    // START has the same key, yet it must stay unpressed in the frame in which CLOSE hides the
    // popup. It gets its turn with the next Enter, when the popup is already inactive.
    EXPECT_EQ(keys({Key::Enter}), Names{"CLOSE"});
    EXPECT_EQ(keys({Key::Enter}), Names{"START"});
    // Unlike the back key, an ordinary key stays in the input after it has pressed a button of the
    // game's own UI.
    EXPECT_TRUE(input.KeyDown(Key::Enter)) << "the game still sees the key";
}

TEST_F(UiTest, TheBackKeyClosesThePopupOnTopBeforeTheGameSeesIt) {
    // The home screen has no back control: the game asks before leaving. A popup's CLOSE
    // answers both Enter and the back key.
    AddButton("START", nullptr, {{0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {200, 80}})
        ->SetShortcut(Key::Enter);
    GameObject* popup =
        Element("Popup", nullptr, {{0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {400, 400}});
    Button* close =
        AddButton("CLOSE", popup, {{0.5f, 0}, {0.5f, 0}, {0.5f, 0}, {0, 20}, {160, 60}});
    close->SetShortcut(Key::Enter);
    close->SetShortcut(Key::Back);
    auto back = [&] {
        pressed.clear();
        input.BeginFrame();
        input.InjectBack();
        UiEventSystem::Process(engine, input);
        return pressed;
    };
    using Names = std::vector<std::string>;
    EXPECT_EQ(back(), Names{"CLOSE"});
    // The back key is removed from the input when a button answers it. Otherwise one press would
    // close the popup and also reach the game's own back handling.
    EXPECT_FALSE(input.BackKeyDown()) << "taken from the game";
    popup->SetActive(false);
    EXPECT_EQ(back(), Names{});
    EXPECT_TRUE(input.BackKeyDown()) << "no popup: the game's own back key";
}

TEST_F(UiTest, HostOverlayTakesKeysBeforeTheGame) {
    AddButton("START", nullptr, {{0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0}})
        ->SetShortcut(Key::Enter);
    struct Case {
        const char* what;
        std::vector<std::string> buttons;
        bool enter;
        bool back;
        std::vector<int> answers;
        // The index that the back key answers with. -1, like an index past the end, falls back to
        // the last button: with Yes and No both -1 and 5 give 1.
        int cancel = -1;
    };
    const Case cases[] = {
        {"Enter confirms a dialog", {"Yes", "No"}, true, false, {0}},
        {"Escape refuses a dialog", {"Yes", "No"}, false, true, {1}},
        {"Escape closes a one-button screen", {"Close"}, false, true, {0}},
        {"Enter and Escape together confirm", {"Yes", "No"}, true, true, {0}},
        {"P answers nothing", {"Yes", "No"}, false, false, {}},
        {"keys cannot answer an overlay without buttons", {}, true, true, {}},
        {"Escape takes the screen's close button wherever it is",
         {"Close", "Post"},
         false,
         true,
         {0},
         0},
        {"a cancel button that is not there is the last", {"Yes", "No"}, false, true, {1}, 5},
    };
    for (const Case& c : cases) {
        // An overlay that nothing answered is still open from the case before, and its callback
        // refers to that case's destroyed vector. It has to go before the next frame is processed.
        HostOverlays::Clear();
        pressed.clear();
        std::vector<int> answers;
        HostOverlay overlay{0, "dialog", "", "Leave?", c.buttons};
        overlay.cancelButton = c.cancel;
        HostOverlays::Show(overlay, [&](int i) { answers.push_back(i); });
        input.BeginFrame();
        // P goes down in each case besides the keys under test. No overlay button answers it, so
        // the check that the game sees no key also covers keys the overlay has no use for.
        input.InjectKey(Key::P);
        if (c.enter) input.InjectKey(Key::Enter);
        if (c.back) input.InjectBack();
        UiEventSystem::Process(engine, input);
        EXPECT_EQ(answers, c.answers) << c.what;
        // The overlay closes exactly when it was answered, so it must still be open in the cases
        // that expect no answer.
        EXPECT_EQ(HostOverlays::Any(), c.answers.empty()) << c.what;
        EXPECT_TRUE(pressed.empty()) << c.what << ": the game's START is not pressed";
        EXPECT_TRUE(input.KeysDown().empty()) << c.what << ": the game sees no key";
        EXPECT_FALSE(input.BackKeyDown()) << c.what << ": nor the back key";
    }

    // Two overlays: one Enter answers the top one only.
    HostOverlays::Clear();
    std::vector<std::string> answered;
    HostOverlays::Show({0, "dialog", "", "below", {"OK"}},
                       [&](int) { answered.push_back("below"); });
    HostOverlays::Show({0, "dialog", "", "above", {"OK"}},
                       [&](int) { answered.push_back("above"); });
    input.BeginFrame();
    input.InjectKey(Key::Enter);
    UiEventSystem::Process(engine, input);
    EXPECT_EQ(answered, std::vector<std::string>{"above"});
    EXPECT_TRUE(HostOverlays::Any());
}

TEST_F(UiTest, OverlayButtonsAreFoundByControlNameAndTakeEveryTouchOfTheFrame) {
    AddButton("YES", nullptr, {{0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0}});  // the game's own
    EXPECT_FALSE(UiEventSystem::OverlayControlCenter("YES")) << "no overlay: nothing of its";

    // Control names come from the labels in capitals, so "no" becomes NO, and an index past the
    // last button gives an empty name. Entries in controls replace these names one by one.
    HostOverlay overlay{0, "dialog", "", "Leave?", {"Yes", "no"}};
    EXPECT_EQ(overlay.ControlName(0), "YES");
    EXPECT_EQ(overlay.ControlName(1), "NO");
    EXPECT_EQ(overlay.ControlName(2), "");
    overlay.controls = {"", "REFUSE"};
    EXPECT_EQ(overlay.ControlName(0), "YES") << "an empty entry falls back to the label";
    EXPECT_EQ(overlay.ButtonByControl("REFUSE"), 1);
    EXPECT_EQ(overlay.ButtonByControl("NO"), -1) << "a given name replaces the label's";
    // An empty name matches no button, although the first entry of controls is itself empty.
    EXPECT_EQ(overlay.ButtonByControl(""), -1);

    std::vector<int> answers;
    HostOverlays::Show(overlay, [&](int i) { answers.push_back(i); });
    const OverlayLayout layout = OverlayLayout::For(640, 1136, HostOverlays::Snapshot().back());
    // The lookup covers the overlay's own controls and not the game's, and the centre it returns
    // must lie inside the button that the layout places.
    EXPECT_FALSE(UiEventSystem::OverlayControlCenter("START"));
    const std::optional<Vec2> at = UiEventSystem::OverlayControlCenter("REFUSE");
    ASSERT_TRUE(at);
    EXPECT_TRUE(layout.buttons[1].Contains(*at));

    // The press and a second finger in the same frame: both are the overlay's.
    input.BeginFrame();
    input.InjectTap(*at);
    input.InjectTap({10, 10});
    UiEventSystem::Process(engine, input);
    EXPECT_EQ(answers, std::vector<int>{1});
    EXPECT_EQ(input.TouchCount(), 0);
    EXPECT_TRUE(pressed.empty());
}

TEST_F(UiTest, OverlayIsDrawnOverTheGameWithItsButtons) {
    auto display = Display::Create(true, 640, 1136, "test");
    ASSERT_NE(display, nullptr);
    GameObject* full = Element("white", nullptr, {{0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0}});
    full->AddComponent<Image>();  // a white screen
    display->DrawFrame(engine);
    // Proves the screen is white before the overlay comes, so that the darker pixel read
    // afterwards can only come from the backdrop.
    EXPECT_EQ(display->ReadPixel(5, 5).r, 1.0f);

    HostOverlays::Show({0, "dialog", "Title", "Leave the game?", {"Yes", "No"}}, [](int) {});
    const OverlayLayout layout = OverlayLayout::For(640, 1136, HostOverlays::Snapshot().back());
    display->DrawFrame(engine);
    EXPECT_LT(display->ReadPixel(5, 5).r, 0.5f) << "dimmed backdrop";
    // Samples lie 3 pixels in from the corner, clear of the edge and away from the middle, so they
    // read the plain face and not a label.
    const Rect& b = layout.buttons[0];
    EXPECT_LT(display->ReadPixel(static_cast<int>(b.x + 3), static_cast<int>(b.y + 3)).r, 0.3f)
        << "button face";
    EXPECT_GT(
        display->ReadPixel(static_cast<int>(layout.box.x + 3), static_cast<int>(layout.box.y + 3))
            .r,
        0.9f);
}

TEST_F(UiTest, DumpListsTheActiveTreeWithTextsColoursAndRects) {
    GameObject* panel = Element("Panel", nullptr, {});
    panel->AddComponent<Image>()->SetColor({1.0f, 0.0f, 0.0f, 0.5f});
    // A strip across the panel's top edge: its width follows the panel, it is 30 high, and y -10
    // moves it down. With the panel's top at 518 it starts at 528.
    GameObject* score = Element("Score", panel, {{0, 1}, {1, 1}, {0.5f, 1}, {0, -10}, {0, 30}});
    score->AddComponent<Text>()->SetText("BEST 12");
    engine.CreateObject("NoLayout", panel);  // no RectTransform: fills the panel
    GameObject* popup =
        Element("Popup", nullptr, {{0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 300}, {200, 50}});
    Element("Inside", popup, {});
    popup->SetActive(false);
    AddButton("START", nullptr, {{0, 0}, {0, 0}, {0, 0}, {10, 20}, {120, 60}});

    // The dump is const, and indexing a const json with a missing key or position is undefined.
    // The sizes are therefore asserted before the children are read. The dump must also outlive
    // the cases below, which hold references into it.
    const nlohmann::json dump = DumpUi(engine);
    EXPECT_EQ(dump["screen"], nlohmann::json::parse("[640, 1136]"));
    ASSERT_EQ(dump["children"].size(), 1u);
    const nlohmann::json& root = dump["children"][0];
    EXPECT_EQ(root["name"], "Canvas");
    ASSERT_EQ(root["children"].size(), 3u);
    const nlohmann::json& panelNode = root["children"][0];
    // Colours are written as red, green, blue, alpha in two hex digits each. Alpha 0.5 is 127.5 of
    // 255, rounded up to 128, which is 80 in hex.
    EXPECT_EQ(panelNode["color"], "ff000080");
    ASSERT_EQ(panelNode["children"].size(), 2u);
    EXPECT_EQ(panelNode["children"][0]["text"], "BEST 12");
    EXPECT_EQ(panelNode["children"][0]["color"], "000000ff");
    // An inactive object is still listed with its own rect, but its subtree is left out: Inside
    // exists under Popup and does not appear.
    EXPECT_EQ(root["children"][1]["active"], false);
    EXPECT_TRUE(root["children"][1]["children"].empty());
    EXPECT_EQ(root["children"][2]["button"], "START");

    // Rectangles in render pixels from the top-left corner, as drawn.
    struct Case {
        const char* what;
        const nlohmann::json& node;
        const char* rect;
    };
    // The popup's centre is 300 above the middle, at y 268, so its top is 268 - 25 = 243. START's
    // bottom edge is 20 above the screen's, which puts its top at 1136 - 20 - 60 = 1056.
    const Case cases[] = {
        {"the canvas covers the rendering", root, "[0, 0, 640, 1136]"},
        {"a centred panel", panelNode, "[270, 518, 100, 100]"},
        {"a strip 10 below the panel's top", panelNode["children"][0], "[270, 528, 100, 30]"},
        {"an object without layout fills its parent", panelNode["children"][1],
         "[270, 518, 100, 100]"},
        {"an inactive popup keeps its rect", root["children"][1], "[220, 243, 200, 50]"},
        {"bottom-left, y measured down", root["children"][2], "[10, 1056, 120, 60]"},
    };
    for (const Case& c : cases) EXPECT_EQ(c.node["rect"], nlohmann::json::parse(c.rect)) << c.what;

    // A reference height scales every rect, the screen stays the rendering's size.
    canvas->SetReferenceHeight(568.0f);
    const nlohmann::json scaled = DumpUi(engine);
    EXPECT_EQ(scaled["screen"], nlohmann::json::parse("[640, 1136]"));
    // At scale 2 the 100 unit panel is 200 pixels wide and high, so its corner is at (320 - 100,
    // 568 - 100).
    EXPECT_EQ(scaled["children"][0]["children"][0]["rect"],
              nlohmann::json::parse("[220, 468, 200, 200]"));
}

}  // namespace
}  // namespace fc
