// The game-services account: sign-in, leaderboard, standing, achievements.
#pragma once

#include <string>

#include "platform/core/Behaviour.h"

class SocialManager final : public fc::Behaviour {
public:
    static SocialManager* Instance();
    void OnCreated() override;

    void Init();
    void InitTopPercent(const std::string& boardID);
    void ReportScore(int score, const std::string& boardID);

private:
    static inline SocialManager* m_instance = nullptr;
};
