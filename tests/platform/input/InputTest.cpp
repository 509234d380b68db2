/*
 * Feeds made-up SDL events through Display::PollEvents into an Input and checks the touches, keys
 * and window changes that come out. One call of Frame is one frame: it drains SDL's queue and
 * moves touches on through their phases, so the number of Frame calls between two checks matters.
 * The Inject methods bypass the queue and show their effect in the current frame. Taps, crowds of
 * fingers, shortcut keys, loss of focus and touches taken by an overlay are all covered this way.
 */
#include "platform/input/Input.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <memory>

#include "platform/render/Display.h"

namespace fc {
namespace {

// Platform events pushed into SDL's queue and read back through the real poll, as a
// headless run of 640 x 1136 render pixels reads them.
class InputTest : public ::testing::Test {
protected:
    void SetUp() override {
        display = Display::Create(true, 640, 1136, "test");
        ASSERT_NE(display, nullptr);
        // Creating the display may queue events of its own; dropping them leaves the first Frame
        // with only what the test pushed.
        SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    }

    // Hands back the quit and pause changes of this poll; touches and keys are read from the
    // shared input object instead.
    Display::Events Frame() { return display->PollEvents(input); }

    static void Mouse(Uint32 type, int x, int y, Uint32 which = 0) {
        SDL_Event e{};
        e.type = type;
        // SDL_Event is a union, so the fields have to be written through the member that belongs
        // to the event type.
        if (type == SDL_MOUSEMOTION) {
            e.motion.x = x;
            e.motion.y = y;
            e.motion.state = SDL_BUTTON_LMASK;
            e.motion.which = which;
        } else {
            e.button.button = SDL_BUTTON_LEFT;
            e.button.x = x;
            e.button.y = y;
            e.button.which = which;
        }
        SDL_PushEvent(&e);
    }
    // Positions are fractions of the window from 0 to 1, as SDL reports fingers, not pixels as in
    // Mouse.
    static void Finger(Uint32 type, SDL_FingerID id, float x, float y) {
        SDL_Event e{};
        e.type = type;
        e.tfinger.fingerId = id;
        e.tfinger.x = x;
        e.tfinger.y = y;
        SDL_PushEvent(&e);
    }
    // A repeat other than zero marks the events SDL sends while a key is held down.
    static void Key(Uint32 type, SDL_Keycode sym, Uint8 repeat = 0) {
        SDL_Event e{};
        e.type = type;
        e.key.keysym.sym = sym;
        e.key.repeat = repeat;
        SDL_PushEvent(&e);
    }

