// The autoplay bot: plays the game by tapping, from what a player sees on the screen.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/Math.h"

class BlockLine;
class PlayScene;
namespace fc {
class Engine;
}

/// Reads the scene the way a player looks at it (where the character is and how fast it
/// moves, where the ice stretches of the lines above lie, which blocks are solid, where the
/// camera areas are) and taps through fc::Input::InjectTap, as a finger would. On the home
/// screen it presses "START" once the screen offers it; without a home screen it starts the
/// play as that press would. It never touches the game's state during a play.
///
/// After a game over it presses RESTART once the result has been up for RESULT_WAIT_FRAMES, and
/// it closes a host overlay (the interstitial) that covers a screen it wants to press.
///
/// Made with Human(seed), it plays as a person would: it picks its jumps as the perfect bot
/// does, but never sooner than its reaction after the top of the last flight (where the field
/// it lands on came in sight), its taps land a few frames off, and now and then one lands far
/// off. Its own generator, seeded by the run's seed, draws those errors; the game's shared
/// fc::Random is never drawn, so the level is the same as the perfect bot's.
///
/// Call Update once a frame, after the frame's input has begun (Input::BeginFrame) and before
/// the interface step and Engine::Step. Deterministic: the same scene and frames give the same
/// taps. Plans a jump once per landing by simulating the character's flight over the next two
/// lines (gravity, walking, wrap-around and the solid boxes), and taps in the middle of the
/// safest window that also leaves the following line reachable.
class AutoplayBot final {
public:
    /// Frames spent on the home screen before pressing START: a player looks first, long
    /// enough for the banner to come (its document is looked at once a second) and be closed.
    static constexpr int HOME_WAIT_FRAMES = 150;
    /// Without a START button after this many home frames, the bot starts the play itself.
    static constexpr int HOME_FALLBACK_FRAMES = 210;
    /// Frames the result screen stays up before the bot presses RESTART (3 s).
    static constexpr int RESULT_WAIT_FRAMES = 180;
    /// Frames a host overlay stays up before the bot closes it.
    static constexpr int OVERLAY_WAIT_FRAMES = 60;

    /// How the human bot errs, in frames of 1/60 s.
    struct Errors {
        /// 180 ms to 450 ms after the top of the last flight, drawn per decision (skewed to the
        /// quick end: min + (max - min + 1) * u1 * u2).
        int reactionMin = 11;
        int reactionMax = 27;
        float spread = 1.2f;          ///< standard deviation of where a tap lands around its aim
        float mistakeChance = 0.02f;  ///< chance that a tap is a clear mistake
        int mistakeMin = 6;           ///< a mistake lands this many frames early or late, ...
        int mistakeMax = 14;          ///< ... up to this many
    };

    /// The perfect player.
    AutoplayBot() = default;
    /// A player with a person's reaction and misjudgement, repeatable by `seed`.
    static AutoplayBot Human(uint64_t seed, const Errors& errors);
    static AutoplayBot Human(uint64_t seed) { return Human(seed, Errors{}); }
    bool IsHuman() const { return m_human.has_value(); }

    void Update(fc::Engine& engine);

    /// Taps injected so far (jumps and presses).
    int TapCount() const { return m_taps; }
    /// Frame (of the bot's own count) at which the planned jump will be tapped, if any.
    std::optional<int64_t> PlannedTapFrame() const { return m_plannedTap; }

    /// One axis-aligned box of the play field, in world units.
    struct Box {
        float x0 = 0, x1 = 0, y0 = 0, y1 = 0;
        enum class Kind { Solid, Ice, CameraArea, Gone } kind = Kind::Solid;
        int line = -1;  ///< index into World::lines, -1 for the floor
    };
    struct LineInfo {
        float top = 0;         ///< world height of the blocks' top
        bool iceMode = false;  ///< all-ice: its shown blocks turn solid at the camera bump
        int lineIndex = 0;
    };
    /// The field as the bot sees it, with the character's body measures.
    struct World {
        std::vector<Box> boxes;
        std::vector<LineInfo> lines;
        float gravity = -9.81f;
        float halfWidth = 0.2f;    ///< body collider half width
        float bottom = -0.37f;     ///< body collider bottom relative to the body's position
        float top = 0.13f;         ///< body collider top relative to the body's position
        float screenWidth = 6.4f;  ///< width of the view, where the other body takes over
        float spacing = 6.4f;      ///< x distance of the two bodies
        float step = 1.0f / 60.0f;
        /// Left edges of the solid blocks (x, top): the body meets each block anew there.
        std::vector<fc::Vec2> blockEdges;
    };
    /// The character's motion state: body position (x in the view, y world) and speed.
    struct Body {
        float x = 0, y = 0, vy = 0;
    };
    /// What a simulated jump ends in.
    struct Outcome {
        bool success = false;  ///< landed on a higher line after bumping its camera area
        int frames = 0;        ///< frames from the start of the simulation to the landing
        Body landing;
        int landedLine = -1;
        std::vector<int> crushed;     ///< ice boxes (indexes into World::boxes) touched on the way
        std::vector<Box> boxesAfter;  ///< the field after the flight (areas used, ice crushed)
    };

    /// Simulates `waitFrames` frames of walking, a tap, then the flight (pure; for tests).
    static Outcome Simulate(const World& world, Body body, int waitFrames, int maxFrames = 200);

private:
    void UpdateHome(fc::Engine& engine, PlayScene& scene);
    void UpdatePlay(fc::Engine& engine, PlayScene& scene);
    void UpdateGameOver(fc::Engine& engine);
    bool CloseOverlay();
    /// Where to press the button of that name, if a touch at its centre reaches it; when a
    /// popup covers it (`covered`), presses the popup's CLOSE instead.
    std::optional<fc::Vec2> Reach(fc::Engine& engine, const std::string& name, bool& covered);
    void Press(fc::Vec2 at);
    void Tap(fc::Engine& engine);
    /// The planned wait with the human's errors applied (draws from the own generator).
    int Misjudge(int wait);
    uint64_t NextBits();
    float Uniform();  ///< in [0, 1)
    static std::optional<World> Observe(fc::Engine& engine, PlayScene& scene, Body& body);
    /// The perfect choice of a tap frame, `minWait` frames from now or later.
    static std::optional<int> Plan(const World& world, const Body& body, int minWait = 0);

    int64_t m_frame = 0;
    int m_homeFrames = 0;
    int m_taps = 0;
    std::optional<int64_t> m_plannedTap;
    int64_t m_lastTap = -100;
    int m_standingFrames = 0;
    int m_planFailures = 0;
    int m_resultFrames = 0;
    int m_overlayFrames = 0;
    int64_t m_sightFrame = -100;  ///< the top of the last flight, where the human looks ahead
    std::optional<Errors> m_human;
    uint64_t m_rng = 0;
};
