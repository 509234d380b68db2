/*
 * Scrolls the shared material's texture by a phase built from time spent moving, so a stop holds
 * the picture and a later start resumes from there.
 */
#include "gameplay/BackgroundScroller.h"

#include <cmath>

#include "platform/core/GameObject.h"
#include "platform/core/Time.h"
#include "platform/render/Material.h"
#include "platform/render/SpriteRenderer.h"

float BackgroundScroller::OffsetAt(float seconds, float speed) {
    const float v = seconds * speed;
    // Floor, unlike truncation, keeps negative products in range: -0.25 gives 0.75, and 1.2 gives
    // 0.2.
    return v - std::floor(v);
}

void BackgroundScroller::OnCreated() { renderer = Object().GetComponent<fc::SpriteRenderer>(); }

void BackgroundScroller::OnStart() {
    if (renderer && renderer->SharedMaterial())
        savedOffset = renderer->SharedMaterial()->MainTextureOffset();
}

void BackgroundScroller::OnUpdate() {
    if (!m_isMove) return;
    // The saved vertical offset is not added: the scroll phase alone decides.
    if (renderer && renderer->SharedMaterial())
        renderer->SharedMaterial()->SetMainTextureOffset(
            {savedOffset.x, OffsetAt(m_timer, m_scrollSpeed)});
    // Counted after the write, so the first moving frame shows phase 0.
    m_timer += GetTime().deltaTime;
}

void BackgroundScroller::OnDisabled() {
    if (renderer && renderer->SharedMaterial())
        renderer->SharedMaterial()->SetMainTextureOffset(savedOffset);
}
