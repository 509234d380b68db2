// The demo content server that the build writes, the game's default address for it, and an
// installation that finds its own assets and server.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "BuildSettings.h"
#include "gameplay/Config.h"
#include "platform/render/Picture.h"
#include "platform/storage/Files.h"
#include "platform/storage/InstallDir.h"
#include "tests/support/TempDir.h"

namespace {

namespace fs = std::filesystem;

// Reads the content folder the build wrote straight from disk, with no server running, and judges
// its documents and pictures by the rules the game relies on. The first three tests use SERVER and
// the small readers below, each asserting a document's shape before indexing into it. The last two
// turn to installations: one builds a bare folder tree step by step, the other installs the build
// under a temporary prefix and runs the installed game twice.
const std::string SERVER = BuildSettings::SERVER_BUILD_DIR;

// A missing file gives a null value and bad JSON a discarded one, neither by exception. Both fail
// is_object(), which is why callers assert that first.
nlohmann::json ReadJson(const std::string& path) {
    const auto text = fc::ReadFile(path);
    if (!text) return {};
    return nlohmann::json::parse(*text, nullptr, false);
}

// Searching backwards from position 0 can only match at the very start, so the rest of the string
// is not scanned.
bool StartsWith(const std::string& s, const std::string& prefix) { return s.rfind(prefix, 0) == 0; }

bool StoreOrWebLink(const std::string& url) {
    return StartsWith(url, "https://") || StartsWith(url, "market://details?id=");
}

// The picture at `relative` under the server folder, decoded by the game's own decoder.
std::optional<fc::Picture> PictureAt(const std::string& relative) {
    // A missing file and an undecodable one both come back as nullopt.
    const auto bytes = fc::ReadFile(SERVER + "/" + relative);
    return bytes ? fc::Picture::Decode(*bytes) : std::nullopt;
}

// Returns the output with stderr mixed in, so a failed assertion can show the errors. The pipe is
// read to its end before pclose waits for the exit code. If popen fails, exitCode is left alone,
// so callers start it at a failing value.
std::string RunCommand(const std::string& command, int* exitCode) {
    std::string out;
    FILE* p = ::popen((command + " 2>&1").c_str(), "r");
    if (!p) return out;
    char buf[4096];
    while (size_t n = std::fread(buf, 1, sizeof buf, p)) out.append(buf, n);
    *exitCode = WEXITSTATUS(::pclose(p));
    return out;
}

// Keeps spaces and "#" away from the shell; the text itself must hold no single quote.
std::string Quoted(const std::string& s) { return "'" + s + "'"; }

TEST(ContentServerTest, DefaultServerAddressIsTheBuiltFolder) {
    if (*BuildSettings::SERVER_ADDRESS) GTEST_SKIP() << "SERVER_ADDRESS is set for this build";
    ASSERT_TRUE(StartsWith(Config::SERVER_ADDRESS, "file://"));
    // Paths are appended directly to the address, so it has to bring its own slash.
    ASSERT_EQ(Config::SERVER_ADDRESS.back(), '/');
    // The documents' full addresses and the banner's relative ones share this base.
    const auto games = ReadJson(SERVER + "/ourgames.json");
    ASSERT_TRUE(games.is_object());
    for (const auto& g : games["games"]) {
        const std::string image = g["imagePath"];
        if (!image.empty()) {
            EXPECT_TRUE(StartsWith(image, Config::SERVER_ADDRESS)) << image;
        }
    }
    EXPECT_TRUE(fc::FileExists(SERVER + "/GameBanner.json"));
}

TEST(ContentServerTest, MoreGamesListHasEveryKindOfEntryAndItsPictures) {
    const auto doc = ReadJson(SERVER + "/ourgames.json");
    ASSERT_TRUE(doc.is_object()) << "ourgames.json does not parse";
    const auto& games = doc["games"];
    ASSERT_TRUE(games.is_array());
    // The game leaves out its own entry and never looks at the last one; the rest must still
    // overflow the popup.
    EXPECT_GE(games.size(), 7u);
    int own = 0, noPicture = 0, jpeg = 0;
    const std::string base = Config::SERVER_ADDRESS;
    for (const auto& g : games) {
        // Checked before any conversion below, which would throw on a value that is not a string.
        // contains() comes first because indexing a const object needs an existing key.
        for (const char* key :
             {"name", "imagePath", "description", "rewardCoin", "landingPageURL", "iosBundleID", "aosBundleID"})
            ASSERT_TRUE(g.contains(key) && g[key].is_string()) << key << " in " << g.dump();
        const std::string id = g["aosBundleID"], image = g["imagePath"], name = g["name"];
        // size() counts bytes, so a letter outside ASCII uses up more than one of the 20.
        EXPECT_LE(name.size(), 20u) << name;
        EXPECT_LE(g["description"].get<std::string>().size(), 60u) << name;
        EXPECT_TRUE(StoreOrWebLink(g["landingPageURL"])) << name;
        if (id == BuildSettings::APPLICATION_ID) {
            ++own;
        } else {
            EXPECT_TRUE(StartsWith(id, "com.velmora.")) << id;
        }
        if (image.empty()) {
            ++noPicture;
            continue;
        }
        ASSERT_TRUE(StartsWith(image, base)) << image;
        const std::string relative = image.substr(base.size());
        const auto picture = PictureAt(relative);
        ASSERT_TRUE(picture) << relative << " is not a readable picture";
        EXPECT_EQ(picture->width, 160);
        EXPECT_EQ(picture->height, 160);
        if (relative.ends_with(".jpg")) {
            ++jpeg;
            // Dereferenced unchecked below because PictureAt has just read this same file.
            const auto bytes = fc::ReadFile(SERVER + "/" + relative);
            // The name alone proves nothing about the format, so the data's first three bytes are
            // compared with the JPEG signature.
            EXPECT_EQ(bytes->substr(0, 3), "\xFF\xD8\xFF") << relative << " is not JPEG data";
        }
    }
    EXPECT_EQ(own, 1);
    EXPECT_GE(noPicture, 1);
    EXPECT_GE(jpeg, 1);
}

TEST(ContentServerTest, BannerDocumentIsOnAndEveryEligibleBannerCanBeShown) {
    const auto doc = ReadJson(SERVER + "/GameBanner.json");
    ASSERT_TRUE(doc.is_object()) << "GameBanner.json does not parse";
    EXPECT_EQ(doc["isActive"], true);
    const auto& banners = doc["games"];
    ASSERT_TRUE(banners.is_array());
    int eligible = 0, inactive = 0, own = 0;
    for (const auto& b : banners) {
        // get<bool>() further down would throw on any other type.
        ASSERT_TRUE(b["isActive"].is_boolean()) << b.dump();
        const std::string image = b["imagePath"], id = b["aosBundleID"];
        // Unlike the more-games list, whose pictures carry full addresses.
        EXPECT_FALSE(StartsWith(image, "/") || image.find("://") != std::string::npos)
            << "banner pictures are relative to the server: " << image;
        std::optional<fc::Picture> picture;
        if (!image.empty()) {
            picture = PictureAt(image);
            EXPECT_TRUE(picture) << image << " is not a readable picture";
        }
        // The order matters: an own entry counts as own even when it is inactive, so it never adds
        // to the other two counts.
        if (id == BuildSettings::APPLICATION_ID) {
            ++own;
        } else if (!b["isActive"].get<bool>()) {
            ++inactive;
        } else {
            ++eligible;
            // Own and inactive entries may go without a picture, but an eligible one may not. This
            // also guards the dereferences below.
            ASSERT_TRUE(picture) << b.dump();
            EXPECT_EQ(picture->width, 540);
            EXPECT_EQ(picture->height, 680);
            EXPECT_TRUE(StoreOrWebLink(b["landingPageURL"])) << b.dump();
        }
    }
    EXPECT_GE(eligible, 3);
    EXPECT_GE(inactive, 1);
    EXPECT_GE(own, 1);
}

TEST(ContentServerTest, InstalledDataFolderIsFoundOnlyWhereItHoldsPictures) {
    fc::test::TempDir tmp{"install"};
    const fs::path root = tmp.Path();
    const fs::path bin = root / "bin";
    // Normalising works on the text alone, so any ".." is folded before the folders exist and the
    // result can be compared as a string.
    const fs::path data = (bin / BuildSettings::INSTALL_DATA_DIR).lexically_normal();
    fs::create_directories(bin);
    EXPECT_EQ(fc::InstalledDataDir(bin.string()), "") << "no data folder yet";
    fs::create_directories(data / "assets");
    EXPECT_EQ(fc::InstalledDataDir(bin.string()), "") << "an assets folder without pictures";
    fs::create_directories(data / "assets" / "pictures");
    EXPECT_EQ(fc::InstalledDataDir(bin.string()), data.string());
    EXPECT_EQ(fc::InstalledDataDir(bin.string() + "/"), data.string());
    EXPECT_EQ(fc::InstalledDataDir(""), "");
    // The tests run from the build folder, which is no installation.
    EXPECT_EQ(fc::InstalledDataDir(), "");
}

// A prefix with a space and a "#" checks that the installed documents' addresses are encoded.
TEST(ContentServerTest, InstalledGameUsesItsInstalledAssetsAndServer) {
    fc::test::TempDir tmp{"prefix"};
    const std::string prefix = tmp.Path() + "/game #1";
    const std::string build = fs::path(BuildSettings::ASSET_BUILD_DIR).parent_path().string();
    // Starts as a failure, so a command that never ran is not taken for a success.
    int code = -1;
    const std::string log = RunCommand("cmake --install " + Quoted(build) + " --prefix " + Quoted(prefix), &code);
    ASSERT_EQ(code, 0) << log;

    const fs::path data = (fs::path(prefix) / "bin" / BuildSettings::INSTALL_DATA_DIR).lexically_normal();
    const auto doc = ReadJson((data / "server" / "ourgames.json").string());
    ASSERT_TRUE(doc.is_object());
    std::string encoded = data.string();
    // Turns "game #1" into "game%20%231", the form the installed documents must use. Nothing else
    // is encoded here, so the rest of the path has to be plain.
    encoded.replace(encoded.find(" #"), 2, "%20%23");
    const std::string base = "file://" + encoded + "/server/";
    int pictures = 0;
    for (const auto& g : doc["games"]) {
        const std::string image = g["imagePath"];
        if (image.empty()) continue;
        ASSERT_TRUE(StartsWith(image, base)) << image;
        // The file is looked up under the unencoded folder; only the part after the base comes
        // from the address.
        EXPECT_TRUE(fc::FileExists((data / "server" / image.substr(base.size())).string())) << image;
        ++pictures;
    }
    EXPECT_GE(pictures, 6);

    // The installed game draws the installed START picture; without it the button has none,
    // although the build folder still holds one.
    const std::string game = Quoted(prefix + "/bin/frostclimb");
    auto startSprite = [&]() -> std::string {
        const std::string ui = tmp.Path() + "/ui.json";
        // Removes the previous run's dump, so that the second call cannot read the first one's
        // answer.
        fs::remove(ui);
        int rc = -1;
        const std::string out = RunCommand(game + " --headless --frames 300 --data-dir " + Quoted(tmp.Path() + "/d") +
                                               " --dump-ui " + Quoted(ui),
                                           &rc);
        EXPECT_EQ(rc, 0) << out;
        // A std::function because the search calls itself by name for each child, which a plain
        // auto lambda cannot do.
        std::function<std::string(const nlohmann::json&)> find = [&](const nlohmann::json& n) -> std::string {
            // "(none)" means the button was found without a sprite and ends the search, while an
            // empty result means not found here and lets the siblings be tried.
            if (n.value("button", "") == "START") return n.value("sprite", "(none)");
            for (const auto& c : n.value("children", nlohmann::json::array()))
                if (auto s = find(c); !s.empty()) return s;
            return "";
        };
        return find(ReadJson(ui));
    };
    EXPECT_EQ(startSprite(), "btn_start");
    // Only this file goes. The pictures folder stays, and that is what marks the data folder as an
    // installation.
    fs::remove(data / "assets" / "pictures" / "btn_start.png");
    EXPECT_EQ(startSprite(), "(none)");
}

}  // namespace
