// The start scene: GameManager with the screen fader and the two players, all on one object
// tree that survives every scene load, plus a camera for the first frames.
#include <array>
#include <memory>
#include <string>
#include <vector>

#include "app/BgmPlayer.h"
#include "app/FadeInOut.h"
#include "app/GameManager.h"
#include "app/SoundPlayer.h"
#include "content/GeneratedAssets.h"
#include "content/SceneBuilders.h"
#include "gameplay/Config.h"
#include "gameplay/CustomEnum.h"
#include "platform/audio/AudioClip.h"
#include "platform/audio/AudioSource.h"
#include "platform/core/GameObject.h"
#include "platform/core/Scene.h"
#include "platform/render/Camera.h"
#include "platform/render/Sprite.h"
#include "platform/render/SpriteRenderer.h"

namespace {

// In front of every other world sprite and of the interface.
constexpr int FADER_SORTING_ORDER = fc::SpriteRenderer::IN_FRONT_OF_INTERFACE;
// Far larger than any view: the play camera widens to a half-height of 9.8 at a game over and
// screens up to 1136 design pixels wide are allowed, and the fader only follows climbs.
constexpr fc::Vec3 FADER_SIZE{40.0f, 60.0f, 1.0f};
constexpr float MUSIC_VOLUME = 0.6f;
// One-shots play at twice the source's volume: 0.5 keeps them at full volume before and after
// the first looped sound.
constexpr float SOUND_VOLUME = 0.5f;

// A missing or broken file leaves a null entry: that track or sound is silent, the game goes on.
// Music streams from its file (one track sounds at a time); sounds are decoded, as they overlap.
template <size_t N>
std::vector<std::shared_ptr<fc::AudioClip>> LoadClips(const std::string& folder,
                                                      const std::array<const char*, N>& names,
                                                      bool streamed) {
    std::vector<std::shared_ptr<fc::AudioClip>> clips;
    clips.reserve(N);
    for (const char* name : names) {
        const std::string path = AssetPath(folder + "/" + name + ".wav");
        clips.push_back(streamed ? fc::AudioClip::LoadStreamed(path) : fc::AudioClip::Load(path));
    }
    return clips;
}

}  // namespace

void BuildStartScene(fc::Scene& scene) {
    // Where the play camera starts: the fader's first position, to which every fade-in returns.
    const fc::Vec3 viewCentre{Config::SCREEN_HARF_RECT_X, Config::SCREEN_HARF_RECT_Y, 0.0f};

    fc::GameObject* camera = scene.CreateObject("Main Camera");
    camera->SetTag("MainCamera");
    camera->SetLocalPosition(viewCentre);
    camera->AddComponent<fc::Camera>();

    fc::GameObject* root = scene.CreateObject("GameManager");
    auto* manager = root->AddComponent<GameManager>();

    fc::GameObject* faderObj = scene.CreateObject("FadeInOut", root);
    faderObj->SetLocalPosition(viewCentre);
    faderObj->SetLocalScale(FADER_SIZE);
    auto* fadeSr = faderObj->AddComponent<fc::SpriteRenderer>();
    fadeSr->SetSprite(fc::Sprite::WhiteSquare());
    fadeSr->SetColor({0.0f, 0.0f, 0.0f, 0.0f});
    fadeSr->SetSortingOrder(FADER_SORTING_ORDER);
    auto* fader = faderObj->AddComponent<FadeInOut>();
    fader->SetFadeSprite(fadeSr);

    fc::GameObject* bgmObj = scene.CreateObject("BgmPlayer", root);
    auto* bgmSource = bgmObj->AddComponent<fc::AudioSource>();
    bgmSource->SetVolume(MUSIC_VOLUME);
    auto* bgmPlayer = bgmObj->AddComponent<BgmPlayer>();
    bgmPlayer->SetAudioSource(bgmSource);
    bgmPlayer->SetClips(LoadClips("music", CustomEnum::BGM_NAMES, true));

    fc::GameObject* soundObj = scene.CreateObject("SoundPlayer", root);
    auto* soundSource = soundObj->AddComponent<fc::AudioSource>();
    soundSource->SetVolume(SOUND_VOLUME);
    auto* soundPlayer = soundObj->AddComponent<SoundPlayer>();
    soundPlayer->SetAudioSource(soundSource);
    soundPlayer->SetClips(LoadClips("sounds", CustomEnum::SOUND_NAMES, false));

    // The manager marks its own object to survive loads when it is created; the fader and
    // the players go with it as its children.
    manager->SetPlayers(fader, soundPlayer, bgmPlayer);
}
