// Single saved entries in an obscured form: hashed key names, Triple DES values in Base64.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "BuildSettings.h"

namespace fc {
class KeyValueStore;
}

/// Static operations over the one key-value store of the process (`<data dir>/prefs.sqlite3`).
/// An entry's key is the MD5 digest of the value's name read as lenient UTF-8; its value is the
/// Base64 text of the Triple DES (two-key, ECB, PKCS#7) encryption of the value's UTF-8 bytes,
/// under the MD5 digest of DEFAULT_ENCRYPT_KEY. Frame loop only.
class EncryptPlayerPrefs final {
public:
    /// The key text every build that shares a store must agree on: the deployment setting when
    /// one is given, else the game's built-in default.
    static constexpr const char* DEFAULT_ENCRYPT_KEY = BuildSettings::DEFAULT_ENCRYPT_KEY[0] != '\0'
                                                           ? BuildSettings::DEFAULT_ENCRYPT_KEY
                                                           : "k7rw2nq9vhz04tb8";

    EncryptPlayerPrefs() = delete;

    /// Writes the entry of name `key` (replacing any) and commits the store. Does nothing when
    /// no store could be opened.
    static void SetString(const std::string& key, const std::string& value);
    /// The decrypted value of name `key`; nullopt when there is no entry or its value cannot be
    /// decoded (not Base64, not whole blocks, bad padding), so that a damaged entry reads as
    /// absent.
    static std::optional<std::string> GetString(const std::string& key);
    /// Removes the entry of name `key`, if any, and commits.
    static void DeleteKey(const std::string& key);

    /// The store key of a value name.
    static std::string StoreKey(const std::string& name);

    /// The store of the process, opened in fc::DataDir() on first use (and again when the data
    /// folder has changed since). Nullptr when no store can be had there.
    static fc::KeyValueStore* Store();
    /// Closes the store; the next use opens it afresh. For tests and tools that switch folders.
    static void ResetStore();
};
