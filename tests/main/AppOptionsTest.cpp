/*
 * Exercises the command line in two ways: inside the test process, by handing ParseOptions an
 * argument vector built here, and from outside, by running the game binary and looking at its exit
 * status, output and leftover files. The in-process checks cover how good forms are read and when
 * help wins over a run. The runs cover what a refusal prints and that it leaves no output behind.
 * The help text is the common reference: option table, README and the binary's own output are all
 * held against it.
 */
#include "main/Options.h"

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/Commands.h"
#include "tests/support/TempDir.h"

namespace frostclimb {
namespace {

// The argv pointers point into the strings of args, so they are collected only after the insert,
// which may move those strings, and they die with this call. Unlike main's argv the array has no
// closing null pointer, so the parser has to stop by the count.
ParsedOptions ParseCommandLine(std::vector<std::string> args) {
    args.insert(args.begin(), "frostclimb");
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    return ParseOptions(static_cast<int>(argv.size()), argv.data());
}

// An empty result has two causes, a refused command line or a request for help; tests that must
// tell them apart use ParseCommandLine.
std::optional<Options> Parse(std::vector<std::string> args) {
    return ParseCommandLine(std::move(args)).options;
}

TEST(AppOptionsTest, EveryOptionInTheHelpIsAcceptedWithItsExampleAndHasADefault) {
    const std::string help = HelpText();
    for (const OptionHelp& h : OptionHelps()) {
        EXPECT_NE(help.find("  " + h.name), std::string::npos) << h.name;
        if (h.name == "--help") continue;  // asks for the usage, not a run
        EXPECT_FALSE(h.byDefault.empty()) << h.name << " says what holds without it";
        if (!h.argument.empty() && h.example.empty()) continue;  // needs an existing file
        // A plain switch, with neither argument nor example, gets here too and is parsed by its
        // name alone.
        std::vector<std::string> args{h.name};
        if (!h.example.empty()) args.push_back(h.example);
        EXPECT_TRUE(Parse(args)) << h.name << " " << h.example;
    }
}

TEST(AppOptionsTest, TheReadmeListsTheOptionsAsHelpPrintsThem) {
    // Built from the path the compiler saw for this source, two folders up from tests/main, so the
    // source tree must still be there when the test runs.
    const auto readme = std::filesystem::path(__FILE__).parent_path() / ".." / ".." / "README.md";
    std::ifstream in(readme);
    ASSERT_TRUE(in) << readme;
    const std::string text((std::istreambuf_iterator<char>(in)), {});
    const std::string marker = "prints this list):\n\n```\n";
    const size_t start = text.find(marker);
    ASSERT_NE(start, std::string::npos) << "the README's option list";
    const size_t from = start + marker.size();
    // The marker ends with the opening fence's newline and the search stops at the closing fence,
    // so this compares the list byte for byte, its last newline included.
    EXPECT_EQ(text.substr(from, text.find("```\n", from) - from), HelpText());
}

// Neither help nor a bad option yields options to run with, so helpWanted alone tells them apart.
// In the third case the bad "--frames x" behind --help goes unnoticed, while in the fourth it
// comes first and wins.
TEST(AppOptionsTest, HelpIsWantedWhereItStandsUnlessABadOptionCameFirst) {
    const struct {
        std::vector<std::string> args;
        bool help;
    } cases[] = {
        {{"--help"}, true},
        {{"-h"}, true},
        {{"--frames", "5", "--help", "--frames", "x"}, true},  // what follows it is not read
        {{"--frames", "x", "--help"}, false},
        {{"--frames", "--help"}, false},  // an option's missing argument, not the help
    };
    for (const auto& c : cases) {
        const ParsedOptions parsed = ParseCommandLine(c.args);
        EXPECT_EQ(parsed.helpWanted, c.help) << c.args[0] << " " << c.args.size();
        EXPECT_FALSE(parsed.options) << c.args[0] << ": no run";
    }
    // Starts at -1 so that a status never filled in cannot pass for success.
    int code = -1;
    EXPECT_EQ(fc::test::RunCommand(std::string(FROSTCLIMB_BIN) + " --headless --help", &code),
              HelpText());
    EXPECT_EQ(code, 0);
}

TEST(AppOptionsTest, SeedIsLeftToTheLaunchUnlessGiven) {
    // No arguments at all is a valid command line; the seed then stays empty instead of taking
    // some default number.
    EXPECT_FALSE(Parse({})->seed);
    EXPECT_EQ(Parse({"--seed", "42"})->seed, 42);
    EXPECT_EQ(Parse({"--seed", "-5"})->seed, -5) << "reported back as given";
    EXPECT_FALSE(Parse({"--seed", "x"}));
    const long a = DrawSeed(), b = DrawSeed();
    EXPECT_NE(a, b);
    for (long s : {a, b}) {
        EXPECT_GE(s, 1);
        // Below 2^53 a double still holds every whole number exactly. The shift needs a 64-bit
        // long.
        EXPECT_LT(s, 1L << 53);
        EXPECT_EQ(Parse({"--seed", std::to_string(s)})->seed, s)
            << "--seed takes a drawn seed back";
    }
}

// Runs the game with `args` and returns what it wrote on stderr; `code` gets its exit status.
std::string RunStderr(const std::string& args, int& code) {
    // The arguments are one piece of text, not a list, so a case must itself quote a value that is
    // empty or holds spaces.
    return fc::test::RunCommandStderr(std::string(FROSTCLIMB_BIN) + " " + args, &code);
}

// The search resumes behind the inserted text, so a replacement that contains the searched text is
// not replaced again. The searched text must not be empty, since it would match everywhere and the
// loop would not end.
std::string Replaced(std::string text, const std::string& from, const std::string& to) {
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

TEST(AppOptionsTest, EveryBadCommandLineGetsOneLineNamingItsOptionAndStatusTwo) {
    fc::test::TempDir tmp{"options"};
    // Each of these unnamed streams closes at the end of its statement, so the files are complete
    // before the first run. Here the second line is the bad one, as "ten" is no frame number.
    std::ofstream(tmp.File("bad-input.txt")) << "5 tap\nten tap\n";
    // Holds its own seed and screen, so that --seed 8 or --screen 100x100 beside it contradicts
    // the record.
    std::ofstream(tmp.File("seed7.rec")) << "version 2\nseed 7\nscreen 640x1136\n";
    std::ofstream(tmp.File("a-file")) << "x";
    struct Case {
        const char* args;    // {tmp}: the test's folder
        const char* option;  // the line names it
    };
    // Many values sit just past an edge: 9223372036854775808 is one more than a signed 64-bit
    // number holds, 16385 is one more than the widest screen, and screenshot frame 6 comes after
    // the closing --frames 5. In "--trace --status" the next option must not be swallowed as the
    // trace's path.
    const std::vector<Case> cases = {
        {"--frames", "--frames"},
        {"--frames x", "--frames"},
        {"--frames ' 5'", "--frames"},
        {"--frames '5 '", "--frames"},
        {"--frames +5", "--frames"},
        {"--frames -1", "--frames"},
        {"--frames 0x10", "--frames"},
        {"--frames 99999999999999999999", "--frames"},
        {"--frames 6", "--frames"},  // given twice, with the one every case ends with
        {"--until-gameover 0", "--until-gameover"},
        {"--until-gameover -1", "--until-gameover"},
        {"--until-gameover 3000000000", "--until-gameover"},
        {"--until-gameover two", "--until-gameover"},
        {"--seed", "--seed"},
        {"--seed 1.5", "--seed"},
        {"--seed 9223372036854775808", "--seed"},
        {"--seed ''", "--seed"},
        {"--screen 10x10junk", "--screen"},
        {"--screen 0x100", "--screen"},
        {"--screen 16385x100", "--screen"},
        {"--screen 100", "--screen"},
        {"--screen 'x100'", "--screen"},
        {"--screen ' 10x10'", "--screen"},
        {"--screen 10x-10", "--screen"},
        {"--data-dir", "--data-dir"},
        {"--data-dir ''", "--data-dir"},
        {"--data-dir {tmp}/a-file", "--data-dir"},
        {"--data-dir {tmp}/a-file/sub", "--data-dir"},
        {"--language ''", "--language"},
        {"--language 'ko KR'", "--language"},
        {"--language 1", "--language"},
        {"--language ko--KR", "--language"},
        {"--server", "--server"},
        {"--server ''", "--server"},
        {"--server 127.0.0.1:8000", "--server"},
        {"--server ftp://example.com/", "--server"},
        {"--server 'http://'", "--server"},
        {"--server 'http://example.com/?v=1'", "--server"},
        {"--server 'http://example.com/#top'", "--server"},
        {"--server 'http://example.com/a b/'", "--server"},
        {"--server http://127.0.0.1:99999/", "--server"},
        {"--server file://otherhost/srv/", "--server"},
        {"--input", "--input"},
        {"--input ''", "--input"},
        {"--input {tmp}/missing.txt", "--input"},
        {"--input {tmp}", "--input"},
        {"--input {tmp}/bad-input.txt", "--input"},
        {"--input {tmp}/seed7.rec --seed 8", "--input"},
        {"--input {tmp}/seed7.rec --screen 100x100", "--input"},
        {"--record ''", "--record"},
        {"--record {tmp}/no-folder/run.rec", "--record"},
        {"--record {tmp}", "--record"},
        {"--autoplay robot", "--autoplay"},
        {"--trace", "--trace"},
        {"--trace --status", "--trace"},
        {"--trace ''", "--trace"},
        {"--trace {tmp}/no-folder/t.jsonl", "--trace"},
        {"--trace {tmp}", "--trace"},
        {"--screenshot", "--screenshot"},
        {"--screenshot 10", "--screenshot"},
        {"--screenshot 10:", "--screenshot"},
        {"--screenshot :{tmp}/s.png", "--screenshot"},
        {"--screenshot 0:{tmp}/s.png", "--screenshot"},
        {"--screenshot ' 1:{tmp}/s.png'", "--screenshot"},
        {"--screenshot 1:{tmp}/no-folder/s.png", "--screenshot"},
        {"--screenshot 6:{tmp}/s.png", "--screenshot"},  // after the last frame
        {"--dump-ui ''", "--dump-ui"},
        {"--dump-ui {tmp}/no-folder/ui.json", "--dump-ui"},
        {"--dump-ui {tmp}", "--dump-ui"},
        {"--status --status", "--status"},
        {"--headless", "--headless"},  // given twice with the one every case starts with
        {"--no-such-option", "--no-such-option"},
        {"-x", "-x"},
        {"stray", "stray"},
    };
    for (const Case& c : cases) {
        const std::string args = Replaced(c.args, "{tmp}", tmp.Path());
        int code = -1;
        // The frame limit last: a case that were taken by mistake still ends.
        const std::string err = RunStderr(
            "--headless --data-dir " + tmp.File("data") + " " + args + " --frames 5", code);
        EXPECT_EQ(code, 2) << args << "\n" << err;
        EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << args << "\n" << err;
        // Searching backwards from position 0 can match only there, so this is a test for the
        // prefix.
        EXPECT_EQ(err.rfind("frostclimb: ", 0), 0u) << args << "\n" << err;
        EXPECT_NE(err.find(c.option), std::string::npos) << args << "\n" << err;
    }
    // Refused before anything is written: no trace, record, picture or dump appears.
    std::vector<std::string> written;
    // The listing goes into subfolders, so the lone "data" entry also shows that the data folder
    // was made but is still empty. Directory order is unspecified, hence the sort before
    // comparing.
    for (const auto& entry : std::filesystem::recursive_directory_iterator(tmp.Path()))
        written.push_back(std::filesystem::relative(entry.path(), tmp.Path()).string());
    std::sort(written.begin(), written.end());
    EXPECT_EQ(written, (std::vector<std::string>{"a-file", "bad-input.txt", "data", "seed7.rec"}));
}

TEST(AppOptionsTest, GoodFormsAreReadAsMeant) {
    auto o = Parse({"--until-gameover", "--frames", "0"});
    ASSERT_TRUE(o);
    EXPECT_EQ(o->untilGameOver, 1) << "K left out before another option";
    EXPECT_EQ(o->frames, 0);
    o = Parse({"--until-gameover", "2147483647", "--autoplay"});
    ASSERT_TRUE(o);
    EXPECT_EQ(o->untilGameOver, 2147483647);
    EXPECT_TRUE(o->autoplay);
    EXPECT_FALSE(o->autoplayHuman);
    // The capital X separates the sizes as well, and "007" is read as decimal 7.
    o = Parse({"--autoplay", "human", "--screen", "100X200", "--seed", "007"});
    ASSERT_TRUE(o);
    EXPECT_TRUE(o->autoplayHuman);
    EXPECT_EQ(o->screenWidth, 100);
    EXPECT_EQ(o->screenHeight, 200);
    EXPECT_EQ(o->seed, 7);
    // Only the first colon splits, so "20:dir/b:c.png" gives frame 20 and the path "dir/b:c.png".
    // Frame 20 is also the last frame of the run, which is still allowed.
    o = Parse({"--screenshot", "1:a.png", "--screenshot", "20:dir/b:c.png", "--frames", "20"});
    ASSERT_TRUE(o);
    EXPECT_EQ(o->screenshots,
              (std::vector<std::pair<long, std::string>>{{1, "a.png"}, {20, "dir/b:c.png"}}));
    // A folder is a folder whatever its name: never read as an address.
    for (const char* dir : {"file:x", "file:///tmp/x", "./file:x?mode=ro", "-dash"})
        EXPECT_EQ(Parse({"--data-dir", dir})->dataDir, dir);
    for (const char* tag : {"en", "ko-KR", "zh_Hant_HK", "ja_JP.UTF-8", "sr-Latn", "C", "sw"})
        EXPECT_TRUE(Parse({"--language", tag})) << tag;
    // The address is kept as typed: upper case, percent escapes and a missing final slash all come
    // back unchanged.
    for (const char* url :
         {"http://127.0.0.1:8000", "https://example.com/content/", "HTTP://Example.com/a%20b/",
          "file:///srv/content/", "file://localhost/srv/content/"})
        EXPECT_EQ(Parse({"--server", url})->server, url);
}

TEST(AppOptionsTest, ADataFolderNamedLikeAnAddressIsUsedAsAFolder) {
    fc::test::TempDir tmp{"uri-dir"};
    // The run starts inside the temporary folder because "file:x" is a relative name. With && a
    // failed cd gives a non-zero status instead of a run somewhere else.
    const std::string command = "cd '" + tmp.Path() + "' && " + std::string(FROSTCLIMB_BIN) +
                                " --headless --frames 400 --data-dir file:x >/dev/null 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0);
    // Everything the run wrote is inside the folder of that name.
    std::vector<std::string> top;
    for (const auto& entry : std::filesystem::directory_iterator(tmp.Path()))
        top.push_back(entry.path().filename().string());
    // The exact list matters: a second entry would mean that the run wrote beside its data folder.
    EXPECT_EQ(top, std::vector<std::string>{"file:x"});
    EXPECT_TRUE(std::filesystem::exists(tmp.File("file:x/shareImage.png")));
}

}  // namespace
}  // namespace frostclimb
