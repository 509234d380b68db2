#include "main/App.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace frostclimb {
namespace {

std::optional<Options> Parse(std::vector<std::string> args) {
    args.insert(args.begin(), "frostclimb");
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    return ParseOptions(static_cast<int>(argv.size()), argv.data());
}

TEST(AppOptionsTest, EveryOptionInTheHelpIsAcceptedWithItsExampleAndHasADefault) {
    const std::string help = HelpText();
    for (const OptionHelp& h : OptionHelps()) {
        EXPECT_NE(help.find("  " + h.name), std::string::npos) << h.name;
        if (h.name == "--help") continue;  // prints and exits
        EXPECT_FALSE(h.byDefault.empty()) << h.name << " says what holds without it";
        if (!h.argument.empty() && h.example.empty()) continue;  // needs an existing file
        std::vector<std::string> args{h.name};
        if (!h.example.empty()) args.push_back(h.example);
        EXPECT_TRUE(Parse(args)) << h.name << " " << h.example;
    }
}

TEST(AppOptionsTest, TheReadmeListsTheOptionsAsHelpPrintsThem) {
    const auto readme = std::filesystem::path(__FILE__).parent_path() / ".." / ".." / "README.md";
    std::ifstream in(readme);
    ASSERT_TRUE(in) << readme;
    const std::string text((std::istreambuf_iterator<char>(in)), {});
    const std::string marker = "prints this list):\n\n```\n";
    const size_t start = text.find(marker);
    ASSERT_NE(start, std::string::npos) << "the README's option list";
    const size_t from = start + marker.size();
    EXPECT_EQ(text.substr(from, text.find("```\n", from) - from), HelpText());
}

TEST(AppOptionsTest, SeedIsLeftToTheLaunchUnlessGiven) {
    EXPECT_FALSE(Parse({})->seed);
    EXPECT_EQ(Parse({"--seed", "42"})->seed, 42);
    EXPECT_EQ(Parse({"--seed", "-5"})->seed, -5) << "reported back as given";
    EXPECT_FALSE(Parse({"--seed", "x"}));
    const long a = DrawSeed(), b = DrawSeed();
    EXPECT_NE(a, b);
    for (long s : {a, b}) {
        EXPECT_GE(s, 1);
        EXPECT_LT(s, 1L << 53);
        EXPECT_EQ(Parse({"--seed", std::to_string(s)})->seed, s) << "--seed takes a drawn seed back";
    }
}

}  // namespace
}  // namespace frostclimb
