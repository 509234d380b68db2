// The game-services account: sign-in, leaderboard, standing, achievements.
#pragma once

#include <optional>
#include <string>

#include "platform/core/Behaviour.h"
#include "platform/core/Callback.h"

class SocialManager final : public fc::Behaviour {
public:
    static SocialManager* Instance();
    void OnCreated() override;

    /// Starts the SDK with its default client options and signs in; called once at start-up.
    void Init();
    /// Already signed in: returns true and never calls `callback`. Otherwise asks to sign in,
    /// `callback` getting the outcome on the frame loop, and returns false.
    bool Login(fc::BoolCallback callback);
    void Logout();
    /// Open their SDK screen, signing in first when needed; a failed sign-in opens nothing.
    void ShowAchievementUI();
    void ShowLeaderboardUI();
    /// Each of these does nothing unless signed in.
    void UnlockAchievement(const std::string& achievementID, bool isUnlock);
    /// A negative `step` does nothing.
    void IncrementAchievement(const std::string& achievementID, int step);
    void ReportScore(int score, const std::string& boardID);
    /// Forgets the best score and, when signed in, loads the board's all-time best again.
    void InitTopPercent(const std::string& boardID);
    /// The standing of `score` below the board's best as a text of per cent ("50.0",
    /// never below "0.01"), or nullopt while the player is not signed in.
    std::optional<std::string> GetTopPercentPrecess(int score) const;

private:
    static inline SocialManager* m_instance = nullptr;
    int m_topScore = 0;
};
