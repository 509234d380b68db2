// Internal to the engine: the bookkeeping of one running stepped task.
#pragma once

#include "platform/core/Behaviour.h"
#include "platform/core/Task.h"

namespace fc {

struct TaskHandle::State {
    Task::Handle handle;
    Ref<Behaviour> owner;
    const Behaviour* ownerRaw = nullptr;
    bool running = false;  // inside resume(): the frame must not be destroyed yet
    bool stopped = false;
    bool started = false;  // WaitForSeconds still holds a relative delay until first seen
    int64_t lastStepFrame = -1;

    void DestroyFrame() {
        if (handle) {
            handle.destroy();
            handle = {};
        }
    }
    void Stop() {
        stopped = true;
        if (!running) DestroyFrame();
    }
};

}  // namespace fc
