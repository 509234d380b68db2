// Opening the game's SQLite file the same way everywhere: never as a URI, read-only when it
// cannot be written, and failures said once.
#pragma once

#include <string>

struct sqlite3;

namespace fc {

/// `path` as given to SQLite so that it is always a file name: the library is built to read
/// names starting with "file:" as URIs, so a relative path gets a "./" in front.
std::string SqlitePlainPath(const std::string& path);

/// A read-only, immutable URI of the file at `path` (percent-encoded, absolute): for a file on
/// a read-only mount, whose WAL index cannot be made beside it.
std::string SqliteImmutableUri(const std::string& path);

/// True for result codes that say the file or its folder cannot be written (or its WAL index
/// cannot be made): the file may still be read.
bool SqliteCannotWrite(int rc);

/// True for result codes that say the file is damaged or not a database.
bool SqliteIsCorrupt(int rc);

/// Opens `path` for reading only: a plain read-only open whose WAL index can be used, else
/// (or at once with `preferImmutable`) an immutable one, which takes no locks and makes no
/// file beside it. The first read is done here, so that a missing index shows now. Returns the
/// result code; on failure `*db` is null.
int SqliteOpenReadOnly(const std::string& path, bool preferImmutable, sqlite3** db);

/// True on the thread that started the process: the frame loop's, which must never wait for
/// a lock held elsewhere.
bool OnMainThread();

/// Writes `line` (one line, newline added) to stderr and `event` to the trace, the first time
/// this `key` is said in the process; later calls with the same key are silent. Every user of
/// the saved data says that it cannot save under the key "save <path>", so that the player
/// hears it once.
void SayOnce(const std::string& key, const std::string& line, const std::string& event);

}  // namespace fc
