#include "platform/text/LineBreak.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/text/TextUtil.h"

namespace fc {
namespace {

// The lines of `utf8` at `width` characters a line (every character one unit wide),
// joined by '|'.
std::string Broken(const std::string& utf8, int width) {
    const std::u32string text = CodePointsOf(utf8);
    std::string out;
    bool first = true;
    for (const auto& [begin, end] :
         BreakParagraph(text, width, [](size_t b, size_t e) { return static_cast<int>(e - b); })) {
        if (!first) out += '|';
        first = false;
        for (size_t i = begin; i < end; ++i) AppendUtf8(out, text[i]);
    }
    return out;
}

// The game's five languages: Korean keeps its words whole and breaks at spaces; Chinese and
// Japanese break between characters but never start a line with closing punctuation, a small
// kana or the long vowel mark, nor end one with an opening bracket.
TEST(LineBreak, BreaksEachLanguageWhereItsReadersExpect) {
    struct Case {
        const char* language;
        const char* text;
        int width;
        const char* lines;
    };
    const Case cases[] = {
        {"en", "Do you want to quit the game?", 10, "Do you|want to|quit the|game?"},
        {"en", "Supercalifragilistic", 8, "Supercal|ifragili|stic"},
        {"en", "word   spaced", 6, "word|spaced"},
        {"ko", "연결 상태를 확인한 후 다시 시도해 주세요.", 8,
         "연결 상태를|확인한 후 다시|시도해 주세요."},
        {"ko", "{N}층까지 올라갔어요! 제 기록을 깰 수 있나요?", 9,
         "{N}층까지|올라갔어요! 제|기록을 깰 수|있나요?"},
        {"ko", "게임을종료하시겠습니까", 4, "게임을종|료하시겠|습니까"},  // no space: cut
        {"ja", "ネットワークに接続できません。通信環境をご確認のうえ、もう一度お試しください。", 7,
         "ネットワークに|接続できませ|ん。通信環境を|ご確認のうえ、|もう一度お試し|ください。"},
        {"ja", "ゲームを終了しますか？", 5, "ゲームを終|了します|か？"},
        {"ja", "ネットワーク", 2, "ネッ|ト|ワー|ク"},
        {"ja", "これは「テスト」です", 4, "これは|「テス|ト」です"},
        {"zh-TW", "無法連線至網路，請檢查網路連線後再試一次。", 7,
         "無法連線至網|路，請檢查網路|連線後再試一|次。"},
        {"zh-TW", "確定要結束遊戲嗎？", 4, "確定要結|束遊戲|嗎？"},
        {"zh-CN", "无法加载广告，请稍后再试。", 6, "无法加载广|告，请稍后再|试。"},
        {"zh-CN", "我在 Frostclimb 爬到了第 {N} 层！你能超过我吗？", 12,
         "我在|Frostclimb 爬|到了第 {N} 层！你能|超过我吗？"},
        {"zh-CN", "（括号）", 1, "（|括|号|）"},  // narrower than any piece: cut anyway
    };
    for (const Case& c : cases)
        EXPECT_EQ(Broken(c.text, c.width), c.lines) << c.language << ": " << c.text;
}

TEST(LineBreak, KeepsUnwrappedAndEmptyParagraphsAsOneLine) {
    EXPECT_EQ(Broken("상태를 확인한 후", 0), "상태를 확인한 후");
    EXPECT_EQ(Broken("trailing   ", 0), "trailing");
    EXPECT_EQ(Broken("", 5), "");
    EXPECT_EQ(Broken("   ", 5), "");
}

TEST(LineBreak, DecodesBrokenUtf8AsReplacements) {
    EXPECT_EQ(CodePointsOf("a\xff\xe2\x82"), (std::u32string{U'a', 0xFFFD, 0xFFFD, 0xFFFD}));
    EXPECT_EQ(CodePointsOf("\xc0\xaf"), (std::u32string{0xFFFD, 0xFFFD}));  // overlong
    EXPECT_EQ(CodePointsOf("상"), std::u32string{U'상'});
}

}  // namespace
}  // namespace fc
