// The host's screens speak the system language: the leaderboard and achievement screens, the
// share pages and the ad, each in the five languages, their control names the same in all.
#include "platform/host/HostTexts.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "BuildSettings.h"
#include "platform/host/HostOverlays.h"
#include "platform/host/JavaBridge.h"
#include "platform/host/JavaObject.h"
#include "platform/host/PhoneHost.h"
#include "platform/sdk/Ads.h"
#include "platform/sdk/GameServices.h"
#include "tests/platform/sdk/SdkTestFixture.h"

namespace fc {
namespace {

// One row of expectations: the tag handed to SetLanguage and the words the screens must then show.
struct Language {
    const char* tag;
    const char* close;
    const char* leaderboard;
    const char* noScores;
    const char* achievements;
    const char* social;
    const char* post;
    const char* advertisement;
};

// Korean, Japanese and the two Chinese scripts have their own words; every other language,
// the generic Chinese value among them, reads English.
const Language LANGUAGES[] = {
    {"en", "Close", "Leaderboard", "No scores yet.", "Achievements", "Social network", "Post",
     "Advertisement"},
    {"fr", "Close", "Leaderboard", "No scores yet.", "Achievements", "Social network", "Post",
     "Advertisement"},
    {"zh", "Close", "Leaderboard", "No scores yet.", "Achievements", "Social network", "Post",
     "Advertisement"},
    {"ko", "닫기", "리더보드", "아직 점수가 없습니다.", "업적", "소셜 네트워크", "게시", "광고"},
    {"ja", "閉じる", "リーダーボード", "まだスコアがありません。", "実績", "ソーシャルネットワーク",
     "投稿", "広告"},
    {"zh-TW", "關閉", "排行榜", "尚無分數。", "成就", "社群網路", "發佈", "廣告"},
    {"zh-CN", "关闭", "排行榜", "还没有分数。", "成就", "社交网络", "发布", "广告"},
};

class HostTextsTest : public test::SdkFixture {
protected:
    // Leaves the test signed in and the ads initialized. A failed assertion in here makes
    // googletest skip the test body.
    void SetUp() override {
        SdkFixture::SetUp();
        GameServices::InitializeInstance({});
        GameServices::SetDebugLogEnabled(false);
        GameServices::Activate();
        // The optional keeps "no answer yet" apart from "refused"; a plain bool could not tell
        // them apart. The callback writes to this local, so the answer has to arrive in the frame
        // below, before SetUp returns.
        std::optional<bool> signedIn;
        GameServices::Authenticate([&](bool ok) { signedIn = ok; });
        Frames(1);
        ASSERT_EQ(signedIn, true);
        Ads::Initialize(BuildSettings::ADMOB_APP_ID);
    }

    // The last entry of the snapshot is taken as the screen in front. With nothing shown, a
    // default overlay comes back, so the comparisons fail instead of back() being called on an
    // empty list.
    static HostOverlay Top() {
        const std::vector<HostOverlay> shown = HostOverlays::Snapshot();
        return shown.empty() ? HostOverlay{} : shown.back();
    }
};

TEST_F(HostTextsTest, EveryHostScreenSpeaksTheSystemLanguage) {
    // Made once, before the first SetLanguage, and used for every row, so its words cannot be
    // fixed when it is constructed.
    Ads::InterstitialAd ad(BuildSettings::ADMOB_INTERSTITIAL_ID);
    for (const Language& l : LANGUAGES) {
        SCOPED_TRACE(l.tag);
        PhoneHost::SetLanguage(l.tag);
        // Starts the row with no screens, so that Top cannot return one left in the previous
        // language.
        HostOverlays::Clear();

        GameServices::ShowLeaderboardUI();
        HostOverlay board = Top();
        EXPECT_EQ(board.kind, "leaderboard");
        EXPECT_EQ(board.title, l.leaderboard);
        EXPECT_EQ(board.message, l.noScores);
        EXPECT_EQ(board.buttons, std::vector<std::string>{l.close});
        // ButtonByControl gives a position in the button list. For "ko" button 0 reads "닫기", yet
        // it is still found as CLOSE.
        EXPECT_EQ(board.ButtonByControl("CLOSE"), 0);
        HostOverlays::Clear();

        GameServices::ShowAchievementsUI();
        EXPECT_EQ(Top().title, l.achievements);
        EXPECT_EQ(Top().ButtonByControl("CLOSE"), 0);
        HostOverlays::Clear();

        JavaObject plugin = JavaObject::New(JavaBridge::SHARE_PLUGIN_CLASS);
        ASSERT_TRUE(plugin.CallStatic("CallSharePost", 0, "12", "https://example.com/", "", "").ok);
        plugin.Dispose();
        HostOverlay page = Top();
        EXPECT_EQ(page.kind, "share");
        EXPECT_EQ(page.title, l.social);
        EXPECT_EQ(page.buttons, (std::vector<std::string>{l.post, l.close}));
        EXPECT_EQ(page.ButtonByControl("POST"), 0);
        // Position 1 here, because the post button comes first on a share page.
        EXPECT_EQ(page.ButtonByControl("CLOSE"), 1);
        HostOverlays::Clear();

        ad.LoadAd({});
        // Loading takes some frames; IsLoaded is asserted first because the checks after Show need
        // an ad to look at.
        Frames(30);
        ASSERT_TRUE(ad.IsLoaded());
        ad.Show();
        HostOverlay shown = Top();
        EXPECT_EQ(shown.kind, "interstitial");
        EXPECT_EQ(shown.title, l.advertisement);
        EXPECT_EQ(shown.ButtonByControl("CLOSE"), 0);
        EXPECT_EQ(shown.buttons.at(0), l.close);
        EXPECT_EQ(shown.ButtonByControl("PLAYNOW"), 1);
        // The ad is closed through its own button, and a frame runs before the next row loads the
        // same ad object again.
        ASSERT_TRUE(HostOverlays::Press(0));
        Frames(1);
    }
}

}  // namespace
}  // namespace fc
