// The numbers and identifiers the whole game agrees on.
#pragma once

#include <string>

/// Named constants, no state. Floats are the nearest single-precision values of the decimals.
struct Config final {
    static constexpr int SCREEN_WIDTH = 640;
    static constexpr int SCREEN_HEIGHT = 1136;
    static constexpr float SCREEN_RECT_X = 6.4f;
    static constexpr float SCREEN_RECT_Y = 11.36f;
    static constexpr float SCREEN_HARF_RECT_X = 3.2f;
    static constexpr float SCREEN_HARF_RECT_Y = 5.68f;
    /// Link put into share messages in place of "{URL}" (a deployment setting).
    static const std::string SHARE_URL;
    /// Root of the remote content, ending in "/" (a deployment setting; `--server` overrides).
    static std::string SERVER_ADDRESS;
    static std::string OURGAME_ADDRESS();
    static std::string GAME_BANNER_ADDRESS();
    static constexpr const char* SCREEN_SHOT_NAME = "shareImage.png";
    static constexpr int ADMOB_COUNT = 5;
    static const std::string LEADERBOARD_STRING;
    static constexpr float PLAYER_START_Y = 1.1f;
    static constexpr float PLAYER_BASIC_SPEED = 3.5f;
    static constexpr float PLAYER_JUMP_ACCEL = 15.5f;
    static constexpr float BLOCK_SIZE = 0.51f;
    static constexpr int BLOCK_COUNT = 13;
    static constexpr int MAX_ICE_POMMET = 5;
    static constexpr int ICE_POMMET_PER = 20;
    static constexpr float BLOCK_LINE_Y = 2.01f;
};
