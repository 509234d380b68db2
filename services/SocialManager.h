// The game-services account: sign-in, leaderboard, standing, achievements.
#pragma once

#include <optional>
#include <string>

#include "platform/core/Behaviour.h"

class SocialManager final : public fc::Behaviour {
public:
    static SocialManager* Instance();
    void OnCreated() override;

    void Init();
    void InitTopPercent(const std::string& boardID);
    void ReportScore(int score, const std::string& boardID);
    /// The standing of `score` among the board's players as a text of per cent, or nullopt
    /// while the player is not signed in.
    std::optional<std::string> GetTopPercentPrecess(int score) const;
    void ShowLeaderboardUI();

private:
    static inline SocialManager* m_instance = nullptr;
};
