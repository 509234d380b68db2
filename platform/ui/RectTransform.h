// The rectangle of an interface element: anchors in its parent, pivot, position and size.
#pragma once

#include <optional>

#include "platform/core/Behaviour.h"
#include "platform/core/Math.h"
#include "platform/render/Rect.h"

namespace fc {

class Canvas;
class GameObject;

/// Where an element lies: `origin` is its pivot in canvas units, `scale` its accumulated
/// local scale, `rect` its rectangle around the pivot in its own units (so the canvas-space
/// rectangle is origin + scale x rect).
struct UiFrame {
    Vec2 origin;
    Vec2 scale{1.0f, 1.0f};
    Rect rect;

    /// The element's rectangle in canvas units (y up), mirrored scales made positive.
    Rect CanvasRect() const;
};

/// Layout as interface editors do it. The anchors are fractions of the parent's rectangle
/// (min = max: a point, otherwise the element stretches with the parent); the pivot is a
/// fraction of the element's own rectangle; the anchored position is the pivot's offset from
/// the anchor point, in the parent's units; SizeDelta is the size beyond the anchors' span
/// (the plain size when the anchors meet). The anchored position is the object's local
/// position (x, y): moving the object moves the element. The object's local scale scales the
/// element and its children about its pivot. An object without a RectTransform in an
/// interface tree fills its parent.
class RectTransform final : public Behaviour {
public:
    Vec2 AnchorMin() const { return m_anchorMin; }
    void SetAnchorMin(Vec2 v) { m_anchorMin = v; }
    Vec2 AnchorMax() const { return m_anchorMax; }
    void SetAnchorMax(Vec2 v) { m_anchorMax = v; }
    /// Both anchors at one point.
    void SetAnchor(Vec2 v) { m_anchorMin = m_anchorMax = v; }
    Vec2 Pivot() const { return m_pivot; }
    void SetPivot(Vec2 v) { m_pivot = v; }
    Vec2 SizeDelta() const { return m_sizeDelta; }
    void SetSizeDelta(Vec2 v) { m_sizeDelta = v; }
    Vec2 AnchoredPosition() const;
    void SetAnchoredPosition(Vec2 v);

    /// The rectangle's size in its own units.
    Vec2 RectSize() const;
    /// In canvas units (y up), or nullopt when the element is not under a canvas.
    std::optional<Rect> CanvasRect() const;
    /// In render pixels (top-left origin, y down), or nullopt when not under a canvas.
    std::optional<Rect> ScreenRect() const;

    /// The frame of a root canvas's object.
    static UiFrame CanvasFrame(const Canvas& canvas);
    /// The frame of `child` inside a parent laid out as `parent`.
    static UiFrame ChildFrame(const UiFrame& parent, const GameObject& child);
    /// The frame of any object under a canvas, through its parents; nullopt without a canvas.
    static std::optional<UiFrame> FrameOf(const GameObject& object);
    /// Canvas units of `canvas` to render pixels.
    static Rect CanvasToScreen(const Canvas& canvas, const Rect& canvasRect);

private:
    Vec2 m_anchorMin{0.5f, 0.5f};
    Vec2 m_anchorMax{0.5f, 0.5f};
    Vec2 m_pivot{0.5f, 0.5f};
    Vec2 m_sizeDelta{100.0f, 100.0f};
};

}  // namespace fc
