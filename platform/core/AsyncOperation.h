// An asynchronous scene load that a stepped task can await.
#pragma once

#include <string>

namespace fc {

/// Progress of a scene load. The scene is built at the first frame after the request, when
/// progress becomes 0.9; it is activated at the first frame where allowSceneActivation is
/// true from then on, when progress becomes 1 and the operation is done. A load of an unknown
/// scene is done at once with failed set.
struct AsyncOperation {
    std::string sceneName;
    float progress = 0.0f;
    bool allowSceneActivation = true;
    bool isDone = false;
    bool failed = false;

    bool IsDone() const { return isDone; }
};

}  // namespace fc
