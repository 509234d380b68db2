// The application-wide manager: resolution, application state, and the one front for scene
// changes, music and sound, saved data and texts.
#pragma once

#include <memory>
#include <string>

#include "gameplay/CustomEnum.h"
#include "platform/core/Behaviour.h"
#include "platform/core/Math.h"

class BgmPlayer;
class FadeInOut;
class GameData;
class LanguageText;
class SoundPlayer;
namespace fc {
class AudioClip;
}

/// Lives in the start scene and survives every scene load. Every other part reaches it through
/// Instance(). A manager made by Instance() (no start scene) has no fader and no players: the
/// calls that need them do nothing. Frame loop only.
class GameManager final : public fc::Behaviour {
public:
    GameManager();
    ~GameManager() override;

    /// Searches the loaded scenes on every call; makes an object "GameManager" when none is found.
    static GameManager* Instance();

    /// Wires the fader and the two players of the start scene; they must live as long as the
    /// manager (parts of its own object, or marked to survive loads with it).
    void SetPlayers(FadeInOut* fadeInOut, SoundPlayer* soundPlayer, BgmPlayer* bgmPlayer);

    /// Resolution and frame-rate target, then survives scene loads.
    void OnCreated() override;
    /// GameState INIT (which runs Init and moves on to LOGO).
    void OnStart() override;
    /// A pause writes the saved data; resuming writes nothing.
    void OnApplicationPaused(bool pause) override;
    /// Drops the texts and the saved data; writes nothing (every change was written already).
    void OnApplicationQuits() override;

    int CurrentScreenWidth() const { return m_screenWidth; }
    /// The rendering width in world units (100 pixels a unit), the distance of the player's
    /// wrap-around copies.
    float ScreenRectX() const { return m_screenRectX; }
    CustomEnum::GameState GameState() const { return m_gameState; }
    /// Stores the state, then runs its step: INIT runs Init and writes LOGO; LOGO loads
    /// "LogoScene"; PLAY loads "PlayScene"; NONE does nothing.
    void SetGameState(CustomEnum::GameState value);
    const std::string& ScreenShotPath() const { return m_screenShotPath; }
    /// Game overs of this run, modulo the interstitial period (kept by the play scene).
    int AdCount() const { return m_adCount; }
    void SetAdCount(int value) { m_adCount = value; }
    /// Game overs entered since the manager was made (one run: it survives every scene load),
    /// for the host's status line and --until-gameover.
    int GameOverCount() const { return m_gameOverCount; }
    /// Counts one game over; the play scene calls it as it enters GAMEOVER.
    void CountGameOver() { ++m_gameOverCount; }
    bool IsGameBannerPopup() const { return m_isGameBannerPopup; }
    void SetIsGameBannerPopup(bool value) { m_isGameBannerPopup = value; }

    /// Fades out, stops music and sound, loads `sceneName`, fades in.
    void ChangeScene(const std::string& sceneName);
    /// Keeps the fader over the view (world position).
    void SetFadeInOutPosition(fc::Vec3 pos);

    /// Starts a track unless the saved sound setting is "0": at once when `time` is exactly 0,
    /// else after `time` seconds of game time (the delayed start checks the setting again).
    void PlayBGM(CustomEnum::BGM bgmIndex, bool isLoop, float time);
    /// The music player's clip of `bgmIndex`; nullptr when there is no player or no such clip.
    std::shared_ptr<fc::AudioClip> GetBGMClip(CustomEnum::BGM bgmIndex) const;
    /// Plays a sound effect unless the saved sound setting is "0".
    void PlaySound(CustomEnum::Sound soundIndex, bool isLoop);
    void StopBGM();
    void StopSound();
    /// true pauses, false resumes.
    void PauseBGM(bool isPause);
    void PauseSound(bool isPause);

    /// The in-memory saved text of `key`; empty before Init and after quit.
    std::string GetData(CustomEnum::GameDataKey key) const;
    /// Sets and writes a saved value; does nothing before Init and after quit.
    void SetData(CustomEnum::GameDataKey key, const std::string& value);
    void AllSaveData();
    /// The text of `type` in the system language; empty when there is no text table.
    std::string GetLanguageText(CustomEnum::LanguageTextType type) const;

    /// Six (RGB) or eight (RGBA) hexadecimal digits, no prefix, to a colour in 0..1. A pair that
    /// is missing or not two hexadecimal digits reads as 00 (alpha: as FF).
    static fc::Color HexToColor(const std::string& hex);

    /// Asks for the external-storage write permission when the application does not hold it.
    void RequestAndroidPermission();

    /// Chooses the rendering resolution from the device screen (Screen::Width/Height) and asks
    /// for it full screen with a target of 60 frames per second.
    void SetResolution();
    /// Start-up: texts, saved data, analytics, game services, ads, share-picture path, counter.
    void Init();

private:
    static inline GameManager* m_instance = nullptr;
    FadeInOut* m_fadeInOut = nullptr;
    SoundPlayer* m_soundPlayer = nullptr;
    BgmPlayer* m_bgmPlayer = nullptr;
    int m_screenWidth = 0;
    float m_screenRectX = 0.0f;
    std::unique_ptr<GameData> m_gameData;
    std::unique_ptr<LanguageText> m_languageText;
    CustomEnum::GameState m_gameState = CustomEnum::GameState::NONE;
    std::string m_screenShotPath;
    int m_adCount = 0;
    int m_gameOverCount = 0;
    bool m_isGameBannerPopup = false;
};
