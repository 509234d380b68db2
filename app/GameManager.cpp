/*
 * Starts the application and passes requests on to the fader, the sound and music players, the
 * saved data and the texts. OnCreated sets the resolution, and OnStart then enters the INIT state,
 * which runs Init and moves on to the logo scene. The data and text objects exist only between
 * Init and quit, and the players only once SetPlayers has wired them, so the forwarding methods
 * check their pointer first.
 */
#include "app/GameManager.h"

#include <cstdint>

#include "app/BgmPlayer.h"
#include "app/FadeInOut.h"
#include "app/GameData.h"
#include "app/LanguageText.h"
#include "app/SoundPlayer.h"
#include "platform/core/InstanceAccessor.h"
#include "platform/core/Screen.h"
#include "platform/core/Trace.h"
#include "platform/host/PhoneHost.h"
#include "platform/storage/Files.h"
#include "platform/text/TextUtil.h"
#include "services/AdMobManager.h"
#include "services/FirebaseManager.h"
#include "services/SocialManager.h"

// Defined here rather than in the header, because the unique_ptr members need the complete
// GameData and LanguageText types to be destroyed.
GameManager::GameManager() = default;
GameManager::~GameManager() = default;

GameManager* GameManager::Instance() { return fc::FindOrCreateInstance(m_instance, "GameManager"); }

// The pointers are borrowed, not owned; a null one turns the calls that need it into no-ops.
void GameManager::SetPlayers(FadeInOut* fadeInOut, SoundPlayer* soundPlayer, BgmPlayer* bgmPlayer) {
    m_fadeInOut = fadeInOut;
    m_soundPlayer = soundPlayer;
    m_bgmPlayer = bgmPlayer;
}

void GameManager::OnCreated() {
    SetResolution();
    GetEngine().MarkSurvivesLoads(&Object());
}

void GameManager::OnStart() { SetGameState(CustomEnum::GameState::INIT); }

void GameManager::OnApplicationPaused(bool pause) {
    // The data is null before Init and after quit, and a pause can arrive at either time.
    if (pause && m_gameData) m_gameData->AllSaveData();
}

void GameManager::OnApplicationQuits() {
    m_languageText.reset();
    m_gameData.reset();
}

// INIT calls this method again with LOGO once Init has returned, so one call traces two states and
// leaves LOGO as the current one. The state is stored before its step runs, so code called from
// that step already sees the new value.
void GameManager::SetGameState(CustomEnum::GameState value) {
    m_gameState = value;
    fc::Trace::Emit("gameState", {{"value", CustomEnum::ToString(value)}});
    switch (value) {
        case CustomEnum::GameState::INIT:
            Init();
            SetGameState(CustomEnum::GameState::LOGO);
            break;
        case CustomEnum::GameState::LOGO:
            ChangeScene("LogoScene");
            break;
        case CustomEnum::GameState::PLAY:
            ChangeScene("PlayScene");
            break;
        case CustomEnum::GameState::NONE:
            break;
    }
}

// Fits the rendering size to the device's shape by fixing one side and deriving the other with
// integer division, which rounds down. Without a usable screen size it stays at 640 x 1136.
void GameManager::SetResolution() {
    // 64-bit so that no device size can overflow; the results are those of 32-bit arithmetic
    // for every real screen.
    const int64_t w = fc::Screen::Width();
    const int64_t h = fc::Screen::Height();
    int64_t width = 640;
    int64_t height = 1136;
    if (w > 0 && h > 0) {
        // First try: height fixed at 1136. A 1536 x 2048 screen gives 1536 * 1136 / 2048 = 852,
        // which is in range, so the result is 852 x 1136.
        width = w * 1136 / h;
        height = 1136;
        // Otherwise the width is fixed at 640. A 1080 x 1920 screen gives a first width of 639,
        // just too narrow, so the height becomes 1920 * 640 / 1080 = 1137.
        if (width < 640 || width > 1136) {
            height = h * 640 / w;
            width = 640;
        }
        // A screen wider than 640:1 would ask for no rows at all.
        if (height < 1) height = 1;
        // Keeps the cast to int below in range for an extremely tall and narrow size.
        if (height > INT32_MAX) height = INT32_MAX;
    }
    m_screenWidth = static_cast<int>(width);
    // At 100 pixels a unit, a width of 640 becomes 6.4 units.
    m_screenRectX = static_cast<float>(m_screenWidth) * 0.01f;
    fc::Screen::SetResolution(m_screenWidth, static_cast<int>(height), true);
    fc::Screen::SetTargetFrameRate(60);
}

