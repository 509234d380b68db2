/*
 * Checks how display texts are chosen: a JSON document holds one list per text, and the phone's
 * language picks the index within it. The fixture points the content root at its own temporary
 * folder, where each test writes the document it needs before creating the LanguageText object.
 * Whatever cannot be found, from the whole document to a single entry, gives the empty text.
 */
#include "app/LanguageText.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include <stdlib.h>

#include "platform/host/PhoneHost.h"
#include "platform/text/TextResource.h"
#include "tests/support/TempDir.h"

namespace {

namespace fs = std::filesystem;
using CustomEnum::LanguageTextType;

// A content root of our own, so the shipped document does not decide the outcome.
class LanguageTextTest : public ::testing::Test {
protected:
    LanguageTextTest() {
        fc::SetContentRoot(m_root);
    }
    ~LanguageTextTest() override {
        fc::SetContentRoot("");
        fc::PhoneHost::Reset();
    }
    void WriteDocument(const std::string& json) {
        fs::create_directories(fs::path(m_root) / "assets" / "JsonData");
        // The temporary stream closes at the end of the statement, so the document is complete
        // when the next LanguageText is created.
        std::ofstream(fs::path(m_root) / "assets" / "JsonData" / "LanguageText.json") << json;
    }

    // Has to stay above m_root, which is initialised from its path; members are set up in the
    // order they are declared.
    fc::test::TempDir m_tmp{"lang"};
    const std::string m_root = m_tmp.Path();
};

// Members in another order than the entries: they are matched by name.
constexpr const char* DOCUMENT = R"({
  "exit_game":      ["exit-0", "exit-1", "exit-2", "exit-3", "exit-4"],
  "share_result":   ["share-0", "share-1", "share-2", "share-3", "share-4"],
  "comm_err":       ["err-0", "err-1", "err-2", "err-3", "err-4"],
  "comm_moregames": ["more-0", "more-1", "more-2", "more-3", "more-4"],
  "comm_err_ads":   ["ads-0", "ads-1", "ads-2", "ads-3", "ads-4"],
  "not_ours":       "ignored"
})";

TEST_F(LanguageTextTest, EachSystemLanguagePicksItsColumn) {
    WriteDocument(DOCUMENT);
    const LanguageText texts;
    // The object is created once and the language changes afterwards, so the index must be worked
    // out on each call. Chinese splits by script or region, with either "-" or "_" as separator:
    // Traditional uses 3, Simplified 4, and plain "zh" falls back to 0 like any language without a
    // column.
    const struct {
        const char* tag;
        int index;
    } cases[] = {
        {"ko-KR", 1},      {"ja", 2},         {"zh-TW", 3}, {"zh-Hant", 3},
        {"zh-CN", 4},      {"zh_Hans_SG", 4}, {"zh", 0},  // the generic Chinese value
        {"xx-unknown", 0},                                // a language the platform cannot name
        {"fr-FR", 0},      {"en-US", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tag);
        fc::PhoneHost::SetLanguage(c.tag);
        const std::string column = std::to_string(c.index);
        EXPECT_EQ(texts.GetLanguage(), c.index);
        EXPECT_EQ(texts.GetText(LanguageTextType::COMM_MOREGAMES), "more-" + column);
        EXPECT_EQ(texts.GetText(LanguageTextType::COMM_ERR), "err-" + column);
        EXPECT_EQ(texts.GetText(LanguageTextType::COMM_ERR_ADS), "ads-" + column);
        EXPECT_EQ(texts.GetText(LanguageTextType::SHARE_RESULT), "share-" + column);
        EXPECT_EQ(texts.GetText(LanguageTextType::EXIT_GAME), "exit-" + column);
    }
}

TEST_F(LanguageTextTest, MissingOrBrokenDocumentGivesEmptyTexts) {
    fc::PhoneHost::SetLanguage("ja");
    // The null entry means no file at all and must stay first, since later rounds leave a document
    // behind. Its cast is needed because a bare nullptr would keep the list from having one
    // element type.
    for (const char* document : {static_cast<const char*>(nullptr), "{ not json",
                                 R"({"exit_game": "not a list"})", R"([["a list at the top"]])"}) {
        SCOPED_TRACE(document ? document : "(no document)");
        if (document) WriteDocument(document);
        const LanguageText texts;
        EXPECT_EQ(texts.GetText(LanguageTextType::EXIT_GAME), "");
        EXPECT_EQ(texts.GetText(LanguageTextType::COMM_ERR), "");
    }
}

TEST_F(LanguageTextTest, ShortListOrMissingMemberGivesTheEmptyText) {
    WriteDocument(
        R"({"comm_err": ["err-0", "err-1"], "exit_game": ["exit-0", "exit-1", "exit-2"]})");
    const LanguageText texts;
    fc::PhoneHost::SetLanguage("ja");
    // Index 2 is the last entry of this three-item list, while the two-item list for COMM_ERR ends
    // before it and gives the empty text.
    EXPECT_EQ(texts.GetText(LanguageTextType::EXIT_GAME), "exit-2");
    EXPECT_EQ(texts.GetText(LanguageTextType::COMM_ERR), "");
    EXPECT_EQ(texts.GetText(LanguageTextType::SHARE_RESULT), "");
    // A number that matches no text is answered with the empty text as well.
    EXPECT_EQ(texts.GetText(static_cast<LanguageTextType>(9)), "");
}

}  // namespace