    Input input;
    std::unique_ptr<Display> display;
};

TEST_F(InputTest, MouseTouchGoesThroughItsPhases) {
    Mouse(SDL_MOUSEBUTTONDOWN, 100, 200);
    Frame();
    ASSERT_EQ(input.TouchCount(), 1);
    EXPECT_EQ(input.GetTouch(0).phase, TouchPhase::Began);
    EXPECT_EQ(input.GetTouch(0).position, Vec2(100.0f, 200.0f));

    Frame();
    EXPECT_EQ(input.GetTouch(0).phase, TouchPhase::Stationary);

    Mouse(SDL_MOUSEMOTION, 120, 260);
    Frame();
    EXPECT_EQ(input.GetTouch(0).phase, TouchPhase::Moved);
    EXPECT_EQ(input.GetTouch(0).position, Vec2(120.0f, 260.0f));

    Mouse(SDL_MOUSEBUTTONUP, 130, 270);
    Frame();
    // A lifted touch is still counted for the one frame in which it reads Ended, and is gone in
    // the next.
    ASSERT_EQ(input.TouchCount(), 1);
    EXPECT_EQ(input.GetTouch(0).phase, TouchPhase::Ended);

    Frame();
    EXPECT_EQ(input.TouchCount(), 0);
}

TEST_F(InputTest, QuickTapIsSeenAsBeganThenEnded) {
    // Press and release arrive in the same poll. The release is held back a frame, because
    // otherwise the game would never see the touch begin.
    Mouse(SDL_MOUSEBUTTONDOWN, 10, 10);
    Mouse(SDL_MOUSEBUTTONUP, 10, 10);
    Frame();
    ASSERT_EQ(input.TouchCount(), 1);
    EXPECT_EQ(input.GetTouch(0).phase, TouchPhase::Began);
    Frame();
    EXPECT_EQ(input.GetTouch(0).phase, TouchPhase::Ended);
    Frame();
    EXPECT_EQ(input.TouchCount(), 0);

    input.InjectTap({320.0f, 568.0f});  // the harness's tap, within the current frame
    ASSERT_EQ(input.TouchCount(), 1);
    EXPECT_EQ(input.GetTouch(0).phase, TouchPhase::Began);
    Frame();
    EXPECT_EQ(input.GetTouch(0).phase, TouchPhase::Ended);
    Frame();
    EXPECT_EQ(input.TouchCount(), 0);
}

TEST_F(InputTest, FingersMapToRenderPixelsAndTheFirstTouchStaysFirst) {
    Finger(SDL_FINGERDOWN, 7, 0.5f, 0.25f);
    Mouse(SDL_MOUSEBUTTONDOWN, 320, 284, SDL_TOUCH_MOUSEID);  // the same touch as a mouse: ignored
    Frame();
    ASSERT_EQ(input.TouchCount(), 1);
    EXPECT_EQ(input.GetTouch(0).fingerId, 7);
    // 0.5 of 640 is 320 and 0.25 of 1136 is 284, the same spot as the mouse press that was
    // ignored.
    EXPECT_EQ(input.GetTouch(0).position, Vec2(320.0f, 284.0f));

    Finger(SDL_FINGERDOWN, 9, 0.1f, 0.1f);
    Frame();
    ASSERT_EQ(input.TouchCount(), 2);
    EXPECT_EQ(input.GetTouch(0).fingerId, 7);
    EXPECT_EQ(input.GetTouch(0).phase, TouchPhase::Stationary);
    EXPECT_EQ(input.GetTouch(1).phase, TouchPhase::Began);

    Finger(SDL_FINGERUP, 7, 0.5f, 0.25f);
    // The first frame reports finger 7 as Ended, the second drops it; only then does finger 9 move
    // up to index 0.
    Frame();
    Frame();
    ASSERT_EQ(input.TouchCount(), 1);
    EXPECT_EQ(input.GetTouch(0).fingerId, 9);
    EXPECT_EQ(input.GetTouch(5).fingerId, 0) << "out of range gives a default touch";
}

TEST_F(InputTest, BackKeySpaceAndWindowEvents) {
    for (SDL_Keycode back : {SDLK_ESCAPE, SDLK_AC_BACK}) {
        Key(SDL_KEYDOWN, back);
        Frame();
        EXPECT_TRUE(input.BackKeyDown()) << back;
        Key(SDL_KEYDOWN, back, 1);  // held: auto-repeat is not another press
        Frame();
        EXPECT_FALSE(input.BackKeyDown()) << back;
        Key(SDL_KEYUP, back);
        Frame();
    }
    input.InjectBack();
    // An injected back press counts without a frame in between and is cleared by the next one.
    EXPECT_TRUE(input.BackKeyDown());
    Frame();
    EXPECT_FALSE(input.BackKeyDown());

    Key(SDL_KEYDOWN, SDLK_SPACE);
    Frame();
    ASSERT_EQ(input.TouchCount(), 1);
    EXPECT_EQ(input.GetTouch(0).phase, TouchPhase::Began);
    EXPECT_EQ(input.GetTouch(0).position, Input::SPACE_TAP_POSITION);
    Key(SDL_KEYUP, SDLK_SPACE);
    Frame();
    EXPECT_EQ(input.GetTouch(0).phase, TouchPhase::Ended);

    // Focus lost with the button held: the touch ends, though its up never comes.
    Mouse(SDL_MOUSEBUTTONDOWN, 10, 10);
    // Two frames take the touch past Began, so the Ended checked below can only come from the loss
    // of focus.
    Frame();
    Frame();
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.event = SDL_WINDOWEVENT_FOCUS_LOST;
    SDL_PushEvent(&e);
    // The same event object can be changed and pushed again because SDL_PushEvent copies it into
    // the queue.
    e.window.event = SDL_WINDOWEVENT_FOCUS_GAINED;
    SDL_PushEvent(&e);
    e.type = SDL_QUIT;
    SDL_PushEvent(&e);
    const Display::Events events = Frame();
    // Losing and regaining focus within one frame is not collapsed to the final state: both
    // changes come out, in order.
    EXPECT_EQ(events.pauseChanges, (std::vector<bool>{true, false}));
    EXPECT_TRUE(events.quit);
    EXPECT_EQ(input.GetTouch(0).phase, TouchPhase::Ended);
    // The quit request is reported by one poll only, and the touch that ended is dropped in the
    // same step.
    EXPECT_FALSE(Frame().quit);
    EXPECT_EQ(input.TouchCount(), 0);
}

TEST_F(InputTest, ReturnKeypadEnterAndPAreShortcutKeysForOneFrame) {
    struct Case {
        SDL_Keycode sym;
        fc::Key key;  // Key alone is the fixture's key-event helper
    };
    const Case cases[] = {
        {SDLK_RETURN, fc::Key::Enter}, {SDLK_KP_ENTER, fc::Key::Enter}, {SDLK_p, fc::Key::P}};
    for (const Case& c : cases) {
        Key(SDL_KEYDOWN, c.sym);
        Frame();
        EXPECT_TRUE(input.KeyDown(c.key)) << c.sym;
        EXPECT_EQ(input.KeysDown(), std::vector<fc::Key>{c.key}) << c.sym;
        EXPECT_FALSE(input.BackKeyDown()) << c.sym;
        EXPECT_EQ(input.TouchCount(), 0) << c.sym << ": not a tap";
        Key(SDL_KEYDOWN, c.sym, 1);  // held
        Frame();
        EXPECT_FALSE(input.KeyDown(c.key)) << c.sym;
        Key(SDL_KEYUP, c.sym);
        Frame();
    }
    Key(SDL_KEYDOWN, SDLK_a);
    Frame();
    EXPECT_TRUE(input.KeysDown().empty()) << "other keys are no shortcut";

    input.InjectKey(fc::Key::P);
    input.InjectKey(fc::Key::None);
    input.InjectKey(fc::Key::Enter);
    // The None key is left out of the list, and the others keep the order in which they were
    // injected.
    EXPECT_EQ(input.KeysDown(), (std::vector<fc::Key>{fc::Key::P, fc::Key::Enter}));
    EXPECT_FALSE(input.KeyDown(fc::Key::None));
    Frame();
    EXPECT_TRUE(input.KeysDown().empty());
}

// A touch a host overlay took is not the game's, by index or by finger.
TEST_F(InputTest, TakenTouchIsHiddenByFingerToo) {
    Finger(SDL_FINGERDOWN, 7, 0.5f, 0.5f);
    Finger(SDL_FINGERDOWN, 8, 0.25f, 0.5f);
    Frame();
    // Finger 7 went down first, so it is the one taken. Finger 8 then answers at index 0.
    ASSERT_TRUE(input.ConsumeFirstBegan());
    EXPECT_FALSE(input.TouchOf(7));
    ASSERT_TRUE(input.TouchOf(8));
    EXPECT_EQ(input.TouchOf(8)->position, input.GetTouch(0).position);
    // The finger is still down in the next frame and has to stay hidden there too.
    Frame();
    EXPECT_FALSE(input.TouchOf(7));
}

// A crowd of fingers in one frame: every one is delivered, in the order it went down, through
// its phases; a finger lifted and put down again in the frame counts once, as the new touch.
TEST_F(InputTest, TwentyThousandTouchesInOneFrameAreAllDelivered) {
    // The ids below are all different, since 1000003 is a prime larger than N that does not divide
    // 7919. The smallest is 5, for i = 0.
    constexpr int N = 20000;
    // Ids far apart and out of order; positions exact in binary so the render pixels compare.
    auto id = [](int i) { return static_cast<SDL_FingerID>((i * 7919LL) % 1000003 + 5); };
    // Multiples of 1/64 are exact in a float, and so are the pixels: one step is 10 across and
    // 17.75 down.
    auto nx = [](int i) { return static_cast<float>(i % 64) / 64.0f; };
    auto ny = [](int i) { return static_cast<float>(i / 64 % 64) / 64.0f; };
    for (int i = 0; i < N; ++i) Finger(SDL_FINGERDOWN, id(i), nx(i), ny(i));
    Finger(SDL_FINGERUP, id(3), nx(3), ny(3));
    Finger(SDL_FINGERDOWN, id(3), 0.5f, 0.5f);  // again: now the last touch
    Frame();
    ASSERT_EQ(input.TouchCount(), N);
    // Finger 3 now sits at the end, so it is skipped and seen runs one behind i from there on.
    for (int i = 0, seen = 0; i < N; ++i) {
        if (i == 3) continue;
        const Touch t = input.GetTouch(seen++);
        ASSERT_EQ(t.fingerId, id(i)) << i;
        ASSERT_EQ(t.position, Vec2(nx(i) * 640.0f, ny(i) * 1136.0f)) << i;
        ASSERT_EQ(t.phase, TouchPhase::Began) << i;
    }
    EXPECT_EQ(input.GetTouch(N - 1).fingerId, id(3));
    EXPECT_EQ(input.GetTouch(N - 1).position, Vec2(320.0f, 568.0f));
    EXPECT_EQ(input.AllTouches().size(), static_cast<size_t>(N));
    // A finger's touch by its id: the new press, not the lifted one; none for a stranger.
    ASSERT_TRUE(input.TouchOf(id(3)));
    EXPECT_EQ(input.TouchOf(id(3))->position, Vec2(320.0f, 568.0f));
    // Finger 10000 is found at index 9999, because finger 3 left its place before it.
    EXPECT_EQ(input.TouchOf(id(N / 2))->position, input.GetTouch(N / 2 - 1).position);
    // No finger has the id 4, as the ids start at 5.
    EXPECT_FALSE(input.TouchOf(4));

    // Even fingers lift, odd ones move.
    for (int i = 0; i < N; ++i)
        Finger(i % 2 ? SDL_FINGERMOTION : SDL_FINGERUP, id(i), 0.25f, 0.75f);
    Frame();
    ASSERT_EQ(input.TouchCount(), N);
    for (int k = 0; k < N; ++k) {
        const Touch t = input.GetTouch(k);
        // Turns a list index back into a finger number. Indexes 0 to 2 are unchanged, 3 means
        // finger 4, 19998 means finger 19999, and the last index, 19999, is finger 3.
        const int i = k == N - 1 ? 3 : (k < 3 ? k : k + 1);
        ASSERT_EQ(t.fingerId, id(i)) << k;
        ASSERT_EQ(t.phase, i % 2 ? TouchPhase::Moved : TouchPhase::Ended) << k;
        // 0.25 of 640 is 160 and 0.75 of 1136 is 852; lifted fingers take the position of their
        // release too.
        ASSERT_EQ(t.position, Vec2(160.0f, 852.0f)) << k;
    }
    Frame();
    ASSERT_EQ(input.TouchCount(), N / 2);
    for (int k = 0; k < N / 2; ++k) {
        ASSERT_EQ(input.GetTouch(k).phase, TouchPhase::Stationary) << k;
        // Only the odd fingers remain, with 3 at the end. Index 0 is finger 1, index 1 is finger 5
        // by 2 * k + 3, index 9998 is finger 19999 and index 9999 is finger 3.
        ASSERT_EQ(input.GetTouch(k).fingerId, id(k == 0 ? 1 : k == N / 2 - 1 ? 3 : 2 * k + 3)) << k;
    }
    input.ReleaseAll();
    // Two frames again: released touches need one to read Ended and one to disappear.
    Frame();
    Frame();
    EXPECT_EQ(input.TouchCount(), 0);
}

}  // namespace
}  // namespace fc
