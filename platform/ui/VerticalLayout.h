// Stacks an interface element's children from its top edge down, at a fixed pitch.
#pragma once

#include "platform/core/Behaviour.h"

namespace fc {

/// Each frame, places the active children of its object one under the other: child i (in
/// sibling order, inactive ones skipped) has its anchored position at (0, -(padding + i x
/// pitch)); give the children a top anchor and pivot. The element's own height (SizeDelta.y)
/// becomes 2 x padding + count x pitch, so a scrolling list knows how far it reaches.
class VerticalLayout final : public Behaviour {
public:
    void SetPitch(float pitch) { m_pitch = pitch; }
    void SetPadding(float padding) { m_padding = padding; }
    /// Places the children now (also done every frame).
    void Arrange();
    void OnUpdate() override { Arrange(); }

private:
    float m_pitch = 100.0f;
    float m_padding = 0.0f;
};

}  // namespace fc
