/*
 * Runs one play as a chain of states: OnStart enters HOME, READY books InvokePlayStart, which
 * enters PLAY, and GAMEOVER starts the CGameOver task, whose last step is ShowGameOver. State
 * changes pass through SetPlayState, which stores the new state and then performs its side effects
 * in one switch. The score and the ice count are held masked here, and the play panel receives
 * them only as text. HOME clears both, while the score has to stay untouched after GAMEOVER until
 * the delayed task has reported and saved it.
 */
#include "gameplay/PlayScene.h"

#include <memory>
#include <optional>

#include "app/GameManager.h"
#include "gameplay/BlockLineMaker.h"
#include "gameplay/Config.h"
#include "gameplay/PlayCamera.h"
#include "gameplay/Player.h"
#include "platform/audio/AudioClip.h"
#include "platform/core/InstanceAccessor.h"
#include "platform/core/Trace.h"
#include "platform/input/Input.h"
#include "platform/text/TextUtil.h"
#include "screens/GameBannerPopup.h"
#include "screens/GameOverUI.h"
#include "screens/HomePanel.h"
#include "screens/PlayPanel.h"
#include "services/AdMobManager.h"
#include "services/AlertManager.h"
#include "services/SocialManager.h"

using CustomUtil::SafeInt;

namespace {

// The yes-answer of the leave-the-game dialog, made once and reused.
const fc::Callback& QuitCallback() {
    // The engine is looked up when the answer arrives, not when the callback is made, so this
    // static object never holds an engine pointer that has gone stale.
    static const fc::Callback s_quit = [] {
        if (fc::Engine* engine = fc::Engine::Current()) engine->Quit();
    };
    return s_quit;
}

}  // namespace

PlayScene* PlayScene::Instance() { return fc::FindOrCreateInstance(m_instance, "PlayScene"); }

void PlayScene::Wire(const Wiring& wiring) {
    m_player = wiring.player;
    m_homePanel = wiring.homePanel;
    m_playPanel = wiring.playPanel;
    m_gameOverUI = wiring.gameOverUI;
    m_playCamera = wiring.playCamera;
    m_loadingUIObj = wiring.loadingUIObj;
    m_gameBannerPopup = wiring.gameBannerPopup;
    m_blockLineMaker = wiring.blockLineMaker;
}

// The state begins as NONE, so this first HOME passes the equality test in SetPlayState and its
// side effects run.
void PlayScene::OnStart() { SetPlayState(CustomEnum::PlayState::HOME); }

void PlayScene::OnUpdate() { UpdateGameQuit(); }

void PlayScene::SetPlayState(CustomEnum::PlayState v) {
    if (v == m_playState) return;
    // Stored before the side effects, so code they call already reads the new state, and a nested
    // request for the same state returns at the test above.
    m_playState = v;
    fc::Trace::Emit("playState", {{"value", CustomEnum::ToString(v)}});

    GameManager* gm = GameManager::Instance();
    switch (v) {
        case CustomEnum::PlayState::HOME: {
            gm->PlayBGM(CustomEnum::BGM::OPENING, false, 0.0f);
            // The main tune follows the opening tune; without a clip it starts at once.
            const std::shared_ptr<fc::AudioClip> opening = gm->GetBGMClip(CustomEnum::BGM::OPENING);
            gm->PlayBGM(CustomEnum::BGM::MAIN, true, opening ? opening->Length() : 0.0f);
            ShowLoadingUI(false);
            if (m_player) m_player->SetPlayerState(CustomEnum::PlayerState::INIT);
            // Both counts are cleared directly, not through SetScore or SetIcePommet, so no panel
            // text is written and no score event is traced here.
            m_scoreSafe = SafeInt(0);
            m_icePommetSafe = SafeInt(0);
            if (m_gameBannerPopup) m_gameBannerPopup->ShowGameBannerPopup();
            AdMobManager::Instance()->RequestAd(AdMobManager::AdType::INTERSTITIAL);
            break;
        }
        case CustomEnum::PlayState::READY:
            SocialManager::Instance()->InitTopPercent(Config::LEADERBOARD_STRING);
            if (m_homePanel) m_homePanel->SetMoveUI();
            Invoke(&PlayScene::InvokePlayStart, 0.5f);
            break;
        case CustomEnum::PlayState::PLAY:
            if (m_playPanel) m_playPanel->ShowUI();
            break;
        case CustomEnum::PlayState::GAMEOVER:
            gm->CountGameOver();
            gm->StopBGM();
            // Sounds are stopped before the crash sound starts; in the other order the stop would
            // silence that one too.
            gm->StopSound();
            gm->PlaySound(CustomEnum::Sound::CRUSH, false);
            if (m_player) m_player->SetPlayerState(CustomEnum::PlayerState::GAMEOVER);
            if (m_playPanel) m_playPanel->Object().SetActive(false);
            StartTask(CGameOver());
            break;
        // These states are stored and traced but have no side effects here.
        case CustomEnum::PlayState::NONE:
        case CustomEnum::PlayState::PAUSE:
        case CustomEnum::PlayState::RESULT:
            break;
    }
}

