// frostclimb-prefs: looks at and changes the saved data through the game's own store code.
//
//   frostclimb-prefs [--data-dir DIR] dump | get NAME | set NAME VALUE | delete NAME
//
// Exit status: 0 done, 1 absent value or no store, 2 bad command line.

#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "app/EncryptPlayerPrefs.h"
#include "gameplay/CustomEnum.h"
#include "platform/storage/Files.h"
#include "platform/storage/KeyValueStore.h"

namespace {

int Usage() {
    std::fprintf(stderr,
                 "usage: frostclimb-prefs [--data-dir DIR] dump | get NAME | set NAME VALUE | "
                 "delete NAME\n");
    return 2;
}

int Dump(fc::KeyValueStore& store) {
    std::set<std::string> ours;
    for (const char* name : CustomEnum::GAME_DATA_KEY_NAMES) {
        const std::string key = EncryptPlayerPrefs::StoreKey(name);
        ours.insert(key);
        const std::optional<std::string> value = EncryptPlayerPrefs::GetString(name);
        if (value) {
            std::printf("%s = %s\n", name, value->c_str());
        } else if (store.HasKey(key)) {
            std::printf("%s (undecodable)\n", name);
        } else {
            std::printf("%s (absent)\n", name);
        }
    }
    size_t others = 0;
    for (const std::string& key : store.Keys())
        if (!ours.count(key)) ++others;
    std::printf("other entries: %zu\n", others);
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

    fc::KeyValueStore* store = EncryptPlayerPrefs::Store();
    if (!store) {
        std::fprintf(stderr, "no store in %s\n", fc::DataDir().c_str());
        return 1;
    }

    if (command == "dump") return Dump(*store);
    if (command == "get") {
        const std::optional<std::string> value = EncryptPlayerPrefs::GetString(args[i]);
        if (!value) {
            std::fprintf(stderr, "absent\n");
            return 1;
        }
        std::printf("%s\n", value->c_str());
        return 0;
    }
    if (command == "set") {
        EncryptPlayerPrefs::SetString(args[i], args[i + 1]);
        // SetString commits; a commit that failed leaves the change staged.
        if (store->HasPendingChanges()) {
            std::fprintf(stderr, "could not write the store\n");
            return 1;
        }
        return 0;
    }
    EncryptPlayerPrefs::DeleteKey(args[i]);
    if (store->HasPendingChanges()) {
        std::fprintf(stderr, "could not write the store\n");
        return 1;
    }
    return 0;
}
