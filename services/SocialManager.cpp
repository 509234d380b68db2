#include "services/SocialManager.h"

#include <algorithm>
#include <cstdint>

#include "platform/core/InstanceAccessor.h"
#include "platform/core/Ref.h"
#include "platform/sdk/BoardLeaderboard.h"
#include "platform/sdk/GameServices.h"
#include "platform/text/TextUtil.h"

using fc::GameServices;

namespace {

// The rows the leaderboard screen shows.
constexpr int SCREEN_ROWS = 10;

// The result callbacks the game does not look at, made once.
const fc::BoolCallback& IgnoreResult() {
    static const fc::BoolCallback s_ignore = [](bool) {};
    return s_ignore;
}
const fc::BoolCallback& OpenAchievements() {
    static const fc::BoolCallback s_open = [](bool success) {
        if (success) GameServices::ShowAchievementsUI();
    };
    return s_open;
}
// With a shared board, the screen opens once the server answered (or failed: then it shows
// the last answer).
void OpenLeaderboardScreen() {
    if (const auto board = fc::BoardLeaderboard::Active())
        board->Refresh(SCREEN_ROWS, true, [] { GameServices::ShowLeaderboardUI(); });
    else
        GameServices::ShowLeaderboardUI();
}
const fc::BoolCallback& OpenLeaderboard() {
    static const fc::BoolCallback s_open = [](bool success) {
        if (success) OpenLeaderboardScreen();
    };
    return s_open;
}

}  // namespace

SocialManager* SocialManager::Instance() {
    return fc::FindOrCreateInstance(m_instance, "SocialManager");
}
void SocialManager::OnCreated() { GetEngine().MarkSurvivesLoads(&Object()); }

void SocialManager::Init() {
    const GameServices::ClientConfiguration config;
    GameServices::InitializeInstance(config);
    GameServices::SetDebugLogEnabled(false);
    GameServices::Activate();
    Login(IgnoreResult());
}

bool SocialManager::Login(fc::BoolCallback callback) {
    if (GameServices::IsSignedIn()) return true;
    GameServices::Authenticate(callback ? std::move(callback) : IgnoreResult());
    return false;
}

void SocialManager::Logout() { GameServices::SignOut(); }

void SocialManager::ShowAchievementUI() {
    if (Login(OpenAchievements())) GameServices::ShowAchievementsUI();
}

void SocialManager::ShowLeaderboardUI() {
    if (Login(OpenLeaderboard())) OpenLeaderboardScreen();
}

void SocialManager::UnlockAchievement(const std::string& achievementID, bool isUnlock) {
    if (!GameServices::IsSignedIn() || !isUnlock) return;
    GameServices::ReportProgress(achievementID, 100.0, IgnoreResult());
}

void SocialManager::IncrementAchievement(const std::string& achievementID, int step) {
    if (!GameServices::IsSignedIn() || step < 0) return;
    GameServices::IncrementAchievement(achievementID, step, IgnoreResult());
}

void SocialManager::ReportScore(int score, const std::string& boardID) {
    if (!GameServices::IsSignedIn()) return;
    GameServices::ReportScore(static_cast<int64_t>(score), boardID, IgnoreResult());
}

void SocialManager::InitTopPercent(const std::string& boardID) {
    m_topScore = 0;
    if (!GameServices::IsSignedIn()) return;
    // The result arrives on a later frame; the manager may be gone by then.
    const fc::Ref<SocialManager> self(this);
    auto load = [self, boardID] {
        if (!self.Get()) return;
        GameServices::LoadScores(
            boardID, GameServices::LeaderboardStart::TopScores, 1,
            GameServices::LeaderboardCollection::Public, GameServices::LeaderboardTimeSpan::AllTime,
            [self](const GameServices::ScoreData& data) {
                SocialManager* manager = self.Get();
                if (!manager) return;
                manager->m_topScore =
                    data.scores.empty()
                        ? 0
                        : fc::ParseInt32(data.scores.front().formattedValue).value_or(0);
            });
    };
    // With a shared board: its last answer (or the local board) at once, so that a play ended
    // before the server answers still stands against it; the fresh answer then replaces it.
    load();
    if (const auto board = fc::BoardLeaderboard::Active()) board->Refresh(1, false, load);
}

std::optional<std::string> SocialManager::GetTopPercentPrecess(int score) const {
    if (!GameServices::IsSignedIn()) return std::nullopt;
    const float divisor = m_topScore == 0 ? 1.0f : static_cast<float>(m_topScore);
    const float r = static_cast<float>(score) / divisor;
    const float p = std::max((1.0f - r) * 100.0f, 0.01f);
    return p <= 0.1f ? fc::FormatN(p, 2) : fc::FormatN(p, 1);
}
