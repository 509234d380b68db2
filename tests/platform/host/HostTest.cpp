/*
 * Checks PhoneHost from outside: which addresses it opens, how it starts the desktop's opener,
 * which language it reports and how it answers permission requests. A test sets state through
 * PhoneHost or the process environment, makes the call, then compares the result with PhoneHost's
 * own records or the events returned by Traced. Results that belong to the frame loop show up only
 * after Frames, so a check before Frames and one after it mean different things. Environment
 * variables are shared by the whole process, so the tests that change them put the old values
 * back.
 */
#include "platform/host/PhoneHost.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>

#include "BuildSettings.h"
#include "tests/platform/sdk/SdkTestFixture.h"

namespace fc {
namespace {

using HostTest = test::SdkFixture;

TEST_F(HostTest, OpenURLAcceptsOnlyWebAndStoreAddresses) {
    struct Case {
        std::string url;
        bool accepted;
    };
    // The scheme is matched without regard to case, for accepted and refused addresses alike. A
    // right scheme is not enough: "http:" has nothing after it, and the https address with a line
    // break inside is refused as well.
    const Case cases[] = {
        {"http://frostclimb.example/a", true},
        {"https://frostclimb.example/a?b=c", true},
        {"HTTPS://FROSTCLIMB.EXAMPLE/", true},
        {"market://details?id=com.frostclimb.other", true},
        {"Market://details?id=x", true},
        {"", false},
        {"file:///etc/passwd", false},
        {"javascript:alert(1)", false},
        {"JavaScript:alert(1)", false},
        {"intent://scan/#Intent;scheme=zxing;end", false},
        {"ftp://frostclimb.example/", false},
        {"http:", false},
        {"frostclimb.example/page", false},
        {"https://frostclimb.example/\nrm -rf", false},
        {"://nothing", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        EXPECT_EQ(PhoneHost::OpenURL(c.url), c.accepted);
    }
    const std::vector<OpenedURL> opened = PhoneHost::OpenedURLs();
    const std::vector<nlohmann::json> traced = Traced("openURL");
    // Refused addresses are recorded and traced too, so 15 cases give 15 entries in both lists.
    // The sizes must match before the loop, which uses one index for all three.
    ASSERT_EQ(opened.size(), std::size(cases));
    ASSERT_EQ(traced.size(), std::size(cases));
    for (size_t i = 0; i < opened.size(); ++i) {
        EXPECT_EQ(opened[i].url, cases[i].url);
        EXPECT_EQ(opened[i].accepted, cases[i].accepted);
        EXPECT_EQ(traced[i]["url"], cases[i].url);
        EXPECT_EQ(traced[i]["accepted"], cases[i].accepted);
    }
}

// A windowed run hands an address to the desktop's opener found on PATH; here a fake one that
// chatters on both outputs like a browser, fails, or is not there at all. Its chatter never
// reaches the game's output; a failure is said in one line and traced on the frame loop.
TEST_F(HostTest, DesktopOpenerOutputStaysOutAndAFailureIsOneLine) {
    struct Case {
        const char* name;
        const char* script;  // the fake xdg-open's body; nullptr: none on PATH
        std::string reason;  // why nothing could open the page; empty: it opened
    };
    const std::string url = "https://frostclimb.example/other";
    const Case cases[] = {
        {"opens", "echo browser noise; echo Gtk-WARNING >&2; exit 0", ""},
        {"fails", "echo no handler >&2; exit 3", "xdg-open exited with 3"},
        {"missing", nullptr, "no xdg-open on PATH"},
    };
    // The pointer from getenv may go stale once setenv runs, so the value is copied before the
    // loop changes PATH.
    const char* oldPath = std::getenv("PATH");
    const std::string savedPath = oldPath ? oldPath : "";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The checks below read entry 0 and expect counts of exactly 1, so the records must start
        // empty for each case.
        PhoneHost::Reset();
        const test::TempDir bin("opener");
        // The fake opener writes its first argument here, which later proves that the address
        // arrived whole, as one argument.
        const std::string ran = bin.File("ran");
        if (c.script) {
            // The script must work with a PATH that holds only this folder: the shell is named by
            // its full path, and echo and exit are built into it. The temporary stream closes at
            // the end of the statement, so the file is complete before anything runs it.
            std::ofstream(bin.File("xdg-open")) << "#!/bin/sh\necho \"$1\" > " << ran << "\n"
                                                << c.script << "\n";
            std::filesystem::permissions(bin.File("xdg-open"), std::filesystem::perms::owner_all);
        }
        // The trace is judged by how much it grows, so events from earlier cases do not matter.
        const size_t openingBefore = Traced("openURL").size();
        const size_t failedBefore = Traced("openURLFailed").size();
        ::setenv("PATH", bin.Path().c_str(), 1);  // no real opener can be found
        PhoneHost::SetLaunchesDesktop(true);
        ::testing::internal::CaptureStdout();
        ::testing::internal::CaptureStderr();
        // True is expected even when the opener fails or is missing: the return value speaks for
        // the address, not for the launch.
        EXPECT_TRUE(PhoneHost::OpenURL(url));
        std::string outcome;
        // The outcome arrives on its own, without a frame being run, so it is polled: 1000 tries
        // of 10 ms, about 10 seconds at most. If it never comes, the string stays empty and the
        // comparison with the expected outcome fails.
        for (int i = 0; i < 1000 && outcome.empty(); ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            outcome = PhoneHost::OpenedURLs().at(0).outcome;
        }
        // Both captures end and PATH is restored before the first check below, so a failed check
        // prints to the real output and an early return leaves no changed PATH behind.
        const std::string out = ::testing::internal::GetCapturedStdout();
        const std::string err = ::testing::internal::GetCapturedStderr();
        ::setenv("PATH", savedPath.c_str(), 1);
        EXPECT_EQ(out, "");
        // For "fails" the whole error output is one line ending in "(xdg-open exited with 3)"; the
        // script's own "no handler" must not be in it.
        EXPECT_EQ(err, c.reason.empty()
                           ? ""
                           : "frostclimb: nothing could open " + url + " (" + c.reason + ")\n");
        if (c.script) {
            std::ifstream in(ran);
            std::string arg;
            std::getline(in, arg);
            EXPECT_EQ(arg, url) << "the opener was given the address";
        }
        // Holds for the missing opener as well, so this flag tells that a launch was attempted,
        // not that a program ran.
        EXPECT_TRUE(PhoneHost::OpenedURLs().at(0).launched);
        EXPECT_EQ(outcome, c.reason.empty() ? "opened" : c.reason);
        const DesktopOpens counts = PhoneHost::DesktopOpenCounts();
        EXPECT_EQ(counts.opening, 1);
        EXPECT_EQ(counts.failed, c.reason.empty() ? 0 : 1);
        const std::vector<nlohmann::json> opening = Traced("openURL");
        ASSERT_EQ(opening.size(), openingBefore + 1);
        EXPECT_EQ(opening.back()["opening"], true) << "the trace shows the page is opening";
        // The openURL event was there without a frame; the failure event is looked for only after
        // one has run.
        Frames(1);
        const std::vector<nlohmann::json> failed = Traced("openURLFailed");
        ASSERT_EQ(failed.size(), failedBefore + (c.reason.empty() ? 0 : 1));
        if (!c.reason.empty()) {
            EXPECT_EQ(failed.back()["reason"], c.reason);
        }
    }
}

TEST_F(HostTest, LanguageTagsMapToSystemLanguages) {
    struct Case {
        const char* tag;
        SystemLanguage language;
    };
    // Hyphen and underscore both separate the parts, case does not matter, and an encoding or
    // modifier such as ".UTF-8" or "@euro" is ignored. For "zh" a script part decides first, so
    // ZH-HANS-HK is simplified despite its region; then the region decides; with neither known, as
    // in zh-US, the generic value remains. "iw" is the old code for Hebrew.
    const Case cases[] = {
        {"ko", SystemLanguage::Korean},
        {"ko-KR", SystemLanguage::Korean},
        {"ja_JP.UTF-8", SystemLanguage::Japanese},
        {"zh-TW", SystemLanguage::ChineseTraditional},
        {"zh_HK", SystemLanguage::ChineseTraditional},
        {"zh-MO", SystemLanguage::ChineseTraditional},
        {"zh-Hant", SystemLanguage::ChineseTraditional},
        {"zh-Hant-CN", SystemLanguage::ChineseTraditional},  // the script wins over the region
        {"zh-CN", SystemLanguage::ChineseSimplified},
        {"zh_SG", SystemLanguage::ChineseSimplified},
        {"zh-Hans", SystemLanguage::ChineseSimplified},
        {"ZH-HANS-HK", SystemLanguage::ChineseSimplified},
        {"zh", SystemLanguage::Chinese},
        {"zh-US", SystemLanguage::Chinese},
        {"fr-FR", SystemLanguage::French},
        {"en_GB@euro", SystemLanguage::English},
        {"pt_BR", SystemLanguage::Portuguese},
        {"iw", SystemLanguage::Hebrew},
        {"C", SystemLanguage::English},
        {"POSIX", SystemLanguage::English},
        {"", SystemLanguage::Unknown},
        {"xx-YY", SystemLanguage::Unknown},
        {"-", SystemLanguage::Unknown},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(PhoneHost::LanguageFromTag(c.tag), c.language)
            << c.tag << " gave " << PhoneHost::LanguageName(PhoneHost::LanguageFromTag(c.tag));
    }
}

// Sets an environment variable for one test and puts the old value back.
class ScopedEnv final {
public:
    ScopedEnv(const char* name, const char* value) : m_name(name) {
        // The old value is copied because the setenv below may invalidate the pointer. An empty
        // optional means the variable was not set, which differs from being set to an empty
        // string.
        if (const char* old = ::getenv(name)) m_old = old;
        ::setenv(name, value, 1);
    }
    // A variable that did not exist before is removed again rather than left empty.
    ~ScopedEnv() {
        if (m_old)
            ::setenv(m_name, m_old->c_str(), 1);
        else
            ::unsetenv(m_name);
    }

private:
    // Only the pointer is kept, so the name must outlive this object; string literals do.
    const char* m_name;
    std::optional<std::string> m_old;
};

TEST_F(HostTest, LanguageFollowsTheSettingElseTheDesktopLocaleAskedAfresh) {
    // All four variables get the same language, so the answer does not depend on which one the
    // host reads first. The plain setenv calls further down are undone by these objects too.
    ScopedEnv all("LC_ALL", "ko_KR.UTF-8");
    ScopedEnv messages("LC_MESSAGES", "ko_KR.UTF-8");
    ScopedEnv lang("LANG", "ko_KR.UTF-8");
    ScopedEnv language("LANGUAGE", "ko_KR");
    EXPECT_EQ(PhoneHost::Language(), SystemLanguage::Korean);
    ::setenv("LC_ALL", "zh_TW.UTF-8", 1);
    ::setenv("LC_MESSAGES", "zh_TW.UTF-8", 1);
    ::setenv("LANG", "zh_TW.UTF-8", 1);
    ::setenv("LANGUAGE", "zh_TW", 1);
    // Nothing was reset in between, so a language remembered from the first call would still be
    // Korean here.
    EXPECT_EQ(PhoneHost::Language(), SystemLanguage::ChineseTraditional);

    PhoneHost::SetLanguage("ja");
    EXPECT_EQ(PhoneHost::Language(), SystemLanguage::Japanese);
    // An empty tag removes the setting, and the desktop locale counts again.
    PhoneHost::SetLanguage("");
    EXPECT_EQ(PhoneHost::Language(), SystemLanguage::ChineseTraditional);
}

TEST_F(HostTest, IdentityAndApplicationIdentifier) {
    EXPECT_EQ(PhoneHost::Platform(), RuntimePlatform::Android);
    EXPECT_EQ(PhoneHost::ApplicationIdentifier(), BuildSettings::APPLICATION_ID);
    PhoneHost::SetApplicationIdentifier("com.frostclimb.other");
    EXPECT_EQ(PhoneHost::ApplicationIdentifier(), "com.frostclimb.other");
}

TEST_F(HostTest, PermissionAnswerComesOnTheFrameLoopNotInsideTheRequest) {
    for (const bool granted : {true, false}) {
        SCOPED_TRACE(granted);
        PhoneHost::SetPermissionsGranted(granted);
        EXPECT_EQ(PhoneHost::HasUserAuthorizedPermission(PhoneHost::WRITE_EXTERNAL_STORAGE),
                  granted);
        // The callbacks hold a reference to this local, so the frame that delivers the answer has
        // to run before the loop body ends.
        std::vector<std::string> answers;
        PhoneHost::RequestUserPermission(
            PhoneHost::WRITE_EXTERNAL_STORAGE, [&] { answers.push_back("granted"); },
            [&] { answers.push_back("denied"); });
        EXPECT_TRUE(answers.empty());
        Frames(1);
        EXPECT_EQ(answers, std::vector<std::string>{granted ? "granted" : "denied"});
        // A second frame shows that the answer is delivered once and not repeated.
        Frames(1);
        EXPECT_EQ(answers.size(), 1u);
    }
    // Empty callbacks are allowed.
    PhoneHost::RequestUserPermission(PhoneHost::WRITE_EXTERNAL_STORAGE, nullptr, nullptr);
    // The answer is delivered in this frame, so this is where a missing callback would be called.
    Frames(1);
}

}  // namespace
}  // namespace fc
