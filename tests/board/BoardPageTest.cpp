// The top-100 page: plain HTML for a phone, names escaped, and what headless Chromium shows.
#include <gtest/gtest.h>
#include <unistd.h>

#include "tests/board/BoardFixture.h"
#include "tests/support/Commands.h"

namespace board::test {
namespace {

class BoardPageTest : public BoardFixture {
protected:
    // A player whose name would be markup if it were not escaped, with one real score.
    long long ScoreForMarkupName() {
        const Account a = NewPlayer("<b>Ann</b> & \"Bo\"");
        const auto [ticket, play] = PlayTicket(a);
        EXPECT_EQ(Submit(a, play.score, ticket.id, play.record).status, 200);
        return play.score;
    }
};

TEST_P(BoardPageTest, ThePageListsTheTopScoresWithNamesEscaped) {
    const Reply empty = Call("GET", "/", nullptr);
    EXPECT_EQ(empty.status, 200);
    EXPECT_NE(empty.text.find("No scores yet"), std::string::npos);
    const long long score = ScoreForMarkupName();
    const Reply page = Call("GET", "/", nullptr);
    EXPECT_NE(page.text.find("<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">"),
              std::string::npos);
    EXPECT_NE(page.text.find("&lt;b&gt;Ann&lt;/b&gt; &amp; &quot;Bo&quot;"), std::string::npos) << page.text;
    EXPECT_EQ(page.text.find("<b>Ann"), std::string::npos);
    EXPECT_NE(page.text.find("<td class=\"score\">" + std::to_string(score) + "</td>"), std::string::npos);
    EXPECT_NE(page.text.find("1 player on the board"), std::string::npos);
}

TEST_P(BoardPageTest, EachRowLinksToTheRecordOfItsBest) {
    const Account a = NewPlayer("Ann");
    const auto [ticket, play] = PlayTicket(a);
    ASSERT_EQ(Submit(a, play.score, ticket.id, play.record).status, 200);
    const Reply page = Call("GET", "/", nullptr);
    const std::string link = "<a href=\"/v1/runs/" + a.id + "\">";
    const size_t row =
        page.text.find("<td class=\"score\">" + std::to_string(play.score) + "</td>");
    ASSERT_NE(row, std::string::npos) << page.text;
    EXPECT_EQ(page.text.find(link), page.text.find("<a ", row)) << "the link in the score's row";
    EXPECT_LT(page.text.find(link), page.text.find("</tr>", row));
    EXPECT_EQ(Call("GET", "/v1/runs/" + a.id, nullptr).text, play.record);
}

TEST_P(BoardPageTest, HeadlessChromiumShowsTheNamesAndScores) {
    if (::access("/usr/bin/chromium", X_OK) != 0) GTEST_SKIP() << "chromium is not installed";
    const long long score = ScoreForMarkupName();
    fc::test::TempDir profile("chromium");
    int code = -1;
    const std::string dom = fc::test::RunCommand(
        "timeout 60 /usr/bin/chromium --headless --no-sandbox --disable-gpu --no-first-run "
        "--user-data-dir=" + profile.Path() + " --dump-dom http://127.0.0.1:" +
            std::to_string(m_port) + "/",
        &code);
    ASSERT_EQ(code, 0) << dom;
    // The DOM as the browser built it: the name is text in its cell, not a <b> element.
    EXPECT_NE(dom.find("<td class=\"name\">&lt;b&gt;Ann&lt;/b&gt; &amp; \"Bo\"</td>"), std::string::npos) << dom;
    EXPECT_EQ(dom.find("<b>"), std::string::npos) << dom;
    EXPECT_NE(dom.find("<td class=\"score\">" + std::to_string(score) + "</td>"), std::string::npos) << dom;
    EXPECT_NE(dom.find("<td class=\"rank\">1</td>"), std::string::npos) << dom;
}

INSTANTIATE_TEST_SUITE_P(Stores, BoardPageTest, ::testing::Values("sqlite", "redis"), StoreName);

}  // namespace
}  // namespace board::test
