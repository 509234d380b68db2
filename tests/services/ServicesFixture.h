// The managers' tests: the real SDK stand-ins and host (reset around each test), a fresh data
// folder with the saved-data store reopened in it, and a started GameManager for the texts.
#pragma once

#include <string>

#include "app/EncryptPlayerPrefs.h"
#include "app/GameManager.h"
#include "gameplay/CustomEnum.h"
#include "platform/host/PhoneHost.h"
#include "platform/net/HttpClient.h"
#include "tests/platform/sdk/SdkTestFixture.h"

class ServicesFixture : public fc::test::SdkFixture {
protected:
    void SetUp() override {
        SdkFixture::SetUp();
        EncryptPlayerPrefs::ResetStore();
        fc::PhoneHost::SetLanguage("en");
    }
    void TearDown() override {
        fc::HttpClient::Shared().Shutdown();
        EncryptPlayerPrefs::ResetStore();
        SdkFixture::TearDown();
    }

    /// The application manager as the start scene has it; its first frame runs its start-up
    /// (texts, saved data, then analytics, game services and ads).
    GameManager* StartGameManager() {
        GameManager* gm = engine.CreateObject("GameManager")->AddComponent<GameManager>();
        Frames(1);
        return gm;
    }

    /// Frames as the host loop runs them, downloads included.
    void NetFrames(int count) {
        for (int i = 0; i < count; ++i) {
            engine.Step(fc::Time::FIXED_FRAME);
            fc::HttpClient::Shared().Poll();
            fc::SdkPump::Update();
        }
    }

    static std::string CommErr() {
        return GameManager::Instance()->GetLanguageText(CustomEnum::LanguageTextType::COMM_ERR);
    }
};
