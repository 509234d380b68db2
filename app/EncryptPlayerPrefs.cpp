/*
 * Saves and reads single text values in one key-value store, under hashed names and with encrypted
 * contents. SetString encrypts, encodes and commits, and GetString undoes those steps in reverse
 * order. Both, like DeleteKey, take the store from Store and the entry name from StoreKey, so a
 * name leads to the same entry in all three. The open store sits in one process-wide slot.
 */
#include "app/EncryptPlayerPrefs.h"

#include "platform/storage/Files.h"
#include "platform/storage/KeyValueStore.h"
#include "platform/text/Crypto.h"
#include "platform/text/TextUtil.h"

namespace {

struct OpenStore {
    std::string dir;
    std::unique_ptr<fc::KeyValueStore> store;
    bool tried = false;
};

OpenStore& StoreSlot() {
    static OpenStore s_store;
    return s_store;
}

// Hashed on first use and then kept. Entries already saved were encrypted under this digest, so
// the key text has to stay the same for them to remain readable.
const std::string& CipherKey() {
    static const std::string s_key = fc::Md5(EncryptPlayerPrefs::DEFAULT_ENCRYPT_KEY);
    return s_key;
}

}  // namespace

// The slot keeps ownership: a returned pointer is good only until ResetStore or a call that finds
// another data folder. A failed open is remembered as a null store and retried only after one of
// those two.
fc::KeyValueStore* EncryptPlayerPrefs::Store() {
    OpenStore& slot = StoreSlot();
    const std::string dir = fc::DataDir();
    if (!slot.tried || slot.dir != dir) {
        // A folder that cannot hold a store is tried once, not on every read.
        slot.store = fc::KeyValueStore::Open(dir);
        slot.dir = dir;
        slot.tried = true;
    }
    return slot.store.get();
}

void EncryptPlayerPrefs::ResetStore() {
    OpenStore& slot = StoreSlot();
    slot.store.reset();
    slot.dir.clear();
    slot.tried = false;
}

std::string EncryptPlayerPrefs::StoreKey(const std::string& name) {
    return fc::Utf8DecodeLenient(fc::Md5(name));
}

void EncryptPlayerPrefs::SetString(const std::string& key, const std::string& value) {
    fc::KeyValueStore* store = Store();
    if (!store) return;
    store->SetString(StoreKey(key), fc::Base64Encode(fc::TripleDesEcbEncrypt(CipherKey(), value)));
    store->Commit();
}

std::optional<std::string> EncryptPlayerPrefs::GetString(const std::string& key) {
    fc::KeyValueStore* store = Store();
    if (!store) return std::nullopt;
    const std::optional<std::string> stored = store->GetString(StoreKey(key));
    if (!stored) return std::nullopt;
    const std::optional<std::string> cipher = fc::Base64Decode(*stored);
    if (!cipher) return std::nullopt;
    const std::optional<std::string> plain = fc::TripleDesEcbDecrypt(CipherKey(), *cipher);
    if (!plain) return std::nullopt;
    // Plain bytes that are not valid UTF-8 still come back as valid text.
    return fc::Utf8DecodeLenient(*plain);
}

void EncryptPlayerPrefs::DeleteKey(const std::string& key) {
    fc::KeyValueStore* store = Store();
    if (!store) return;
    const std::string storeKey = StoreKey(key);
    // Leaves early so that a missing entry costs no commit.
    if (!store->HasKey(storeKey)) return;
    store->DeleteKey(storeKey);
    store->Commit();
}
