// Small particle effects: sprites thrown out from the object, falling and fading.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/core/Behaviour.h"
#include "platform/core/Math.h"

namespace fc {

class Sprite;

/// Emitter settings, with defaults for a short puff. Units are world units and game seconds.
struct ParticleSettings {
    float duration = 1.0f;       ///< seconds of emission per cycle
    bool looping = false;        ///< start a new cycle when one ends
    bool playOnAwake = false;    ///< Play() when the behaviour is first enabled
    float startLifetime = 0.6f;  ///< seconds each particle lives
    float startSpeedMin = 1.0f;  ///< units per second, drawn uniformly in [min, max]
    float startSpeedMax = 2.0f;
    float startSize = 0.15f;         ///< width in units (the height keeps the sprite's aspect)
    float endSizeFactor = 1.0f;      ///< size at the end of life relative to the start
    float gravity = 0.0f;            ///< downward acceleration, units per second squared
    float rateOverTime = 0.0f;       ///< particles per second during a cycle
    int burstCount = 8;              ///< particles at the start of each cycle
    float directionDegrees = 90.0f;  ///< centre of the emission cone; 90 is up
    float spreadDegrees = 360.0f;    ///< width of the cone; 360 throws all around
    float shapeRadius = 0.0f;        ///< particles start this far from the centre, at most
    bool fadeOut = true;             ///< alpha falls to 0 over a particle's life
    int maxParticles = 256;
    int sortingOrder = 0;                ///< drawn among sprites by this order
    std::shared_ptr<fc::Sprite> sprite;  ///< nullptr: a white square
};

/// Simulated in world space in OnUpdate with game time, drawn by the display as sprites at
/// Settings().sortingOrder. Its random draws come from its own generator, never from the
/// game's shared one, so effects do not change a seeded run.
class ParticleSystem final : public Behaviour {
public:
    struct Particle {
        Vec2 position;
        Vec2 velocity;
        float age = 0.0f;
        float lifetime = 1.0f;
        fc::Color color;
    };

    ParticleSystem();
    ~ParticleSystem() override;

    ParticleSettings& Settings() { return m_settings; }
    const ParticleSettings& Settings() const { return m_settings; }
    fc::Color StartColor() const { return m_startColor; }
    void SetStartColor(fc::Color color) { m_startColor = color; }

    /// Starts from the beginning: clears live particles, emits the burst now.
    void Play();
    /// Ends emission; live particles play out.
    void Stop();
    /// Between Play and Stop, or until a non-looping cycle has ended and its particles died.
    bool IsPlaying() const { return m_playing; }
    /// Removes all live particles.
    void Clear() { m_particles.clear(); }

    const std::vector<Particle>& Particles() const { return m_particles; }
    /// The drawn width of a particle at this point of its life.
    float SizeAt(const Particle& p) const;
    /// Advances the simulation (OnUpdate calls it with the frame's game time).
    void Simulate(float seconds);
    uint64_t DrawSequence() const { return m_sequence; }

    void OnEnabled() override;
    void OnUpdate() override;

private:
    void Emit(int count);
    float NextUnit();  // uniform in [0, 1)

    ParticleSettings m_settings;
    fc::Color m_startColor;
    std::vector<Particle> m_particles;
    bool m_playing = false;
    bool m_emitting = false;
    bool m_awoken = false;
    float m_cycleTime = 0.0f;
    float m_emitDebt = 0.0f;
    uint64_t m_rng;
    uint64_t m_sequence;
};

}  // namespace fc
