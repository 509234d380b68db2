/*
 * Checks encrypted preferences from two sides: the text a caller gets back and the raw entry that
 * reached the disk. Names become digest keys, values become Base64 of cipher blocks, and a value
 * that cannot be decoded reads as absent, just like one never written. The store-backed tests
 * share a fixture with a temporary folder; it reads entries through a second store and can plant
 * raw text that bypasses the encryption.
 */
#include "app/EncryptPlayerPrefs.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/storage/KeyValueStore.h"
#include "platform/text/Crypto.h"
#include "platform/text/TextUtil.h"
#include "tests/app/TempDataDir.h"

namespace {

std::string FromCodePoints(const std::vector<char32_t>& codePoints) {
    std::string out;
    for (char32_t c : codePoints) fc::AppendUtf8(out, c);
    return out;
}

// Entries written by earlier builds are found only under these exact keys.
TEST(EncryptPlayerPrefs, StoreKeysAreTheDigestsReadAsLenientText) {
    // Digest bytes that are not valid UTF-8 stand as U+FFFD, so the conversion loses information
    // and cannot be undone. A decoder that replaces bad bytes differently would give other keys,
    // and existing entries would no longer be found.
    const std::string sound =
        FromCodePoints({0x77, 0xFFFD, 0x058C, 0x49, 0xFFFD, 0xFFFD, 0xFFFD, 0x35, 0xFFFD, 0xFFFD,
                        0xFFFD, 0x7A, 0x19, 0xFFFD, 0xFFFD});
    const std::string best =
        FromCodePoints({0x2E, 0x0F, 0x63, 0xFFFD, 0x5C, 0xFFFD, 0xFFFD, 0x57, 0xFFFD, 0xFFFD,
                        0xFFFD, 0x46, 0xFFFD, 0xFFFD, 0xFFFD, 0x1F});
    EXPECT_EQ(EncryptPlayerPrefs::StoreKey("SETTING_SOUND"), sound);
    EXPECT_EQ(EncryptPlayerPrefs::StoreKey("BEST_SCORE"), best);
}

TEST(EncryptPlayerPrefs, DefaultKeyIsTheBuiltInOneUnlessTheBuildSetsOne) {
    // An empty build setting counts as not set.
    const std::string setting = BuildSettings::DEFAULT_ENCRYPT_KEY;
    EXPECT_EQ(std::string(EncryptPlayerPrefs::DEFAULT_ENCRYPT_KEY),
              setting.empty() ? "k7rw2nq9vhz04tb8" : setting);
}

class EncryptPlayerPrefsStore : public ::testing::Test {
protected:
    std::optional<std::string> RawValue(const std::string& name) {
        // A second store on the folder sees only what was committed.
        return fc::KeyValueStore::Open(m_dir.Path())->GetString(EncryptPlayerPrefs::StoreKey(name));
    }
    void WriteRaw(const std::string& name, const std::string& value) {
        // Uses the live store that GetString also reads, so the planted text is seen without
        // reopening. The helper returns void because the ASSERT macros require it.
        fc::KeyValueStore* store = EncryptPlayerPrefs::Store();
        ASSERT_NE(store, nullptr);
        store->SetString(EncryptPlayerPrefs::StoreKey(name), value);
        ASSERT_TRUE(store->Commit());
    }

