// The root of an interface tree, laid out in canvas units over the whole render target.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/core/Behaviour.h"
#include "platform/core/Math.h"

namespace fc {

class Engine;

/// A canvas covers the render target. Its children are laid out by their RectTransforms in
/// canvas units with y up and (0, 0) at the bottom-left corner. With no reference height one
/// unit is one render pixel (the game lays its interface out at the rendering resolution);
/// with one, the canvas is ReferenceHeight units tall and scaled to the target's height.
/// Canvases are drawn after the world in ascending sorting order, equal orders oldest first;
/// a canvas inside another canvas's tree is part of that tree.
class Canvas final : public Behaviour {
public:
    Canvas();
    ~Canvas() override;

    int SortingOrder() const { return m_sortingOrder; }
    void SetSortingOrder(int order) { m_sortingOrder = order; }
    float ReferenceHeight() const { return m_referenceHeight; }
    void SetReferenceHeight(float height) { m_referenceHeight = height; }

    /// Render pixels per canvas unit.
    float ScaleFactor() const;
    /// The canvas's size in canvas units.
    Vec2 Size() const;

    /// The render target every canvas covers; the display sets it when it is made and when
    /// the rendering resolution changes. Before any display exists it is Screen's rendering
    /// resolution.
    static void SetTargetSize(int width, int height);
    static int TargetWidth();
    static int TargetHeight();

    /// The root canvases of an engine's loaded scenes that are active and enabled, in drawing
    /// order.
    static std::vector<Canvas*> RootCanvases(const Engine& engine);

    uint64_t DrawSequence() const { return m_sequence; }

private:
    int m_sortingOrder = 0;
    float m_referenceHeight = 0.0f;
    uint64_t m_sequence;
};

}  // namespace fc
