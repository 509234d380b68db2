// A saved value read back from the store: Base64, then Triple DES, then lenient UTF-8, then the
// number the game makes of it. The first byte picks what the rest is: the stored text itself,
// the cipher bytes (Base64 of them is stored), or the plain value (stored as the game writes it).
#include <cstddef>
#include <cstdint>
#include <string>

#include "app/EncryptPlayerPrefs.h"
#include "fuzz/FuzzCheck.h"
#include "fuzz/FuzzTempDir.h"
#include "platform/storage/Files.h"
#include "platform/storage/KeyValueStore.h"
#include "platform/text/Crypto.h"
#include "platform/text/TextUtil.h"

namespace {

constexpr const char* NAME = "BEST_SCORE";

fc::KeyValueStore& Store() {
    static fc::KeyValueStore* s_store = [] {
        fc::SetDataDir(fuzz::TempDir());
        fc::KeyValueStore* store = EncryptPlayerPrefs::Store();
        FUZZ_CHECK(store != nullptr);
        return store;
    }();
    return *s_store;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::string rest(reinterpret_cast<const char*>(data) + 1, size - 1);
    const std::string key = fc::Md5(EncryptPlayerPrefs::DEFAULT_ENCRYPT_KEY);
    std::string stored;
    switch (data[0] % 3) {
        case 0:
            stored = rest;
            break;
        case 1:
            stored = fc::Base64Encode(rest);
            break;
        default:
            stored = fc::Base64Encode(fc::TripleDesEcbEncrypt(key, rest));
            break;
    }
    // Staged, never committed: every read sees it, the file is left alone.
    Store().SetString(EncryptPlayerPrefs::StoreKey(NAME), stored);
    const std::optional<std::string> value = EncryptPlayerPrefs::GetString(NAME);
    if (data[0] % 3 == 2) FUZZ_CHECK(value == fc::Utf8DecodeLenient(rest));
    if (!value) return 0;
    // Always valid UTF-8: decoding it again changes nothing.
    FUZZ_CHECK(fc::Utf8DecodeLenient(*value) == *value);
    if (const std::optional<std::int32_t> number = fc::ParseInt32(*value))
        FUZZ_CHECK(fc::ParseInt32(fc::FormatInt(*number)) == number);
    return 0;
}
