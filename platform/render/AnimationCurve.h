// Keyframed easing curves, evaluated at a time.
#pragma once

#include <initializer_list>
#include <vector>

namespace fc {

/// One key of a curve. Tangents are slopes (value per unit of time) on each side of the key,
/// as curve editors store them; an infinite tangent holds the earlier key's value up to the
/// next key (a step).
struct Keyframe {
    float time = 0.0f;
    float value = 0.0f;
    float inTangent = 0.0f;
    float outTangent = 0.0f;
};

/// A value type: copy it into the behaviour that uses it. Between two keys the value follows
/// the cubic Hermite spline through both values with the first key's out-tangent and the
/// second key's in-tangent (each scaled by the keys' time interval); before the first key and
/// after the last one it holds their values. No keys evaluate to 0, one key to its value.
class AnimationCurve final {
public:
    AnimationCurve() = default;
    /// Keys in any order; they are sorted by time.
    AnimationCurve(std::initializer_list<Keyframe> keys);
    explicit AnimationCurve(std::vector<Keyframe> keys);

    /// A straight line from (timeStart, valueStart) to (timeEnd, valueEnd).
    static AnimationCurve Linear(float timeStart, float valueStart, float timeEnd, float valueEnd);
    /// An S-shaped ease between the same two points: flat at both ends.
    static AnimationCurve EaseInOut(float timeStart, float valueStart, float timeEnd,
                                    float valueEnd);
    /// A curve holding one value.
    static AnimationCurve Constant(float value);

    float Evaluate(float time) const;

    const std::vector<Keyframe>& Keys() const { return m_keys; }
    /// Inserts a key in time order; a key at an existing time replaces it.
    void AddKey(Keyframe key);

private:
    std::vector<Keyframe> m_keys;
};

}  // namespace fc
