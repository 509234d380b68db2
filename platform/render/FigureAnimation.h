// A figure animated from named sequences of sprite frames, with events and an end callback.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/Behaviour.h"

namespace fc {

class Sprite;

/// Plays one named animation at a time on track 0 (other track numbers are refused), looped
/// or once, by setting the sprite of the SpriteRenderer on the same object. Time is game time
/// (OnUpdate), scaled by TimeScale. Frame k is shown from k / fps seconds on; a once-played
/// animation holds its last frame and reports "complete" when it has shown that frame for
/// 1 / fps. An event added at a frame fires each time that frame is reached (every lap of a
/// loop), at the frame update, never inside SetAnimation. Listeners run in OnUpdate and may
/// call SetAnimation.
class FigureAnimation final : public Behaviour {
public:
    using EventListener = std::function<void(const std::string& eventName)>;
    using CompleteListener = std::function<void(const std::string& animationName)>;

    /// Adds or replaces an animation. `fps` must be positive (0 or less gives 1 frame a second).
    void AddAnimation(const std::string& name, std::vector<std::shared_ptr<Sprite>> frames,
                      float fps);
    bool HasAnimation(const std::string& name) const { return m_animations.count(name) != 0; }
    /// An event `eventName` when `animationName` reaches frame `frameIndex` (from 0).
    void AddEvent(const std::string& animationName, int frameIndex, const std::string& eventName);
    void SetEventListener(EventListener listener) { m_onEvent = std::move(listener); }
    void SetCompleteListener(CompleteListener listener) { m_onComplete = std::move(listener); }

    /// Starts `name` from its first frame (also when it is already playing). Returns false and
    /// changes nothing for an unknown name or a track other than 0.
    bool SetAnimation(int track, const std::string& name, bool loop);
    const std::string& CurrentAnimation() const { return m_current; }
    bool Loop() const { return m_loop; }
    /// The frame shown, or -1 before any animation.
    int CurrentFrame() const { return m_frame; }
    /// A once-played animation has ended.
    bool IsComplete() const { return m_complete; }
    float TimeScale() const { return m_timeScale; }
    void SetTimeScale(float scale) { m_timeScale = scale; }

    /// Moves the animation on by `seconds` (OnUpdate passes the frame's game time).
    void Advance(float seconds);

    void OnUpdate() override;

private:
    struct Animation {
        std::vector<std::shared_ptr<Sprite>> frames;
        float fps = 12.0f;
        std::multimap<int, std::string> events;
    };
    void ShowFrame(int frame);

    std::map<std::string, Animation> m_animations;
    std::string m_current;
    // m_animations[m_current], found once per SetAnimation (a map's entries stay put).
    const Animation* m_currentAnimation = nullptr;
    bool m_loop = false;
    bool m_complete = false;
    float m_time = 0.0f;
    long m_lastStep = -1;  // the last frame step whose events fired, counted over laps
    int m_frame = -1;
    float m_timeScale = 1.0f;
    unsigned m_generation = 0;  // grows with every SetAnimation, so listeners can restart
    EventListener m_onEvent;
    CompleteListener m_onComplete;
};

}  // namespace fc
