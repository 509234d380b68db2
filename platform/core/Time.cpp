/*
 * Moves the clocks on by one frame; a negative step counts as zero.
 */
#include "platform/core/Time.h"

#include <algorithm>

namespace fc {

void Time::Advance(float realDelta) {
    realDelta = std::max(realDelta, 0.0f);
    ++frameCount;
    unscaledDeltaTime = realDelta;
    unscaledTime += realDelta;
    // At timeScale 1, a 0.5 s frame adds only 1/3 s here.
    deltaTime = std::min(realDelta, MAX_DELTA_TIME) * timeScale;
    time += deltaTime;
    smoothDeltaTime = deltaTime;
}

}  // namespace fc
