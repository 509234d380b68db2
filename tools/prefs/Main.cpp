// frostclimb-prefs: looks at and changes the saved data through the game's own store code.
//
//   frostclimb-prefs [--data-dir DIR] dump | get NAME | set NAME VALUE | delete NAME
//
// dump and get only read: they never make, mend or set aside anything, so a damaged save stays
// as it is for rescue. A data folder that does not exist is never made, by any command.
// set takes only the game's own names and values the game itself would save under them.
// Exit status: 0 done, 1 absent value, no store or unreadable store, 2 bad command line (a
// value the game would not save included).

#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "app/EncryptPlayerPrefs.h"
#include "gameplay/CustomEnum.h"
#include "platform/storage/Files.h"
#include "platform/storage/KeyValueStore.h"
#include "platform/text/Crypto.h"
#include "platform/text/TextUtil.h"

namespace {

// How long a change waits for another process's write lock before the tool gives up.
constexpr std::chrono::milliseconds WRITE_WAIT{3000};

int Usage() {
    std::fprintf(stderr,
                 "usage: frostclimb-prefs [--data-dir DIR] dump | get NAME | set NAME VALUE | "
                 "delete NAME\n");
    return 2;
}

// The value of name `name` as EncryptPlayerPrefs::GetString reads it, from a store opened for
// reading only; nullopt when absent or undecodable.
std::optional<std::string> Decoded(const fc::KeyValueStore* store, const std::string& name) {
    if (!store) return std::nullopt;
    const std::optional<std::string> stored = store->GetString(EncryptPlayerPrefs::StoreKey(name));
    if (!stored) return std::nullopt;
    const std::optional<std::string> cipher = fc::Base64Decode(*stored);
    if (!cipher) return std::nullopt;
    const std::optional<std::string> plain =
        fc::TripleDesEcbDecrypt(fc::Md5(EncryptPlayerPrefs::DEFAULT_ENCRYPT_KEY), *cipher);
    if (!plain) return std::nullopt;
    return fc::Utf8DecodeLenient(*plain);
}

// A folder without a store reads as an empty save.
int Dump(const fc::KeyValueStore* store) {
    std::set<std::string> ours;
    for (const char* name : CustomEnum::GAME_DATA_KEY_NAMES) {
        const std::string key = EncryptPlayerPrefs::StoreKey(name);
        ours.insert(key);
        const std::optional<std::string> value = Decoded(store, name);
        if (value) {
            std::printf("%s = %s\n", name, value->c_str());
        } else if (store && store->HasKey(key)) {
            std::printf("%s (undecodable)\n", name);
        } else {
            std::printf("%s (absent)\n", name);
        }
    }
    size_t others = 0;
    if (store) {
        for (const std::string& key : store->Keys())
            if (!ours.count(key)) ++others;
    }
    std::printf("other entries: %zu\n", others);
    return 0;
}

// Why the game would never save `value` under `name`, or nullopt when it would: the sound
// switch is "0" or "1" (SoundBtn), the best score the plain decimal of a score, which is never
// below zero (what GameData::SaveData writes of a play's score). Anything else would be shown as
// it is until the game writes it over.
std::optional<std::string> NotStorable(const std::string& name, const std::string& value) {
    if (name == CustomEnum::ToString(CustomEnum::GameDataKey::SETTING_SOUND)) {
        if (value == "0" || value == "1") return std::nullopt;
        return "must be 0 (off) or 1 (on)";
    }
    if (name == CustomEnum::ToString(CustomEnum::GameDataKey::BEST_SCORE)) {
        const std::optional<int32_t> score = fc::ParseInt32(value);
        if (score && *score >= 0 && fc::FormatInt(*score) == value) return std::nullopt;
        return "must be a whole number from 0 to 2147483647, digits only";
    }
    std::string known;
    for (const char* game : CustomEnum::GAME_DATA_KEY_NAMES)
        known += std::string(known.empty() ? "" : ", ") + game;
    return "is not a name the game saves (" + known + ")";
}

// Writes what `change` staged, waiting a while for another writer.
int Write(const std::function<void()>& change) {
    fc::KeyValueStore* store = EncryptPlayerPrefs::Store();
    if (!store) {
        std::fprintf(stderr, "frostclimb-prefs: no store in %s\n", fc::DataDir().c_str());
        return 1;
    }
    if (store->IsReadOnly()) {
        std::fprintf(stderr, "frostclimb-prefs: %s is read-only\n", store->Path().c_str());
        return 1;
    }
    change();
    if (!store->Flush(WRITE_WAIT)) {
        std::fprintf(stderr, "frostclimb-prefs: could not write %s\n", store->Path().c_str());
        // Not left for the exit to write after all: the tool has said it failed.
        store->DropUnwritten();
        return 1;
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    size_t i = 0;
    if (i < args.size() && args[i] == "--data-dir") {
        if (i + 1 >= args.size() || args[i + 1].empty()) return Usage();
        fc::SetDataDir(args[i + 1]);
        i += 2;
    }
    if (i >= args.size()) return Usage();
    const std::string command = args[i++];
    const size_t operands = args.size() - i;

    const bool known = (command == "dump" && operands == 0) ||
                       (command == "get" && operands == 1) || (command == "set" && operands == 2) ||
                       (command == "delete" && operands == 1);
    if (!known) return Usage();

    if (command == "set") {
        if (const auto why = NotStorable(args[i], args[i + 1])) {
            std::fprintf(stderr, "frostclimb-prefs: %s %s; \"%s\" not set\n", args[i].c_str(),
                         why->c_str(), args[i + 1].c_str());
            return 2;
        }
    }

    const std::string dir = fc::DataDir();
    if (!fc::DirectoryExists(dir)) {
        std::fprintf(stderr, "frostclimb-prefs: no data folder %s\n", dir.c_str());
        return 1;
    }

    if (command == "set") {
        return Write([&] { EncryptPlayerPrefs::SetString(args[i], args[i + 1]); });
    }
    if (command == "delete") {
        return Write([&] { EncryptPlayerPrefs::DeleteKey(args[i]); });
    }

    std::unique_ptr<fc::KeyValueStore> store;
    if (fc::FileExists(dir + "/" + fc::KeyValueStore::FILE_NAME)) {
        std::string problem;
        store = fc::KeyValueStore::OpenForReading(dir, &problem);
        if (!store) {
            std::fprintf(stderr, "frostclimb-prefs: %s\n", problem.c_str());
            return 1;
        }
        if (!problem.empty()) std::fprintf(stderr, "frostclimb-prefs: %s\n", problem.c_str());
    }
    if (command == "dump") return Dump(store.get());
    const std::optional<std::string> value = Decoded(store.get(), args[i]);
    if (!value) {
        std::fprintf(stderr, "absent\n");
        return 1;
    }
    std::printf("%s\n", value->c_str());
    return 0;
}