void PlayScene::ShowLoadingUI(bool isShow) {
    if (!m_loadingUIObj || m_loadingUIObj->ActiveSelf() == isShow) return;
    m_loadingUIObj->SetActive(isShow);
}

void PlayScene::InvokePlayStart() { SetPlayState(CustomEnum::PlayState::PLAY); }

// Replaces the score instead of adding to it, then passes the text on to the overload below, which
// touches only the panel.
void PlayScene::SetScore(int score) {
    m_scoreSafe = SafeInt(score);
    fc::Trace::Emit("score", {{"value", score}});
    SetScore(m_scoreSafe.ToString());
}

void PlayScene::SetScore(const std::string& score) {
    if (m_playPanel) m_playPanel->SetScore(score);
}

void PlayScene::PlusIcePommet() {
    m_icePommetSafe = m_icePommetSafe + SafeInt(1);
    // With a limit of 5, a count of 4 becomes 5 here and goes straight back to 0, so the trace and
    // the panel get 0 and never show 5. The reset does not depend on a line maker being present.
    if (m_icePommetSafe.GetValue() >= Config::MAX_ICE_POMMET) {
        m_icePommetSafe = SafeInt(0);
        if (m_blockLineMaker) m_blockLineMaker->SetIcePommetMode();
    }
    fc::Trace::Emit("icePommet", {{"value", m_icePommetSafe.GetValue()}});
    SetIcePommet(m_icePommetSafe.ToString());
}

void PlayScene::SetIcePommet(const std::string& icePommet) {
    if (m_playPanel) m_playPanel->SetIcePommet(icePommet);
}

bool PlayScene::SaveBestScore() {
    GameManager* gm = GameManager::Instance();
    // A stored best that does not parse counts as 0, so a score of 0 is never a new best. With 12
    // stored, 12 gives false and 13 is written.
    const int32_t best =
        fc::ParseInt32(gm->GetData(CustomEnum::GameDataKey::BEST_SCORE)).value_or(0);
    const int32_t score = m_scoreSafe.GetValue();
    if (score <= best) return false;
    gm->SetData(CustomEnum::GameDataKey::BEST_SCORE, fc::FormatInt(score));
    return true;
}

void PlayScene::CameraMove(float targetY) {
    if (!m_playCamera || !m_playCamera->SetMove(targetY)) return;
    // The camera's height before the move just started.
    const float cameraY = m_playCamera->Object().Position().y;
    // With the camera at 9.0 the view's lower edge is at 9.0 - 5.68 = 3.32, and lines wholly below
    // that are recycled. Using the climb's target height instead would take away lines that are
    // still in view.
    if (cameraY > RECYCLE_CAMERA_Y && m_blockLineMaker) m_blockLineMaker->RemoveBlockLine(cameraY);
}

void PlayScene::UpdateGameQuit() {
    // The state is tested first, so outside HOME the back key is not even read.
    if (m_playState != CustomEnum::PlayState::HOME || !fc::Input::Get().BackKeyDown()) return;
    AlertManager::Instance()->ShowDialog(
        "", GameManager::Instance()->GetLanguageText(CustomEnum::LanguageTextType::EXIT_GAME),
        AlertManager::AlertType::YES_OR_NO, QuitCallback(), nullptr);
}

fc::Task PlayScene::CGameOver() {
    co_await fc::WaitForSeconds(1.0f);
    SocialManager::Instance()->ReportScore(m_scoreSafe.GetValue(), Config::LEADERBOARD_STRING);
    GameManager* gm = GameManager::Instance();
    gm->SetAdCount(gm->AdCount() + 1);
    // The count runs 0 to 4 and is kept by GameManager. From 3 it becomes 4 and the screen shows
    // at once; from 4 it becomes 5, wraps to 0 and the interstitial comes first.
    gm->SetAdCount(gm->AdCount() % Config::ADMOB_COUNT);
    if (gm->AdCount() != 0) {
        ShowGameOver();
    } else {
        // The advertisement may close after this scene is gone.
        fc::Ref<PlayScene> self(this);
        // On this branch the game-over screen appears only through this callback.
        AdMobManager::Instance()->ShowInterstitial([self] {
            if (PlayScene* scene = self.Get()) scene->ShowGameOver();
        });
    }
    co_await fc::NextFrame();
}

void PlayScene::ShowGameOver() {
    const std::string score = m_scoreSafe.ToString();
    // SaveBestScore both stores and reports, so it is called once and its answer kept: a second
    // call would compare the score with itself and return false.
    const bool isBest = SaveBestScore();
    if (m_gameOverUI) m_gameOverUI->ShowGameOverUI(score, isBest);
}
