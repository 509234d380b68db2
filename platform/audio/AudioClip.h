// A decoded sound (WAV or OGG) ready to play.
#pragma once

#include <memory>
#include <string>

namespace fc {

/// Decoded once into the device's sample format. Shared by the sources that play it.
class AudioClip final {
public:
    /// Decodes a WAV or OGG file (opening the audio device first if the host has not). A
    /// missing or undecodable file gives nullptr and one line on stderr. Without a device a
    /// WAV still loads (for its length) and plays nothing.
    static std::shared_ptr<AudioClip> Load(const std::string& path);
    /// A long sound (music) read from its file while it plays instead of decoded into memory.
    /// The mixer has one such stream: a source that plays a streamed clip stops the one another
    /// source was playing. Errors and the no-device case as for Load.
    static std::shared_ptr<AudioClip> LoadStreamed(const std::string& path);
    ~AudioClip();
    AudioClip(const AudioClip&) = delete;
    AudioClip& operator=(const AudioClip&) = delete;

    /// The file stem, unless renamed.
    const std::string& Name() const { return m_name; }
    void SetName(std::string name) { m_name = std::move(name); }
    /// Seconds of sound: decoded sample frames / sample rate.
    float Length() const { return m_length; }

    /// The mixer's chunk (Mix_Chunk), or nullptr when there is no device or the clip is
    /// streamed. A clip loaded before a headless run's device opened is decoded here, once the
    /// device is open. For AudioSource.
    void* Chunk();
    /// The mixer's music (Mix_Music) of a streamed clip, or nullptr; decoded as Chunk().
    void* Music();

private:
    AudioClip() = default;
    static std::shared_ptr<AudioClip> Make(const std::string& path, bool streamed);
    /// Decodes with the mixer (the device is open); false after one line on stderr.
    bool Decode();
    void DecodeWaiting();
    std::string m_name;
    std::string m_path;
    bool m_streamed = false;
    float m_length = 0.0f;
    bool m_waiting = false;  // loaded before the device opened, not decoded yet
    void* m_chunk = nullptr;
    void* m_music = nullptr;
};

}  // namespace fc
