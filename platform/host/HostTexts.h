// The host's own words on the screens it draws (service screens, share pages, ads), in the
// five languages the game speaks. The game's texts are its own (LanguageText); these belong to
// the phone and its services, so they follow the system language by themselves.
#pragma once

#include <string>

#include "platform/host/PhoneHost.h"

namespace fc {

enum class HostText {
    Close,
    Post,
    PlayNow,
    Advertisement,
    AdShowsHere,
    RewardedVideoPlaysHere,
    Leaderboard,
    LeaderboardUnreadable,
    NoScores,
    Achievements,
    AchievementsUnreadable,
    NoAchievements,
    Steps,  ///< "{0}" is the number of steps
    SocialNetwork,
    ShortMessageNetwork,
    Messenger,
};

/// `text` in `language`: Korean, Japanese, traditional or simplified Chinese, and English for
/// every other language (the generic Chinese value included), as the game's own texts choose.
std::string HostLabel(HostText text, SystemLanguage language);
/// `text` in the current system language (PhoneHost::Language, asked afresh).
std::string HostLabel(HostText text);
/// `HostText::Steps` with its number.
std::string HostStepsLabel(long long steps);

}  // namespace fc
