/*
 * Opens SQLite files for reading and reports failures once per key. SqliteOpenReadOnly tries the
 * plain path first and turns to the immutable URI when the result code says the file cannot be
 * written. Both ways go through OpenWith, which runs a query before handing over the connection.
 * The set of keys already reported is shared by the whole process under a mutex.
 */
#include "platform/storage/SqliteOpen.h"

#include <cstdio>
#include <filesystem>
#include <mutex>
#include <set>
#include <system_error>
#include <thread>

#include <sqlite3.h>

#include "platform/core/Trace.h"

namespace fc {

std::string SqlitePlainPath(const std::string& path) {
    if (path.empty() || path.front() == '/') return path;
    return "./" + path;
}

std::string SqliteImmutableUri(const std::string& path) {
    std::error_code ec;
    std::string absolute = std::filesystem::absolute(path, ec).string();
    if (ec) absolute = path;
    std::string uri = "file:";
    static const char* HEX = "0123456789ABCDEF";
    // Unsigned, so that bytes above 127 still give an index from 0 to 15 below. A space (0x20)
    // becomes %20, and a '?' in a folder name becomes %3F instead of starting the query part.
    for (const unsigned char c : absolute) {
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                           (c >= '0' && c <= '9') || c == '/' || c == '-' || c == '_' ||
                           c == '.' || c == '~';
        if (plain) {
            uri += static_cast<char>(c);
        } else {
            uri += '%';
            uri += HEX[c >> 4];
            uri += HEX[c & 15];
        }
    }
    return uri + "?immutable=1";
}

bool SqliteCannotWrite(int rc) {
    // Extended codes keep the primary code in the low byte: 1032 & 0xff is 8, SQLITE_READONLY. The
    // two I/O codes are compared whole, since other I/O errors don't mean this.
    const int primary = rc & 0xff;
    return primary == SQLITE_READONLY || primary == SQLITE_CANTOPEN || primary == SQLITE_PERM ||
           primary == SQLITE_AUTH || rc == SQLITE_IOERR_SHMOPEN || rc == SQLITE_IOERR_SHMSIZE;
}

bool SqliteIsCorrupt(int rc) {
    const int primary = rc & 0xff;
    return primary == SQLITE_NOTADB || primary == SQLITE_CORRUPT;
}

namespace {

// Set while the process starts, before any thread of its own runs.
const std::thread::id s_mainThread = std::this_thread::get_id();

// The first read: opens the WAL index, so a read-only folder without one fails here.
int FirstRead(sqlite3* db) {
    sqlite3_stmt* stmt = nullptr;
    int rc = sqlite3_prepare_v2(db, "SELECT count(*) FROM sqlite_master", -1, &stmt, nullptr);
    if (rc == SQLITE_OK) {
        rc = sqlite3_step(stmt);
        // A count always yields a row, so anything else is an error.
        rc = rc == SQLITE_ROW ? SQLITE_OK : sqlite3_extended_errcode(db);
    } else {
        rc = sqlite3_extended_errcode(db);
    }
    sqlite3_finalize(stmt);
    return rc;
}

int OpenWith(const std::string& name, int flags, sqlite3** db) {
    int rc = sqlite3_open_v2(name.c_str(), db, flags, nullptr);
    if (rc == SQLITE_OK) {
        sqlite3_extended_result_codes(*db, 1);
        rc = FirstRead(*db);
    }
    if (rc != SQLITE_OK) {
        // SQLite may hand back a connection even when opening fails, and it must still be closed.
        sqlite3_close_v2(*db);
        *db = nullptr;
    }
    return rc;
}

}  // namespace

int SqliteOpenReadOnly(const std::string& path, bool preferImmutable, sqlite3** db) {
    *db = nullptr;
    int rc = SQLITE_CANTOPEN;
    if (!preferImmutable) {
        rc = OpenWith(SqlitePlainPath(path), SQLITE_OPEN_READONLY, db);
        // A busy or corrupt result goes straight back to the caller.
        if (rc == SQLITE_OK || !SqliteCannotWrite(rc)) return rc;
    }
    // Nothing else can change a file that nothing can write, so reading it unlocked is safe.
    return OpenWith(SqliteImmutableUri(path), SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, db);
}

bool OnMainThread() { return std::this_thread::get_id() == s_mainThread; }

void SayOnce(const std::string& key, const std::string& line, const std::string& event) {
    // Never destroyed: stores write (and may fail) while the process's statics go.
    static auto* s_mutex = new std::mutex;
    static auto* s_said = new std::set<std::string>;
    {
        std::lock_guard lock(*s_mutex);
        if (!s_said->insert(key).second) return;
    }
    std::string text = line;
    for (char& c : text) {
        if (c == '\n' || c == '\r') c = ' ';
    }
    std::fprintf(stderr, "%s\n", text.c_str());
    Trace::Emit(event, {{"message", text}});
}

}  // namespace fc
