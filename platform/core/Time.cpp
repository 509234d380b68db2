#include "platform/core/Time.h"

#include <algorithm>

namespace fc {

void Time::Advance(float realDelta) {
    realDelta = std::max(realDelta, 0.0f);
    ++frameCount;
    unscaledDeltaTime = realDelta;
    unscaledTime += realDelta;
    deltaTime = std::min(realDelta, MAX_DELTA_TIME) * timeScale;
    time += deltaTime;
    // Smoothed like a short moving average; starts at the first frame's value so fixed
    // frames give exactly the fixed step.
    smoothDeltaTime = frameCount == 1 ? deltaTime : smoothDeltaTime + (deltaTime - smoothDeltaTime) * 0.2f;
    if (std::abs(smoothDeltaTime - deltaTime) < 1e-7f) smoothDeltaTime = deltaTime;
}

}  // namespace fc
