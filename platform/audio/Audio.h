// The audio device: opened once, silent but harmless when there is none.
#pragma once

#include <functional>
#include <string>

namespace fc {

/// Audio never fails the game: when no device opens, sources play nothing, report not
/// playing, and clip lengths still come from the decoded files. Frame-loop thread only.
class Audio final {
public:
    using PlayListener = std::function<void(const std::string& clipName, bool loop)>;

    /// Opens the mixer once; later calls return the first outcome. The mixer sums in floats and
    /// its output passes a MixLimiter. Headless runs use SDL's "dummy" driver (no sound card
    /// needed, the mixer still runs; SDL_AUDIODRIVER=disk records to SDL_DISKAUDIOFILE
    /// instead), opened only when a sound first plays or DeviceOpen() is asked: loading the
    /// mixer costs a quick start more than anything else. Until then clips read their lengths
    /// from the files. A window run tries the desktop's driver at once and falls back to
    /// "dummy". Clips and sources call this themselves (windowed) when the host has not.
    /// Returns whether a device is open or, for a headless run, waits to be opened.
    static bool Init(bool headless);
    /// Whether a device is open; opens a headless run's waiting one first.
    static bool DeviceOpen();
    /// Whether a device is open now, without opening a waiting one.
    static bool IsOpen();
    /// A headless run's device has not been opened yet (nothing has played).
    static bool Waiting();
    /// Stops all sound and closes the device (application end). SDL's dummy device is only
    /// silenced and paused: closing it would sleep for about 70 ms, and its thread ends with
    /// the process.
    static void Shutdown();

    /// Called whenever a source starts a clip (Play, PlayOneShot), device or not, with the
    /// clip's name and whether it loops. The game traces music and sound from it.
    static void SetPlayListener(PlayListener listener);
    /// Used by AudioSource.
    static void NotifyPlay(const std::string& clipName, bool loop);

private:
    static bool Open(bool headless);
};

}  // namespace fc