    TempDataDir m_dir;
};

TEST_F(EncryptPlayerPrefsStore, ValueIsCommittedBase64OfWholeBlocks) {
    // Cipher blocks are 8 bytes and padding adds at least one byte. "9999999" makes 7 + 1 = 8
    // bytes, or 12 Base64 characters with one "="; "12345678" makes 8 + 8 = 16 bytes, or 24
    // characters with "==".
    const struct {
        std::string value;
        size_t base64Length;
        std::string padding;
    } cases[] = {
        {"1", 12, "="},
        {"9999999", 12, "="},    // seven bytes still fit one block
        {"12345678", 24, "=="},  // eight need a second block of padding
        {"123456789", 24, "=="},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        EncryptPlayerPrefs::SetString("BEST_SCORE", c.value);
        const std::optional<std::string> raw = RawValue("BEST_SCORE");
        ASSERT_TRUE(raw);
        EXPECT_EQ(raw->size(), c.base64Length);
        EXPECT_EQ(raw->substr(raw->size() - c.padding.size()), c.padding);
        // Without this check an entry ending in "==" would also pass where one "=" is expected.
        EXPECT_NE(raw->substr(raw->size() - c.padding.size() - 1, 1), "=");
        EncryptPlayerPrefs::SetString("BEST_SCORE", c.value);
        EXPECT_EQ(RawValue("BEST_SCORE"), raw) << "the same text stores the same entry";
    }
}

TEST_F(EncryptPlayerPrefsStore, ReadsBackWhatItWrote) {
    // The accented text is split into two literals because a hex escape swallows all hex digits
    // that follow it, and the "d" after \xA9 is one. The empty text must come back as empty, not
    // as absent.
    for (const std::string value : {"0", "-2147483648", "", "hello world",
                                    "Fr\xC3\xA9"
                                    "d\xC3\xA9ric \xE6\x97\xA5\xE6\x9C\xAC",
                                    "\xF0\x9F\x98\x80 emoji"}) {
        SCOPED_TRACE(value);
        EncryptPlayerPrefs::SetString("SOME_NAME", value);
        EXPECT_EQ(EncryptPlayerPrefs::GetString("SOME_NAME"), value);
    }
    EXPECT_EQ(EncryptPlayerPrefs::GetString("NEVER_WRITTEN"), std::nullopt);
}

TEST_F(EncryptPlayerPrefsStore, ValueThatCannotBeDecodedReadsAsAbsent) {
    // Encrypting under another key still gives whole blocks and valid Base64, so this case gets
    // past those checks and fails only after decryption. "abc" fails earlier, being 3 bytes
    // instead of a multiple of 8.
    const std::string otherKey = fc::Md5("another build's key");
    const struct {
        const char* what;
        std::string stored;
    } cases[] = {
        {"empty", ""},
        {"not Base64", "not base64!!"},
        {"Base64 with a line break", "zLwCOIFE\n+oY="},
        {"not whole blocks", fc::Base64Encode("abc")},
        {"bad padding", fc::Base64Encode(fc::TripleDesEcbEncrypt(otherKey, "1"))},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        WriteRaw("BEST_SCORE", c.stored);
        EXPECT_EQ(EncryptPlayerPrefs::GetString("BEST_SCORE"), std::nullopt);
    }
}

TEST_F(EncryptPlayerPrefsStore, DeleteKeyRemovesTheCommittedEntry) {
    EncryptPlayerPrefs::SetString("BEST_SCORE", "7");
    EncryptPlayerPrefs::DeleteKey("BEST_SCORE");
    EXPECT_EQ(EncryptPlayerPrefs::GetString("BEST_SCORE"), std::nullopt);
    EXPECT_EQ(RawValue("BEST_SCORE"), std::nullopt);
    EncryptPlayerPrefs::DeleteKey("BEST_SCORE");  // absent: nothing to do
    EXPECT_FALSE(EncryptPlayerPrefs::Store()->HasPendingChanges());
}

TEST_F(EncryptPlayerPrefsStore, FollowsTheDataFolderWhenItChanges) {
    EncryptPlayerPrefs::SetString("BEST_SCORE", "5");
    // Nothing resets the store here: the next access has to notice the new folder by itself.
    fc::SetDataDir(m_dir.Path() + "/second");
    EXPECT_EQ(EncryptPlayerPrefs::GetString("BEST_SCORE"), std::nullopt);
    EncryptPlayerPrefs::SetString("BEST_SCORE", "6");
    fc::SetDataDir(m_dir.Path());
    // Still "5", so the "6" went to the second folder alone.
    EXPECT_EQ(EncryptPlayerPrefs::GetString("BEST_SCORE"), "5");
}

}  // namespace
