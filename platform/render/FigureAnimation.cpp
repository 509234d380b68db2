/*
 * Plays sprite sequences by turning accumulated game time into a step number and walking the steps
 * passed since the last update. SetAnimation resets the clock and shows frame 0; Advance then
 * shows later frames, fires their events and reports the end. Listeners may restart playback from
 * inside Advance, so state is written before they are called.
 */
#include "platform/render/FigureAnimation.h"

#include <cmath>

#include "platform/core/GameObject.h"
#include "platform/core/Time.h"
#include "platform/render/SpriteRenderer.h"

namespace fc {

void FigureAnimation::AddAnimation(const std::string& name,
                                   std::vector<std::shared_ptr<Sprite>> frames, float fps) {
    // Events already stored under this name stay; just the frames and the rate are replaced.
    Animation& a = m_animations[name];
    a.frames = std::move(frames);
    a.fps = fps > 0.0f ? fps : 1.0f;
}

void FigureAnimation::AddEvent(const std::string& animationName, int frameIndex,
                               const std::string& eventName) {
    m_animations[animationName].events.emplace(frameIndex, eventName);
}

bool FigureAnimation::SetAnimation(int track, const std::string& name, bool loop) {
    if (track != 0) return false;
    auto it = m_animations.find(name);
    if (it == m_animations.end()) return false;
    ++m_generation;
    m_current = name;
    m_currentAnimation = &it->second;
    m_loop = loop;
    m_complete = false;
    m_time = 0.0f;
    // With -1 here, step 0 still counts as ahead, so events on frame 0 fire at the next Advance.
    m_lastStep = -1;
    ShowFrame(0);
    SetUpdateAsleep(false);
    return true;
}

void FigureAnimation::ShowFrame(int frame) {
    m_frame = frame;
    const Animation& a = *m_currentAnimation;
    if (frame < 0 || frame >= static_cast<int>(a.frames.size())) return;
    if (auto* renderer = Object().GetComponent<SpriteRenderer>())
        renderer->SetSprite(a.frames[frame]);
}

void FigureAnimation::OnUpdate() { Advance(GetTime().deltaTime); }

void FigureAnimation::Advance(float seconds) {
    if (m_current.empty() || m_complete) {
        // Nothing to play until the next SetAnimation: the frame walk may pass it by (a
        // line's effects each carry one).
        SetUpdateAsleep(true);
        return;
    }
    const unsigned generation = m_generation;
    const Animation* a = m_currentAnimation;
    const long count = static_cast<long>(a->frames.size());
    if (count == 0) return;
    m_time += seconds * m_timeScale;
    const long step = static_cast<long>(std::floor(m_time * a->fps));
    // Bounded: a huge time step fires at most one lap of events.
    long from = m_lastStep + 1;
    // With 4 frames, a last step of 1 and a new step of 10, from becomes 7, so frames 3, 0, 1 and
    // 2 run once each.
    if (m_loop && step - from >= count) from = step - count + 1;
    for (long s = from; s <= step; ++s) {
        if (!m_loop && s >= count) break;
        const int frame = static_cast<int>(m_loop ? s % count : s);
        m_lastStep = s;
        ShowFrame(frame);
        auto [lo, hi] = a->events.equal_range(frame);
        std::vector<std::string> names;
        for (auto e = lo; e != hi; ++e) names.push_back(e->second);
        for (const std::string& n : names) {
            if (m_onEvent) m_onEvent(n);
            // A listener called SetAnimation: clock and step now belong to the new run, and the
            // old walk must not overwrite them.
            if (generation != m_generation) return;
        }
    }
    if (m_loop) {
        m_lastStep = step;
        // Keep the clock small so float precision holds over long loops.
        const float lap = static_cast<float>(count) / a->fps;
        // With 4 frames at 8 fps a lap is 0.5 s: at 32.1 s, 64 laps come off, leaving 0.1 s and
        // step 0 instead of 256, the same frame.
        if (m_time >= lap * 64.0f) {
            const long laps = static_cast<long>(m_time / lap);
            m_time -= static_cast<float>(laps) * lap;
            m_lastStep -= laps * count;
        }
        return;
    }
    if (step >= count) {
        // Set before the callback, because a SetAnimation made there clears it; set afterwards, it
        // would end the new animation at once.
        m_complete = true;
        if (m_onComplete) {
            const std::string name = m_current;
            m_onComplete(name);
        }
    }
}

}  // namespace fc
