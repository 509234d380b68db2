/*
 * Runs the sound button against the players and audio sources of the fixture. Each test sets the
 * stored setting first if it needs another value, then builds the button and enables it, since
 * enabling is what reads the setting, picks the picture and starts or silences the music. Results
 * are read from the image, the stored data, the sources and the traced events.
 */
#include "app/SoundBtn.h"

#include <gtest/gtest.h>

#include "platform/render/Texture.h"
#include "platform/ui/Image.h"
#include "tests/app/AppFrameFixture.h"

namespace {

using CustomEnum::BGM;
using CustomEnum::GameDataKey;
using CustomEnum::Sound;

class SoundBtnTest : public AppFrameFixture {
protected:
    // Made inactive so the test chooses when it is first enabled.
    void MakeButton() {
        buttonObj = engine.CreateObject("SOUND");
        // Must come before the button is added; otherwise the button would be enabled while it
        // still has no sprites or image.
        buttonObj->SetActive(false);
        image = buttonObj->AddComponent<fc::Image>();
        button = buttonObj->AddComponent<SoundBtn>();
        // Off first, then on: the order matches the stored values "0" and "1".
        button->SetSoundSprite({offSprite, onSprite});
        button->SetSoundImage(image);
    }
    std::vector<std::string> Names(const std::string& event) const {
        std::vector<std::string> out;
        for (const auto& e : EventsOf(event)) out.push_back(e["name"]);
        return out;
    }

    // The tests compare sprites by pointer, so both can use the same white texture.
    std::shared_ptr<fc::Sprite> offSprite = fc::Sprite::FromTexture(fc::Texture::White());
    std::shared_ptr<fc::Sprite> onSprite = fc::Sprite::FromTexture(fc::Texture::White());
    fc::GameObject* buttonObj = nullptr;
    fc::Image* image = nullptr;
    SoundBtn* button = nullptr;
};

TEST_F(SoundBtnTest, EnabledWithSoundOffShowsTheOffPictureAndSilencesEverything) {
    manager->SetData(GameDataKey::SETTING_SOUND, "0");
    bgmPlayer->PlayBGM(BGM::MAIN, true);  // as if it had been playing
    soundPlayer->PlaySound(Sound::WALK, true);
    MakeButton();
    buttonObj->SetActive(true);

    EXPECT_FALSE(button->IsSound());
    EXPECT_EQ(image->Sprite(), offSprite);
    EXPECT_EQ(manager->GetData(GameDataKey::SETTING_SOUND), "0");
    EXPECT_FALSE(bgmSource->IsPlaying());
    EXPECT_FALSE(soundSource->IsPlaying());
}

TEST_F(SoundBtnTest, EnabledWithSoundOnRestartsTheMainTrackEachTime) {
    MakeButton();
    buttonObj->SetActive(true);
    EXPECT_TRUE(button->IsSound());
    EXPECT_EQ(image->Sprite(), onSprite);
    buttonObj->SetActive(false);
    buttonObj->SetActive(true);
    EXPECT_EQ(Names("bgm"), (std::vector<std::string>{"MAIN", "MAIN"}));
    EXPECT_TRUE(bgmSource->Loop());
    EXPECT_TRUE(bgmSource->IsPlaying());
}

TEST_F(SoundBtnTest, TouchesSwitchTheSettingAndTheClickIsHeardOnlyWhenSwitchedOn) {
    MakeButton();
    buttonObj->SetActive(true);
    // Drops the "MAIN" traced by enabling, so the lists below hold only what the touches cause.
    events.clear();

    button->OnTouchButton();
    EXPECT_EQ(manager->GetData(GameDataKey::SETTING_SOUND), "0");
    EXPECT_EQ(image->Sprite(), offSprite);
    EXPECT_FALSE(bgmSource->IsPlaying());
    EXPECT_TRUE(Names("sound").empty()) << "the click asked after the switch-off is gated";

    // Here the setting is on again before the click is requested, so the click is traced.
    button->OnTouchButton();
    EXPECT_EQ(manager->GetData(GameDataKey::SETTING_SOUND), "1");
    EXPECT_EQ(image->Sprite(), onSprite);
    EXPECT_EQ(Names("bgm"), std::vector<std::string>{"MAIN"});
    EXPECT_EQ(Names("sound"), std::vector<std::string>{"BTN_COMMON"});
}

}  // namespace
