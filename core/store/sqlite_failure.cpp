/*
 * Turns an SQLite result code into a message for the user. The first matching case wins, from a
 * full disk through busy, damaged and I/O errors down to SQLite's own message.
 */
#include "store/sqlite_failure.h"

#include "vesko/wire/damaged_database.h"

#include <cerrno>
#include <sqlite3.h>
#include <system_error>

namespace vesko::store {

std::string SqliteFailure::describe(sqlite3* db, int rc, const std::string& message)
{
    // The low byte of an extended code is its primary code: SQLITE_IOERR_READ is 266, and 266 &
    // 0xff is 10, SQLITE_IOERR.
    const int primary = rc & 0xff;
    const int systemError = db != nullptr ? sqlite3_system_errno(db) : 0;
    // A full disk can also surface as an I/O error, so the system errno is consulted before the
    // SQLITE_IOERR branch.
    if (primary == SQLITE_FULL || systemError == ENOSPC || systemError == EDQUOT) {
        return "the disk is full; the change was not saved";
    }
    if (primary == SQLITE_BUSY || primary == SQLITE_LOCKED) {
        return "the notes database is busy; try again";
    }
    if (isDamage(rc)) {
        const char* file = db != nullptr ? sqlite3_db_filename(db, "main") : nullptr;
        return wire::DamagedDatabase{QString::fromUtf8(file != nullptr ? file : ""),
                                     QString::fromStdString(message)}
            .message()
            .toStdString();
    }
    if (primary == SQLITE_IOERR) {
        const std::string reason =
            systemError != 0 ? " (" + std::generic_category().message(systemError) + ")" : "";
        // Compares the whole rc, since the primary code is the same for reads and writes.
        if (rc == SQLITE_IOERR_READ || rc == SQLITE_IOERR_SHORT_READ) {
            return "the notes could not be read from the disk" + reason;
        }
        return "the notes could not be written to the disk" + reason +
               "; the change was not saved";
    }
    return "database error: " + message;
}

bool SqliteFailure::isDamage(int rc)
{
    const int primary = rc & 0xff;
    return primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB;
}

} // namespace vesko::store
