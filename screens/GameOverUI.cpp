/*
 * Fills and shows the result screen and handles its buttons. ShowGameOverUI activates the object
 * that OnStart has hidden, picks title and sounds by isBest, writes the score, the stored best and
 * the standing, and turns the content object on once the texts are set. The score text also serves
 * as storage: the SHARE button reads the score back from it.
 */
#include "screens/GameOverUI.h"

#include <optional>

#include "app/GameManager.h"
#include "platform/core/GameObject.h"
#include "platform/text/TextUtil.h"
#include "platform/ui/Text.h"
#include "screens/OurGamesUI.h"
#include "services/FirebaseManager.h"
#include "services/ShareUI.h"
#include "services/SocialManager.h"

void GameOverUI::Wire(const Wiring& wiring) {
    m_titleObj = wiring.titleObj;
    m_BestText = wiring.bestText;
    m_scoreText = wiring.scoreText;
    m_rankText = wiring.rankText;
    m_gameOverObj = wiring.gameOverObj;
    m_ourGameUI = wiring.ourGameUI;
    m_shareUI = wiring.shareUI;
}

void GameOverUI::OnStart() { Object().SetActive(false); }

void GameOverUI::ShowGameOverUI(const std::string& score, bool isBest) {
    GameManager* gm = GameManager::Instance();
    Object().SetActive(true);
    // Both titles are set on each call, so exactly one is on when both are wired; a shorter list
    // or a null entry is skipped.
    if (m_titleObj.size() > 0 && m_titleObj[0]) m_titleObj[0]->SetActive(!isBest);
    if (m_titleObj.size() > 1 && m_titleObj[1]) m_titleObj[1]->SetActive(isBest);
    gm->PlayBGM(CustomEnum::BGM::GAMEOVER, false, 0.0f);
    if (isBest) {
        gm->PlaySound(CustomEnum::Sound::RESULT_BEST_SCORE_LOOP, true);
        gm->PlaySound(CustomEnum::Sound::RESULT_BEST_SCORE, false);
    } else {
        gm->PlaySound(CustomEnum::Sound::RESULT_GAMEOVER, false);
    }
    const int n = fc::ParseInt32(score).value_or(0);
    // Saved before this call, so it already holds this play's score.
    if (m_BestText)
        m_BestText->SetText(
            fc::FormatText("BEST {0}", {gm->GetData(CustomEnum::GameDataKey::BEST_SCORE)}));
    if (m_scoreText) m_scoreText->SetText(score);
    // A standing of "12.34" reads "TOP 12.34%" in RANK_COLOR; without one, the fixed text with
    // question marks appears in grey.
    const std::optional<std::string> top = SocialManager::Instance()->GetTopPercentPrecess(n);
    const char* color = top ? RANK_COLOR : NO_RANK_COLOR;
    if (m_rankText) {
        m_rankText->SetText(top ? fc::FormatText("TOP {0}%", {*top}) : "TOP ??.??%");
        m_rankText->SetColor(GameManager::HexToColor(color));
    }
    if (m_gameOverObj) m_gameOverObj->SetActive(true);
}

void GameOverUI::OnTouchButton(const std::string& name) {
    GameManager::Instance()->PlaySound(CustomEnum::Sound::BTN_COMMON, false);
    // An unknown name ends like an empty one, with the click and nothing more.
    if (name.empty()) return;
    if (name == "SHARE") {
        // Shares what the screen shows, so ShowGameOverUI must have run first; without a score
        // text an empty score is passed.
        if (m_shareUI) m_shareUI->ShowShareUI(true, m_scoreText ? m_scoreText->GetText() : "");
        FirebaseManager::Instance()->SendAnalytics("result", "result_bt_share", "button_click");
    } else if (name == "RANK") {
        SocialManager::Instance()->ShowLeaderboardUI();
        FirebaseManager::Instance()->SendAnalytics("result", "result_bt_ranking", "button_click");
    } else if (name == "RESTART") {
        // The reloaded scene brings a new screen that its own OnStart hides, so nothing is hidden
        // or reset here.
        GameManager::Instance()->ChangeScene("PlayScene");
    } else if (name == "OURGAMES") {
        if (m_ourGameUI) m_ourGameUI->ShowOurGamesUI();
        FirebaseManager::Instance()->SendAnalytics("result", "result_bt_ourgames", "button_click");
    }
}
