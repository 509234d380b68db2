/*
 * Emits, moves and retires particles for one effect. Play clears the old particles, fires a burst
 * and wakes the updates; Simulate then ages the live particles, emits new ones while the cycle
 * runs, and puts the component to sleep when nothing is left. Emit draws its random values from a
 * generator owned by the system, so the order of the draws decides how an effect looks.
 */
#include "platform/render/ParticleSystem.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "platform/core/GameObject.h"
#include "platform/core/Time.h"
#include "platform/render/DrawRegistry.h"

namespace fc {

ParticleSystem::ParticleSystem() : m_sequence(NextDrawSequence()) {
    // A fixed seed per system: effects look alike from run to run.
    m_rng = 0x9E3779B97F4A7C15ull ^ (m_sequence * 0xBF58476D1CE4E5B9ull);
    DrawRegistry<ParticleSystem>::Add(this);
}

ParticleSystem::~ParticleSystem() { DrawRegistry<ParticleSystem>::Remove(this); }

float ParticleSystem::NextUnit() {
    // xorshift64*
    m_rng ^= m_rng >> 12;
    m_rng ^= m_rng << 25;
    m_rng ^= m_rng >> 27;
    // The top 24 bits divided by 2^24 fit a float exactly, so the result stays below 1.
    return static_cast<float>((m_rng * 0x2545F4914F6CDD1Dull) >> 40) / static_cast<float>(1u << 24);
}

void ParticleSystem::OnEnabled() {
    // The first enabling alone can start playback; switching the component off and on later does
    // not restart it.
    if (!m_awoken && m_settings.playOnAwake) Play();
    m_awoken = true;
}

void ParticleSystem::OnUpdate() { Simulate(GetTime().deltaTime); }

void ParticleSystem::Play() {
    m_particles.clear();
    m_playing = true;
    m_emitting = true;
    m_cycleTime = 0.0f;
    m_emitDebt = 0.0f;
    Emit(m_settings.burstCount);
    SetUpdateAsleep(false);
}

// Ends emission but keeps live particles, which Simulate carries on until they expire.
void ParticleSystem::Stop() {
    m_playing = false;
    m_emitting = false;
}

float ParticleSystem::SizeAt(const Particle& p) const {
    const float life = p.lifetime > 0.0f ? std::clamp(p.age / p.lifetime, 0.0f, 1.0f) : 1.0f;
    // With startSize 2 and endSizeFactor 0.5, a particle halfway through its life has size 2 * (1
    // - 0.25) = 1.5.
    return m_settings.startSize * (1.0f + (m_settings.endSizeFactor - 1.0f) * life);
}

void ParticleSystem::Emit(int count) {
    const Vec3 origin = Object().Position();
    const float toRad = std::numbers::pi_v<float> / 180.0f;
    for (int i = 0; i < count && static_cast<int>(m_particles.size()) < m_settings.maxParticles;
         ++i) {
        const float angle =
            (m_settings.directionDegrees + (NextUnit() - 0.5f) * m_settings.spreadDegrees) * toRad;
        const float speed = m_settings.startSpeedMin +
                            (m_settings.startSpeedMax - m_settings.startSpeedMin) * NextUnit();
        // The square root spreads particles evenly over the disc: a quarter of the draws fall
        // within half the radius, which holds a quarter of the area.
        const float r = m_settings.shapeRadius * std::sqrt(NextUnit());
        const float a = NextUnit() * 2.0f * std::numbers::pi_v<float>;
        Particle p;
        p.position = {origin.x + r * std::cos(a), origin.y + r * std::sin(a)};
        p.velocity = {speed * std::cos(angle), speed * std::sin(angle)};
        p.lifetime = m_settings.startLifetime;
        p.color = m_startColor;
        m_particles.push_back(p);
    }
}

void ParticleSystem::Simulate(float dt) {
    if (dt <= 0.0f) return;
    // One pass that moves, fades and drops, with the settings read once: the snow runs it over
    // a few hundred particles every frame.
    const float fall = m_settings.gravity * dt;
    const bool fade = m_settings.fadeOut;
    const fc::Color start = m_startColor;
    size_t kept = 0;
    for (size_t i = 0; i < m_particles.size(); ++i) {
        Particle& p = m_particles[i];
        p.age += dt;
        p.velocity.y -= fall;
        p.position = p.position + p.velocity * dt;
        // Taken from the current start colour at every step, so a changed colour also reaches
        // particles already in flight.
        p.color = start;
        if (fade && p.lifetime > 0.0f)
            p.color.a = start.a * std::clamp(1.0f - p.age / p.lifetime, 0.0f, 1.0f);
        if (p.age >= p.lifetime) continue;
        // Survivors slide down over expired ones in their old order; kept cannot pass i, so no
        // unread particle is overwritten.
        if (kept != i) m_particles[kept] = p;
        ++kept;
    }
    m_particles.resize(kept);

    if (m_emitting) {
        m_cycleTime += dt;
        // Counts just the part of the step inside the cycle: with a duration of 1, a step of 0.1
        // from 0.95 emits for 0.05.
        const float emitFor =
            std::min(dt, std::max(0.0f, m_settings.duration - (m_cycleTime - dt)));
        // Carries fractions between frames: a rate of 10 at 0.016 s adds 0.16, so the seventh
        // frame reaches 1.12, emits one particle and keeps 0.12.
        m_emitDebt += m_settings.rateOverTime * emitFor;
        const int n = static_cast<int>(m_emitDebt);
        m_emitDebt -= static_cast<float>(n);
        Emit(n);
        if (m_cycleTime >= m_settings.duration) {
            if (m_settings.looping) {
                m_cycleTime = 0.0f;
                Emit(m_settings.burstCount);
            } else {
                m_emitting = false;
            }
        }
    }
    if (m_playing && !m_emitting && m_particles.empty()) m_playing = false;
    // Played out: nothing changes until the next Play, so the frame walk may pass it by (a
    // line's blocks each carry one).
    if (!m_playing && !m_emitting && m_particles.empty()) SetUpdateAsleep(true);
}

}  // namespace fc
