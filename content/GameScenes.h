// The game's scenes, registered with the engine by name.
#pragma once

namespace fc {
class Engine;
}

/// Registers every scene builder of the game ("Start" and the rest).
void RegisterGameScenes(fc::Engine& engine);
