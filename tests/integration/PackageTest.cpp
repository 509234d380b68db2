// The Debian package as a desktop player gets it: cpack packs the finished build (nothing is
// rebuilt), dpkg-deb unpacks it into a scratch root, and the game runs from there on the data
// folder the package put beside it.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "BuildSettings.h"
#include "platform/render/Picture.h"
#include "platform/storage/Files.h"
#include "tests/support/Commands.h"
#include "tests/support/TempDir.h"

namespace {

namespace fs = std::filesystem;
using fc::test::RunCommand;

std::string Quoted(const std::string& s) { return "'" + s + "'"; }

std::optional<fc::Picture> ReadPicture(const fs::path& file) {
    const std::optional<std::string> bytes = fc::ReadFile(file.string());
    return bytes ? fc::Picture::Decode(*bytes) : std::nullopt;
}

// How many different colours a picture holds: 1 for a frame drawn with nothing on it.
size_t Colours(const fc::Picture& p) {
    std::set<uint32_t> seen;
    for (size_t i = 0; i + 3 < p.rgba.size(); i += 4)
        seen.insert(uint32_t(p.rgba[i]) << 24 | p.rgba[i + 1] << 16 | p.rgba[i + 2] << 8 |
                    p.rgba[i + 3]);
    return seen.size();
}

// The value of `key` in a desktop entry's text, empty when absent.
std::string DesktopValue(const std::string& entry, const std::string& key) {
    std::istringstream in(entry);
    for (std::string line; std::getline(in, line);)
        if (line.rfind(key + "=", 0) == 0) return line.substr(key.size() + 1);
    return "";
}

// One test, since packing takes seconds and each test runs in a process of its own.
TEST(PackageTest, UnpackedPackageHoldsAndRunsTheGameOnItsOwnData) {
    fc::test::TempDir tmp{"package"};
    const std::string build = fs::path(BuildSettings::ASSET_BUILD_DIR).parent_path().string();
    const std::string out = tmp.File("out");
    int code = -1;
    const std::string log =
        RunCommand("cd " + Quoted(build) + " && cpack -G DEB -B " + Quoted(out) + " 2>&1", &code);
    ASSERT_EQ(code, 0) << log;
    std::string deb;
    for (const auto& e : fs::directory_iterator(out))
        if (e.path().extension() == ".deb") deb = e.path().string();
    ASSERT_FALSE(deb.empty()) << log;
    const fs::path root = tmp.File("root");
    RunCommand("dpkg-deb -x " + Quoted(deb) + " " + Quoted(root.string()), &code);
    ASSERT_EQ(code, 0);
    auto field = [&](const std::string& name) {
        std::string value = RunCommand("dpkg-deb -f " + Quoted(deb) + " " + name);
        while (!value.empty() && value.back() == '\n') value.pop_back();
        return value;
    };

    {
        SCOPED_TRACE("control fields");
        EXPECT_EQ(field("Package"), "frostclimb");
        EXPECT_EQ(field("Section"), "games");
        // Linked libraries come from dpkg-shlibdeps; those opened at run time and the fonts
        // are named by the package itself.
        const std::string depends = field("Depends");
        for (const char* package :
             {"libc6", "libstdc++6", "libsdl2-2.0-0", "libsdl2-ttf-2.0-0", "libsqlite3-0",
              "libssl3", "libmicrohttpd12", "libsdl2-image-2.0-0", "libsdl2-mixer-2.0-0",
              "libcurl4", "fonts-dejavu-core", "fonts-droid-fallback", "fonts-nanum"})
            EXPECT_NE(depends.find(package), std::string::npos) << package << " in " << depends;
    }
    {
        SCOPED_TRACE("programs and data");
        for (const char* program : {"frostclimb", "frostclimb-prefs", "frostclimb-board"}) {
            const fs::path p = root / "usr/bin" / program;
            EXPECT_TRUE(fs::is_regular_file(p)) << p;
            EXPECT_NE(fs::status(p).permissions() & fs::perms::owner_exec, fs::perms::none) << p;
        }
        const fs::path data = root / "usr/share/frostclimb";
        EXPECT_TRUE(ReadPicture(data / "assets/pictures/logo_lark.png"));
        EXPECT_TRUE(fs::is_regular_file(data / "assets/JsonData/LanguageText.json"));
        EXPECT_FALSE(fs::exists(data / "assets/.stamp"));
        // The demo server's documents name the folder the package puts them in, not CPack's
        // staging folder.
        const auto doc = nlohmann::json::parse(
            fc::ReadFile((data / "server/ourgames.json").string()).value_or(""), nullptr, false);
        ASSERT_TRUE(doc.is_object());
        int pictures = 0;
        for (const auto& g : doc["games"]) {
            const std::string image = g.value("imagePath", "");
            if (image.empty()) continue;
            EXPECT_EQ(image.rfind("file:///usr/share/frostclimb/server/", 0), 0u) << image;
            ++pictures;
        }
        EXPECT_GE(pictures, 1);
    }
    {
        SCOPED_TRACE("desktop entry and icons");
        const std::string entry =
            fc::ReadFile((root / "usr/share/applications/frostclimb.desktop").string())
                .value_or("");
        EXPECT_EQ(DesktopValue(entry, "Type"), "Application");
        EXPECT_TRUE(fs::is_regular_file(root / "usr/bin" / DesktopValue(entry, "Exec")));
        const std::string icon = DesktopValue(entry, "Icon");
        for (int size : {48, 64, 128, 256}) {
            const std::string dir = std::to_string(size) + "x" + std::to_string(size);
            const auto picture =
                ReadPicture(root / "usr/share/icons/hicolor" / dir / "apps" / (icon + ".png"));
            ASSERT_TRUE(picture) << dir;
            EXPECT_EQ(picture->width, size);
            EXPECT_EQ(picture->height, size);
            EXPECT_GT(Colours(*picture), 100u) << dir;
        }
    }
    {
        // The unpacked game draws its logo from the unpacked data folder: without the lark
        // there, the frame is bare although the build folder still holds one.
        SCOPED_TRACE("unpacked game");
        const std::string game = Quoted((root / "usr/bin/frostclimb").string());
        auto run = [&](const std::string& name) -> size_t {
            const std::string shot = tmp.File(name + ".png");
            int rc = -1;
            const std::string status =
                RunCommand(game + " --headless --frames 60 --status --data-dir " +
                               Quoted(tmp.File(name)) + " --screenshot 60:" + Quoted(shot),
                           &rc);
            EXPECT_EQ(rc, 0) << status;
            const auto s = nlohmann::json::parse(status, nullptr, false);
            EXPECT_EQ(s.value("exit", ""), "frames") << status;
            EXPECT_EQ(s.value("gameState", ""), "LOGO") << status;
            const auto picture = ReadPicture(shot);
            return picture ? Colours(*picture) : 0;
        };
        EXPECT_GT(run("installed"), 50u);
        // The tools that come with it run from the same root: the prefs tool reads what the
        // game saved.
        int rc = -1;
        const std::string prefs =
            RunCommand(Quoted((root / "usr/bin/frostclimb-prefs").string()) + " --data-dir " +
                           Quoted(tmp.File("installed")) + " dump",
                       &rc);
        EXPECT_EQ(rc, 0);
        EXPECT_NE(prefs.find("BEST_SCORE = 0"), std::string::npos) << prefs;
        RunCommand(Quoted((root / "usr/bin/frostclimb-board").string()) + " --help", &rc);
        EXPECT_EQ(rc, 0);
        fs::remove(root / "usr/share/frostclimb/assets/pictures/logo_lark.png");
        EXPECT_EQ(run("without-lark"), 1u);
    }
    {
        // The fifth game over's interstitial fills the screen with the unpacked poster, here
        // painted over in one colour.
        SCOPED_TRACE("unpacked interstitial");
        const fs::path poster = root / "usr/share/frostclimb/assets/pictures/ad_interstitial.png";
        auto original = ReadPicture(poster);
        ASSERT_TRUE(original);
        fc::Picture painted = *original;
        for (size_t i = 0; i + 3 < painted.rgba.size(); i += 4) {
            painted.rgba[i] = 0x12, painted.rgba[i + 1] = 0x9a, painted.rgba[i + 2] = 0x56;
            painted.rgba[i + 3] = 0xff;
        }
        ASSERT_TRUE(painted.SavePng(poster.string()));
        std::ostringstream script;
        for (int f = 300; f < 4800; f += 20)
            script << f << " press START\n"
                   << f + 5 << " tap\n"
                   << f + 10 << " tap\n"
                   << f + 15 << " press RESTART\n";
        std::ofstream(tmp.File("rounds.txt")) << script.str();
        const std::string run = Quoted((root / "usr/bin/frostclimb").string()) +
                                " --headless --server file:///nonexistent-frostclimb-content/" +
                                " --seed 1 --frames 5000 --until-gameover 5 --input " +
                                Quoted(tmp.File("rounds.txt"));
        // Where it shows, from a first run's trace; the second run, the same play, saves it.
        RunCommand(run + " --data-dir " + Quoted(tmp.File("ad1")) + " --trace " +
                   Quoted(tmp.File("ad.jsonl")));
        int shown = -1;
        for (const auto& e : fc::test::ReadTrace(tmp.File("ad.jsonl")))
            if (e["event"] == "ad" && e["kind"] == "interstitial" && e["action"] == "show")
                shown = e["frame"];
        ASSERT_GT(shown, 0);
        const std::string shot = tmp.File("ad.png");
        RunCommand(run + " --data-dir " + Quoted(tmp.File("ad2")) + " --screenshot " +
                   std::to_string(shown + 10) + ":" + Quoted(shot));
        const auto picture = ReadPicture(shot);
        ASSERT_TRUE(picture);
        const uint8_t* centre =
            &picture->rgba[(size_t(picture->height / 2) * picture->width + picture->width / 2) * 4];
        EXPECT_EQ((std::vector<int>{centre[0], centre[1], centre[2]}),
                  (std::vector<int>{0x12, 0x9a, 0x56}));
    }
}

}  // namespace