void GameManager::Init() {
    m_languageText = std::make_unique<LanguageText>();
    m_gameData = std::make_unique<GameData>();
    FirebaseManager::Instance()->InitializeFirebase();
    SocialManager::Instance()->Init();
    AdMobManager::Instance()->Initialize();
    m_screenShotPath = fc::DataDir() + "/shareImage.png";
    m_adCount = 0;
}

void GameManager::ChangeScene(const std::string& sceneName) {
    if (m_fadeInOut) m_fadeInOut->StartFadeOut(sceneName);
}

void GameManager::SetFadeInOutPosition(fc::Vec3 pos) {
    if (m_fadeInOut) m_fadeInOut->SetPosition(pos);
}

// Before Init the setting reads as empty, which is not "0", so the gate lets the request through.
// Only an exact 0 starts at once; any other time goes through the delayed task.
void GameManager::PlayBGM(CustomEnum::BGM bgmIndex, bool isLoop, float time) {
    if (GetData(CustomEnum::GameDataKey::SETTING_SOUND) == "0" || !m_bgmPlayer) return;
    if (time == 0.0f) {
        m_bgmPlayer->PlayBGM(bgmIndex, isLoop);
    } else {
        m_bgmPlayer->PlayBGMDelay(bgmIndex, isLoop, time);
    }
}

std::shared_ptr<fc::AudioClip> GameManager::GetBGMClip(CustomEnum::BGM bgmIndex) const {
    if (!m_bgmPlayer) return nullptr;
    return m_bgmPlayer->GetClip(bgmIndex);
}

void GameManager::PlaySound(CustomEnum::Sound soundIndex, bool isLoop) {
    if (GetData(CustomEnum::GameDataKey::SETTING_SOUND) == "0" || !m_soundPlayer) return;
    m_soundPlayer->PlaySound(soundIndex, isLoop);
}

void GameManager::StopBGM() {
    if (m_bgmPlayer) m_bgmPlayer->StopBGM();
}

void GameManager::StopSound() {
    if (m_soundPlayer) m_soundPlayer->StopSound();
}

// Unlike PlayBGM, this does not look at the sound setting, so a track that is already playing can
// be paused and resumed whatever the setting says.
void GameManager::PauseBGM(bool isPause) {
    if (!m_bgmPlayer) return;
    if (isPause) {
        m_bgmPlayer->PauseBGM();
    } else {
        m_bgmPlayer->ResumeBGM();
    }
}

void GameManager::PauseSound(bool isPause) {
    if (!m_soundPlayer) return;
    if (isPause) {
        m_soundPlayer->PauseSound();
    } else {
        m_soundPlayer->ResumeSound();
    }
}

std::string GameManager::GetData(CustomEnum::GameDataKey key) const {
    return m_gameData ? m_gameData->GetValue(key) : std::string();
}

void GameManager::SetData(CustomEnum::GameDataKey key, const std::string& value) {
    if (m_gameData) m_gameData->SetValue(key, value);
}

void GameManager::AllSaveData() {
    if (m_gameData) m_gameData->AllSaveData();
}

std::string GameManager::GetLanguageText(CustomEnum::LanguageTextType type) const {
    return m_languageText ? m_languageText->GetText(type) : std::string();
}

// Reads two digits per channel at offsets 0, 2, 4 and 6 and divides by 255: "FF8000" gives red 1,
// green 128 / 255 (about 0.5), blue 0 and alpha 1.
fc::Color GameManager::HexToColor(const std::string& hex) {
    const auto channel = [&hex](size_t at, uint8_t missing) -> float {
        const std::optional<uint8_t> v = at + 2 <= hex.size()
                                             ? fc::ParseHexByte(std::string_view(hex).substr(at, 2))
                                             : std::nullopt;
        return static_cast<float>(v.value_or(missing)) / 255.0f;
    };
    // With exactly seven digits the alpha pair is incomplete, so channel falls back to 255 and the
    // colour is opaque, as with six.
    return {channel(0, 0), channel(2, 0), channel(4, 0), hex.size() >= 7 ? channel(6, 255) : 1.0f};
}

// Both callbacks are empty: the method returns without the answer, and a caller has to check the
// permission again later.
void GameManager::RequestAndroidPermission() {
    if (fc::PhoneHost::HasUserAuthorizedPermission(fc::PhoneHost::WRITE_EXTERNAL_STORAGE)) return;
    fc::PhoneHost::RequestUserPermission(
        fc::PhoneHost::WRITE_EXTERNAL_STORAGE, [] {}, [] {});
}
