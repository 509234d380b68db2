/*
 * Checks the saved game data on top of the encrypted store: memory keeps the text exactly as given
 * or read, while the store receives the number that text parses to. Construction reads both
 * entries, puts the default in place of a missing or unusable one, and writes both back. The tests
 * compare the text in memory with the decrypted entry and the committed file, and the last one
 * lets a separate program read that file.
 */
#include "app/GameData.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

#include "app/EncryptPlayerPrefs.h"
#include "platform/storage/KeyValueStore.h"
#include "tests/app/TempDataDir.h"

namespace {

using CustomEnum::GameDataKey;

class GameDataTest : public ::testing::Test {
protected:
    // What a fresh process would find in the file: only committed entries.
    std::vector<std::pair<std::string, std::string>> Committed() const {
        // Opens the folder anew instead of using the shared store, so a write that was never
        // committed would be missing here.
        return fc::KeyValueStore::Open(m_dir.Path())->All();
    }

    TempDataDir m_dir;
};

TEST_F(GameDataTest, FirstRunWritesBothDefaults) {
    GameData data;
    EXPECT_EQ(data.GetValue(GameDataKey::SETTING_SOUND), "1");
    EXPECT_EQ(data.GetValue(GameDataKey::BEST_SCORE), "0");

    const auto entries = Committed();
    ASSERT_EQ(entries.size(), 2u);
    for (const auto& [key, value] : entries) {
        EXPECT_TRUE(key == EncryptPlayerPrefs::StoreKey("SETTING_SOUND") ||
                    key == EncryptPlayerPrefs::StoreKey("BEST_SCORE"));
        // One digit is padded to a single 8-byte block, which Base64 turns into 12 characters with
        // exactly one "=": index 11 holds it, index 10 must not.
        EXPECT_EQ(value.size(), 12u);
        EXPECT_EQ(value.back(), '=');
        EXPECT_NE(value[10], '=');
    }
    EXPECT_EQ(EncryptPlayerPrefs::GetString("SETTING_SOUND"), "1");
    EXPECT_EQ(EncryptPlayerPrefs::GetString("BEST_SCORE"), "0");
}

TEST_F(GameDataTest, LaterRunKeepsStoredTextsAndWritesThemBackAsNumbers) {
    EncryptPlayerPrefs::SetString("SETTING_SOUND", "0");
    EncryptPlayerPrefs::SetString("BEST_SCORE", " 0042");
    EncryptPlayerPrefs::ResetStore();  // as a new run would open it

    GameData data;
    EXPECT_EQ(data.GetValue(GameDataKey::SETTING_SOUND), "0");
    // The text stays as read, space and zeros included; just the copy written back is normalised,
    // from " 0042" to 42.
    EXPECT_EQ(data.GetValue(GameDataKey::BEST_SCORE), " 0042");
    EXPECT_EQ(EncryptPlayerPrefs::GetString("BEST_SCORE"), "42");

    data.SetValue(GameDataKey::BEST_SCORE, "57");
    EncryptPlayerPrefs::ResetStore();
    // A new object on a reopened store finds 57, so SetValue commits by itself and no separate
    // save is needed.
    EXPECT_EQ(GameData().GetValue(GameDataKey::BEST_SCORE), "57");
}

TEST_F(GameDataTest, SetValueKeepsTheTextButStoresItsNumber) {
    GameData data;
    // Text that is not a whole int32 number is stored as 0. The comma makes "1,000" give 0 rather
    // than 1, and 99999999999 exceeds 2147483647. The nine digits of 123456789 need two 8-byte
    // blocks, hence 24 characters instead of 12.
    const struct {
        std::string set;
        std::string stored;
        size_t base64Length;
    } cases[] = {
        {"abc", "0", 12},         {"1,000", "0", 12},
        {"99999999999", "0", 12},  // beyond int32
        {"-15", "-15", 12},       {"123456789", "123456789", 24},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.set);
        data.SetValue(GameDataKey::BEST_SCORE, c.set);
        EXPECT_EQ(data.GetValue(GameDataKey::BEST_SCORE), c.set);
        EXPECT_EQ(EncryptPlayerPrefs::GetString("BEST_SCORE"), c.stored);
        EXPECT_EQ(EncryptPlayerPrefs::Store()
                      ->GetString(EncryptPlayerPrefs::StoreKey("BEST_SCORE"))
                      ->size(),
                  c.base64Length);
    }
}

