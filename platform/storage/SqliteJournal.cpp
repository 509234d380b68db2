#include "platform/storage/SqliteJournal.h"

#include <optional>
#include <string>

#include <sqlite3.h>

#include "platform/storage/SqliteStatement.h"

namespace fc {
namespace {

// The first column of the first row of `sql` (nullopt when there is none), or the failure.
int QueryText(sqlite3* db, const char* sql, std::optional<std::string>* value) {
    value->reset();
    SqliteStatement query(db, sql);
    switch (query.Step()) {
        case SqliteStatement::ROW:
            *value = query.Text(0);
            return SQLITE_OK;
        case SqliteStatement::DONE:
            return SQLITE_OK;
        case SqliteStatement::ERROR:
            break;
    }
    return query.ErrorCode();
}

}  // namespace

int SqliteSetJournal(sqlite3* db, SqliteJournal use) {
    if (use != SqliteJournal::FOLLOW) {
        std::optional<std::string> mode;
        int rc = QueryText(db, "PRAGMA journal_mode", &mode);
        if (rc != SQLITE_OK) return rc;
        if (use == SqliteJournal::SET && mode && *mode != SQLITE_JOURNAL_MODE) {
            std::optional<std::string> pages;
            const bool fresh =
                QueryText(db, "PRAGMA page_count", &pages) == SQLITE_OK && pages == "0";
            if (fresh) SqliteExec(db, "PRAGMA synchronous=OFF");
            // What the mode became is not checked: a file system that cannot hold the log
            // keeps the one it has.
            rc = QueryText(db, (std::string("PRAGMA journal_mode=") + SQLITE_JOURNAL_MODE).c_str(),
                           &mode);
            if (rc != SQLITE_OK) return rc;
        }
    }
    SqliteExec(db, "PRAGMA synchronous=NORMAL");
    return SQLITE_OK;
}

}  // namespace fc
