// The top-100 page: plain HTML for a phone, names escaped, and what headless Chromium shows.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>

#include "tests/board/BoardFixture.h"
#include "tests/support/Commands.h"

namespace board::test {
namespace {

using nlohmann::json;

// Headless Chromium driven over its DevTools pipe (it reads fd 3 and writes fd 4, one JSON
// message ended by a NUL each way): enough to lay a page out at a phone's size and ask the
// layout where things ended up.
class DevToolsBrowser {
public:
    explicit DevToolsBrowser(const std::string& profile) {
        int toBrowser[2], fromBrowser[2];
        if (::pipe(toBrowser) != 0 || ::pipe(fromBrowser) != 0) return;
        // A browser gone early must fail the test, not kill it on the next write.
        ::signal(SIGPIPE, SIG_IGN);
        const std::string profileArg = "--user-data-dir=" + profile;
        m_pid = ::fork();
        if (m_pid == 0) {
            ::setpgid(0, 0);  // its own group, so its helpers go with it
            // Lifted above 4 first so that placing one end cannot close the other.
            const int in = ::fcntl(toBrowser[0], F_DUPFD, 10);
            const int out = ::fcntl(fromBrowser[1], F_DUPFD, 10);
            ::dup2(in, 3);
            ::dup2(out, 4);
            const int quiet = ::open("/dev/null", O_WRONLY);
            ::dup2(quiet, 1);
            ::dup2(quiet, 2);
            for (int fd :
                 {toBrowser[0], toBrowser[1], fromBrowser[0], fromBrowser[1], in, out, quiet})
                if (fd > 4) ::close(fd);
            ::execl("/usr/bin/chromium", "chromium", "--headless", "--no-sandbox", "--disable-gpu",
                    "--no-first-run", "--hide-scrollbars", profileArg.c_str(),
                    "--remote-debugging-pipe", "about:blank", static_cast<char*>(nullptr));
            ::_exit(127);
        }
        ::close(toBrowser[0]);
        ::close(fromBrowser[1]);
        m_to = toBrowser[1];
        m_from = fromBrowser[0];
    }
    ~DevToolsBrowser() {
        if (m_pid <= 0) return;
        Call("Browser.close", json::object());
        ::close(m_to);
        ::close(m_from);
        for (int i = 0; i < 50 && ::waitpid(m_pid, nullptr, WNOHANG) == 0; ++i) ::usleep(100'000);
        ::kill(-m_pid, SIGKILL);
        ::waitpid(m_pid, nullptr, 0);
    }

    /// The answer to `method` (its "result", or {"error": ...}); null when the browser did not
    /// answer within 30 s.
    json Call(const std::string& method, const json& params, const std::string& session = "") {
        json message{{"id", ++m_lastId}, {"method", method}, {"params", params}};
        if (!session.empty()) message["sessionId"] = session;
        const std::string text = message.dump() + '\0';
        for (size_t sent = 0; sent < text.size();) {
            const ssize_t n = ::write(m_to, text.data() + sent, text.size() - sent);
            if (n <= 0) return nullptr;
            sent += static_cast<size_t>(n);
        }
        const json answer = Next([&](const json& m) { return m.value("id", -1) == m_lastId; });
        if (answer.is_null()) return nullptr;
        return answer.contains("error") ? json{{"error", answer["error"]}} : answer["result"];
    }

    /// Waits for the event `method` of `session`; false after 30 s without it.
    bool Await(const std::string& method, const std::string& session) {
        return !Next([&](const json& m) {
                    return m.value("method", "") == method && m.value("sessionId", "") == session;
                }).is_null();
    }

private:
    template <class Wanted>
    json Next(const Wanted& wanted) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (std::chrono::steady_clock::now() < deadline) {
            for (size_t end; (end = m_read.find('\0')) != std::string::npos;) {
                json message = json::parse(m_read.substr(0, end), nullptr, false);
                m_read.erase(0, end + 1);
                if (wanted(message)) return message;
            }
            pollfd p{m_from, POLLIN, 0};
            if (::poll(&p, 1, 1000) < 0) return nullptr;
            if (!(p.revents & (POLLIN | POLLHUP))) continue;
            char buffer[65536];
            const ssize_t n = ::read(m_from, buffer, sizeof buffer);
            if (n <= 0) return nullptr;
            m_read.append(buffer, static_cast<size_t>(n));
        }
        return nullptr;
    }

