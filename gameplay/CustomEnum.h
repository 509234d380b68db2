// The enumerations the game shares, with their names as stored and traced.
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace CustomEnum {

// The fixed int32_t base lets any 32-bit number be cast to these types, even one with no
// enumerator; the name lookup below handles that case.
enum class GameState : int32_t { NONE = 0, INIT = 1, LOGO = 2, PLAY = 3 };
// The same name has different numbers in different enumerations: GAMEOVER is 5 here, 4 in
// PlayerState and 2 in BGM, so a raw number means nothing without its type.
enum class PlayState : int32_t { NONE = 0, HOME = 1, READY = 2, PLAY = 3, PAUSE = 4, GAMEOVER = 5, RESULT = 6 };
enum class PlayerState : int32_t { NONE = 0, INIT = 1, WALK = 2, JUMP = 3, GAMEOVER = 4 };
enum class Sound : int32_t {
    BTN_COMMON = 0,
    RESULT_GAMEOVER = 1,
    RESULT_BEST_SCORE = 2,
    RESULT_BEST_SCORE_LOOP = 3,
    CRUSH = 4,
    ICE_CRUSH_1 = 5,
    ICE_CRUSH_2 = 6,
    ITEM = 7,
    ITEM_BLOCK_CHANGE = 8,
    ITEM_ICE_CRUSH = 9,
    JUMP = 10,
    OPENING = 11,
    WALK = 12,
};
enum class BGM : int32_t { MAIN = 0, OPENING = 1, GAMEOVER = 2 };
// There is no NONE here, so a zero-initialised value is already a real entry, COMM_MOREGAMES.
enum class LanguageTextType : int32_t {
    COMM_MOREGAMES = 0,
    COMM_ERR = 1,
    COMM_ERR_ADS = 2,
    SHARE_RESULT = 3,
    EXIT_GAME = 4,
};
enum class GameDataKey : int32_t { SETTING_SOUND = 0, BEST_SCORE = 1 };

/// Names in value order; Names<E>()[value] is the enumerator's name.
inline constexpr std::array<const char*, 4> GAME_STATE_NAMES = {"NONE", "INIT", "LOGO", "PLAY"};
inline constexpr std::array<const char*, 7> PLAY_STATE_NAMES = {"NONE", "HOME", "READY", "PLAY",
                                                                "PAUSE", "GAMEOVER", "RESULT"};
inline constexpr std::array<const char*, 5> PLAYER_STATE_NAMES = {"NONE", "INIT", "WALK", "JUMP", "GAMEOVER"};
// Position must equal value, so a new enumerator needs its name at the same place and a larger
// array size. A size raised without a name leaves a null pointer, from which the lookup cannot
// build a string.
inline constexpr std::array<const char*, 13> SOUND_NAMES = {
    "BTN_COMMON", "RESULT_GAMEOVER", "RESULT_BEST_SCORE", "RESULT_BEST_SCORE_LOOP", "CRUSH",
    "ICE_CRUSH_1", "ICE_CRUSH_2", "ITEM", "ITEM_BLOCK_CHANGE", "ITEM_ICE_CRUSH", "JUMP", "OPENING", "WALK"};
inline constexpr std::array<const char*, 3> BGM_NAMES = {"MAIN", "OPENING", "GAMEOVER"};
inline constexpr std::array<const char*, 5> LANGUAGE_TEXT_TYPE_NAMES = {"COMM_MOREGAMES", "COMM_ERR", "COMM_ERR_ADS",
                                                                        "SHARE_RESULT", "EXIT_GAME"};
inline constexpr std::array<const char*, 2> GAME_DATA_KEY_NAMES = {"SETTING_SOUND", "BEST_SCORE"};

namespace detail {
template <class E, size_t N>
std::string NameOf(E e, const std::array<const char*, N>& names) {
    const auto i = static_cast<int32_t>(e);
    // The sign is tested before the unsigned cast, which would turn -1 into a huge index. Sound 12
    // gives "WALK"; 13 and -1 give "13" and "-1".
    return i >= 0 && static_cast<size_t>(i) < N ? names[static_cast<size_t>(i)] : std::to_string(i);
}
}  // namespace detail

/// The enumerator's name; a value outside the enumeration gives its decimal text.
inline std::string ToString(GameState e) { return detail::NameOf(e, GAME_STATE_NAMES); }
// The argument's enumeration picks the overload and so the table; a plain integer has to be cast
// first.
inline std::string ToString(PlayState e) { return detail::NameOf(e, PLAY_STATE_NAMES); }
inline std::string ToString(PlayerState e) { return detail::NameOf(e, PLAYER_STATE_NAMES); }
inline std::string ToString(Sound e) { return detail::NameOf(e, SOUND_NAMES); }
inline std::string ToString(BGM e) { return detail::NameOf(e, BGM_NAMES); }
inline std::string ToString(LanguageTextType e) { return detail::NameOf(e, LANGUAGE_TEXT_TYPE_NAMES); }
inline std::string ToString(GameDataKey e) { return detail::NameOf(e, GAME_DATA_KEY_NAMES); }

}  // namespace CustomEnum