TEST_F(GameDataTest, DamagedOrEmptyStoredValueGivesTheDefault) {
    fc::KeyValueStore* store = EncryptPlayerPrefs::Store();
    // Written past the encryption so that decoding fails. The empty score below decodes well but
    // holds no number; both must end at the default.
    store->SetString(EncryptPlayerPrefs::StoreKey("SETTING_SOUND"), "%%%not-base64%%%");
    store->Commit();
    EncryptPlayerPrefs::SetString("BEST_SCORE", "");  // decrypts to the empty text

    GameData data;
    EXPECT_EQ(data.GetValue(GameDataKey::SETTING_SOUND), "1");
    EXPECT_EQ(data.GetValue(GameDataKey::BEST_SCORE), "0");
    // The defaults also replace the bad entries in the store, not just in memory.
    EXPECT_EQ(EncryptPlayerPrefs::GetString("SETTING_SOUND"), "1");
    EXPECT_EQ(EncryptPlayerPrefs::GetString("BEST_SCORE"), "0");
}

TEST_F(GameDataTest, UnreadableStoreFileStartsAfreshWithDefaults) {
    // These bytes lack the header of an SQLite database. The temporary stream closes at the end of
    // the statement, so the file is complete before GameData opens the store.
    std::ofstream(m_dir.Path() + "/prefs.sqlite3", std::ios::binary) << std::string(4096, '\x5A');
    GameData data;
    EXPECT_EQ(data.GetValue(GameDataKey::SETTING_SOUND), "1");
    EXPECT_EQ(data.GetValue(GameDataKey::BEST_SCORE), "0");
    EXPECT_EQ(Committed().size(), 2u);
}

// The inspector reads the file a game run left behind, through the same code.
TEST_F(GameDataTest, PrefsToolReadsWhatTheGameWrote) {
    GameData data;
    data.SetValue(GameDataKey::SETTING_SOUND, "0");

    std::array<char, 4096> self{};
    // readlink adds no terminating zero, so the path is built from the returned length. Starting
    // from the test binary keeps the lookup independent of the working directory.
    const ssize_t n = ::readlink("/proc/self/exe", self.data(), self.size() - 1);
    ASSERT_GT(n, 0);
    const std::filesystem::path tool =
        std::filesystem::path(std::string(self.data(), static_cast<size_t>(n))).parent_path() /
        ".." / "tools" / "frostclimb-prefs";
    ASSERT_TRUE(std::filesystem::exists(tool)) << tool;

    const auto run = [&](const std::string& args, int* status) {
        // Standard error is merged in, so an unexpected message makes the text comparison fail.
        const std::string command =
            tool.string() + " --data-dir '" + m_dir.Path() + "' " + args + " 2>&1";
        FILE* pipe = ::popen(command.c_str(), "r");
        std::string out;
        std::array<char, 256> buffer{};
        while (size_t got = std::fread(buffer.data(), 1, buffer.size(), pipe))
            out.append(buffer.data(), got);
        *status = ::pclose(pipe);
        return out;
    };
    int status = -1;
    EXPECT_EQ(run("get BEST_SCORE", &status), "0\n");
    EXPECT_EQ(status, 0);
    EXPECT_EQ(run("get SETTING_SOUND", &status), "0\n");
    EXPECT_EQ(run("get NOT_OURS", &status), "absent\n");
    // pclose returns a wait status rather than the exit code, so a code other than 0 has to be
    // extracted.
    EXPECT_EQ(WEXITSTATUS(status), 1);
    EXPECT_EQ(run("dump", &status), "SETTING_SOUND = 0\nBEST_SCORE = 0\nother entries: 0\n");
}

}  // namespace
