#include "platform/audio/Audio.h"

#include <atomic>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

#include <SDL.h>

#include "platform/audio/MixLimiter.h"
#include "platform/audio/MixerLib.h"

namespace fc {
namespace {

constexpr int FREQUENCY = 44100;
constexpr int CHANNELS = 2;
constexpr int CHUNK_SIZE = 1024;
constexpr int CHANNEL_POOL = 32;

bool s_tried = false;
bool s_open = false;
bool s_waiting = false;  // headless: opened on the first sound
Audio::PlayListener s_listener;
// The limiter the mixer's thread uses. Every one made stays alive to the very end (reachable
// from s_limiters): a dummy device is never closed, and its thread may still mix while the
// process exits and its statics are destroyed.
std::atomic<MixLimiter*> s_limiter{nullptr};
std::vector<MixLimiter*>* const s_limiters = new std::vector<MixLimiter*>();

// The mixer sums in floats, which SDL never clips: the limiter sees the whole sum.
void LimitMix(void*, Uint8* stream, int bytes) {
    if (MixLimiter* limiter = s_limiter.load())
        limiter->Process(reinterpret_cast<float*>(stream),
                         bytes / static_cast<int>(sizeof(float)) / limiter->Channels());
}

// The sound libraries beneath SDL (ALSA above all) print their own lines on stderr while they
// look for a device; a player without a sound card gets one line from us instead.
class QuietStderr final {
public:
    QuietStderr() {
        std::fflush(stderr);
        m_saved = ::dup(STDERR_FILENO);
        const int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
        if (m_saved >= 0 && null >= 0) ::dup2(null, STDERR_FILENO);
        if (null >= 0) ::close(null);
    }
    ~QuietStderr() {
        std::fflush(stderr);
        if (m_saved >= 0) {
            ::dup2(m_saved, STDERR_FILENO);
            ::close(m_saved);
        }
    }
    QuietStderr(const QuietStderr&) = delete;
    QuietStderr& operator=(const QuietStderr&) = delete;

private:
    int m_saved = -1;
};

bool OpenWithCurrentDriver() {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return false;
    // Floats: summed in 16 bits, overlapping sounds would be clipped before any limiter.
    if (Mix().OpenAudio(FREQUENCY, AUDIO_F32SYS, CHANNELS, CHUNK_SIZE) != 0) {
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return false;
    }
    return true;
}

// ALSA without a card: SDL's ALSA driver starts anyway, with a device watcher that sleeps in
// 100 ms steps and is joined when the driver is given up (over 100 ms at every start).
bool AlsaHasCard() {
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator("/dev/snd", error))
        if (entry.path().filename().string().rfind("controlC", 0) == 0) return true;
    return false;
}

// The desktop's sound, as SDL would choose it (its drivers in its order, the ones it only uses
// when asked for left out), but without ALSA when there is no card.
bool OpenDesktopDriver() {
    if (SDL_getenv("SDL_AUDIODRIVER")) return OpenWithCurrentDriver();  // the player chose
    const bool alsa = AlsaHasCard();
    for (int i = 0; i < SDL_GetNumAudioDrivers(); ++i) {
        const char* name = SDL_GetAudioDriver(i);
        if (!name || std::strcmp(name, "dummy") == 0 || std::strcmp(name, "disk") == 0) continue;
        if (!alsa && std::strcmp(name, "alsa") == 0) continue;
        SDL_setenv("SDL_AUDIODRIVER", name, 1);
        const bool open = OpenWithCurrentDriver();
        ::unsetenv("SDL_AUDIODRIVER");
        if (open) return true;
    }
    return false;
}

}  // namespace

bool Audio::Init(bool headless) {
    if (s_tried) return s_open || s_waiting;
    s_tried = true;
    if (headless) {
        s_waiting = true;
        return true;
    }
    return Open(false);
}

bool Audio::Open(bool headless) {
    s_waiting = false;
    // Loaded here rather than linked: a run that never opens the audio never pays for it.
    if (!MixerLib::Get()) return false;
    Mix().Init(MIX_INIT_OGG);
    if (headless) {
        // SDL's "disk" driver, when the player asks for it, records a headless run's sound.
        const char* chosen = SDL_getenv("SDL_AUDIODRIVER");
        if (!chosen || std::strcmp(chosen, "disk") != 0) SDL_setenv("SDL_AUDIODRIVER", "dummy", 1);
        s_open = OpenWithCurrentDriver();
    } else {
        {
            QuietStderr quiet;
            s_open = OpenDesktopDriver();
        }
        if (!s_open) {
            // No sound card or server: the dummy driver keeps playback state and lengths working.
            std::fprintf(stderr, "frostclimb: no sound device found; the game runs silent\n");
            SDL_setenv("SDL_AUDIODRIVER", "dummy", 1);
            s_open = OpenWithCurrentDriver();
        }
    }
    if (!s_open) {
        std::fprintf(stderr, "audio: no device, playing silently: %s\n", SDL_GetError());
        return false;
    }
    Mix().AllocateChannels(CHANNEL_POOL);
    int frequency = FREQUENCY, channels = CHANNELS;
    Uint16 format = AUDIO_F32SYS;
    Mix().QuerySpec(&frequency, &format, &channels);
    // Made before the mixer's thread is handed it.
    s_limiters->push_back(new MixLimiter(frequency, channels));
    s_limiter = s_limiters->back();
    Mix().SetPostMix(LimitMix, nullptr);
    return true;
}

bool Audio::DeviceOpen() {
    if (s_waiting) Open(true);
    return s_open;
}

bool Audio::IsOpen() { return s_open; }

bool Audio::Waiting() { return s_waiting; }

void Audio::Shutdown() {
    if (!s_open) return;
    Mix().HaltChannel(-1);
    Mix().HaltMusic();
    s_open = false;
    // Closing SDL's dummy device sleeps out a buffer it never plays and then a "drain" of two
    // more (about 70 ms at the end of every headless run). Nobody hears it: it is left silent
    // and paused, and its thread ends with the process. A real device is closed properly.
    const char* driver = SDL_GetCurrentAudioDriver();
    if (driver && std::strcmp(driver, "dummy") == 0) {
        Mix().Pause(-1);
        SDL_PauseAudio(1);
        return;
    }
    Mix().CloseAudio();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

void Audio::SetPlayListener(PlayListener listener) { s_listener = std::move(listener); }

void Audio::NotifyPlay(const std::string& clipName, bool loop) {
    if (s_listener) s_listener(clipName, loop);
}

}  // namespace fc
