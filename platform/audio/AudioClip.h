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
    /// streamed. For AudioSource.
    void* Chunk() const { return m_chunk; }
    /// The mixer's music (Mix_Music) of a streamed clip, or nullptr. For AudioSource.
    void* Music() const { return m_music; }

private:
    AudioClip() = default;
    static std::shared_ptr<AudioClip> LoadWithoutDevice(std::shared_ptr<AudioClip> clip,
                                                        const std::string& path);
    std::string m_name;
    float m_length = 0.0f;
    void* m_chunk = nullptr;
    void* m_music = nullptr;
};

}  // namespace fc