    pid_t m_pid = -1;
    int m_to = -1, m_from = -1;
    int m_lastId = 0;
    std::string m_read;
};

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
    const Reply run = Call("GET", "/v1/runs/" + a.id, nullptr);
    EXPECT_EQ(run.text, play.record);
    EXPECT_EQ(run.contentTypeOptions, "nosniff") << "a record is shown as text, never as a page";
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

TEST_P(BoardPageTest, OnAPhoneALongNameEndsInAnEllipsisAndTheScoreStaysInView) {
    if (::access("/usr/bin/chromium", X_OK) != 0) GTEST_SKIP() << "chromium is not installed";
    // Twenty-four wide letters with nowhere to break the line (a name with spaces or Chinese
    // characters wraps instead, and hides the fault).
    const Account a = NewPlayer(std::string(24, 'W'));
    const auto [ticket, play] = PlayTicket(a);
    ASSERT_EQ(Submit(a, play.score, ticket.id, play.record).status, 200);

    fc::test::TempDir profile("chromium");
    DevToolsBrowser browser(profile.Path());
    const json target = browser.Call("Target.createTarget", {{"url", "about:blank"}});
    ASSERT_TRUE(target.contains("targetId")) << target;
    const json attached = browser.Call("Target.attachToTarget",
                                       {{"targetId", target["targetId"]}, {"flatten", true}});
    ASSERT_TRUE(attached.contains("sessionId")) << attached;
    const std::string session = attached["sessionId"];
    ASSERT_FALSE(browser.Call("Page.enable", json::object(), session).is_null());
    ASSERT_FALSE(browser.Call("Page.navigate", {{"url", Url() + "/"}}, session).is_null());
    ASSERT_TRUE(browser.Await("Page.loadEventFired", session));
    // Where the layout put the first row's cells and their text, and the header's "#".
    const char* const MEASURE = R"(JSON.stringify((() => {
        const text = e => { const r = document.createRange(); r.selectNodeContents(e);
                            return r.getBoundingClientRect(); };
        const row = document.querySelector('#top tbody tr');
        const name = row.querySelector('td.name'), score = row.querySelector('td.score');
        return {viewport: document.documentElement.clientWidth,
                pageWidth: document.documentElement.scrollWidth,
                scoreCell: score.getBoundingClientRect().right, scoreText: text(score).right,
                rowEnd: row.lastElementChild.getBoundingClientRect().right,
                score: score.textContent, nameCut: name.scrollWidth > name.clientWidth,
                nameEnd: getComputedStyle(name).textOverflow,
                rankHead: text(document.querySelector('th.rank')).right,
                rank: text(row.querySelector('td.rank')).right};
    })()))";
    // A phone, so the page's viewport line counts: the narrowest one in use and a common one.
    for (const int width : {320, 360}) {
        ASSERT_FALSE(browser
                         .Call("Emulation.setDeviceMetricsOverride",
                               {{"width", width},
                                {"height", 2 * width},
                                {"deviceScaleFactor", 2},
                                {"mobile", true}},
                               session)
                         .is_null());
        const json answer = browser.Call(
            "Runtime.evaluate", {{"expression", MEASURE}, {"returnByValue", true}}, session);
        ASSERT_TRUE(answer.contains("result")) << answer;
        const json layout = json::parse(answer["result"].value("value", "null"));
        ASSERT_TRUE(layout.is_object()) << answer;
        SCOPED_TRACE(layout.dump());
        EXPECT_EQ(layout["viewport"], width);
        EXPECT_LE(layout["pageWidth"].get<double>(), width) << "the page scrolls sideways";
        EXPECT_LE(layout["scoreCell"].get<double>(), width);
        EXPECT_LE(layout["scoreText"].get<double>(), layout["scoreCell"].get<double>());
        EXPECT_LE(layout["rowEnd"].get<double>(), width) << "the record link is off the page";
        EXPECT_EQ(layout["score"], std::to_string(play.score));
        EXPECT_TRUE(layout["nameCut"].get<bool>());
        EXPECT_EQ(layout["nameEnd"], "ellipsis");
        EXPECT_NEAR(layout["rankHead"].get<double>(), layout["rank"].get<double>(), 1.0)
            << "the # stands over the ranks";
    }
}

INSTANTIATE_TEST_SUITE_P(Stores, BoardPageTest, ::testing::Values("sqlite", "redis"), StoreName);

}  // namespace
}  // namespace board::test
