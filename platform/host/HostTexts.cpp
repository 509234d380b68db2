/*
 * Looks up fixed host wording in a constant table whose rows follow the order of HostText and
 * whose columns are five languages. HostLabel turns the text into a row and lets Column turn the
 * language into a column; the one-argument form first asks PhoneHost for the language.
 * HostStepsLabel fetches its pattern the same way and then puts the number in. Nothing is cached,
 * so a changed system language shows in the next label.
 */
#include "platform/host/HostTexts.h"

#include <array>
#include <cstddef>

namespace fc {
namespace {

// English, Korean, Japanese, traditional Chinese, simplified Chinese.
using Row = std::array<const char*, 5>;

// The enum value is the row index, so a new HostText needs its row at the same position.
constexpr Row TEXTS[] = {
    /* Close */ {"Close", "닫기", "閉じる", "關閉", "关闭"},
    /* Post */ {"Post", "게시", "投稿", "發佈", "发布"},
    /* PlayNow */ {"PLAY NOW", "지금 플레이", "今すぐプレイ", "立即暢玩", "立即畅玩"},
    /* Advertisement */ {"Advertisement", "광고", "広告", "廣告", "广告"},
    /* AdShowsHere */
    {"An advertisement shows here.", "여기에 광고가 표시됩니다.", "ここに広告が表示されます。",
     "這裡會顯示廣告。", "这里会显示广告。"},
    /* RewardedVideoPlaysHere */
    {"A rewarded video plays here.", "여기에서 보상형 동영상이 재생됩니다.",
     "ここでリワード動画が再生されます。", "這裡會播放獎勵影片。", "这里会播放激励视频。"},
    /* Leaderboard */ {"Leaderboard", "리더보드", "リーダーボード", "排行榜", "排行榜"},
    /* LeaderboardUnreadable */
    {"The leaderboard cannot be read.", "리더보드를 읽을 수 없습니다.",
     "リーダーボードを読み込めません。", "無法讀取排行榜。", "无法读取排行榜。"},
    /* NoScores */
    {"No scores yet.", "아직 점수가 없습니다.", "まだスコアがありません。", "尚無分數。",
     "还没有分数。"},
    /* Achievements */ {"Achievements", "업적", "実績", "成就", "成就"},
    /* AchievementsUnreadable */
    {"The achievements cannot be read.", "업적을 읽을 수 없습니다.", "実績を読み込めません。",
     "無法讀取成就。", "无法读取成就。"},
    /* NoAchievements */
    {"No achievements yet.", "아직 업적이 없습니다.", "まだ実績がありません。", "尚無成就。",
     "还没有成就。"},
    /* Steps */ {"{0} steps", "{0}단계", "{0}ステップ", "{0} 步", "{0} 步"},
    /* SocialNetwork */
    {"Social network", "소셜 네트워크", "ソーシャルネットワーク", "社群網路", "社交网络"},
    /* ShortMessageNetwork */
    {"Short-message network", "단문 메시지 네트워크", "短文投稿サービス", "短訊息網路",
     "短消息网络"},
    /* Messenger */ {"Messenger", "메신저", "メッセンジャー", "即時通訊", "即时通讯"},
};
// Catches a missing or surplus row while Messenger stays the last enumerator; swapped rows still
// compile.
static_assert(std::size(TEXTS) == static_cast<size_t>(HostText::Messenger) + 1);

size_t Column(SystemLanguage language) {
    switch (language) {
        case SystemLanguage::Korean:
            return 1;
        case SystemLanguage::Japanese:
            return 2;
        case SystemLanguage::ChineseTraditional:
            return 3;
        case SystemLanguage::ChineseSimplified:
            return 4;
        default:
            return 0;
    }
}

}  // namespace

std::string HostLabel(HostText text, SystemLanguage language) {
    const auto row = static_cast<size_t>(text);
    // A value from outside the enum gives an empty label, not a read past the table.
    if (row >= std::size(TEXTS)) return "";
    return TEXTS[row][Column(language)];
}

std::string HostLabel(HostText text) { return HostLabel(text, PhoneHost::Language()); }

std::string HostStepsLabel(long long steps) {
    std::string s = HostLabel(HostText::Steps);
    const size_t at = s.find("{0}");
    // The three characters of "{0}" give way to the number: 12 makes "12 steps" in English.
    if (at != std::string::npos) s.replace(at, 3, std::to_string(steps));
    return s;
}

}  // namespace fc
