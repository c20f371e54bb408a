#pragma once
// The one failure whose message the application reads back: the notes database file is
// damaged (SQLite finds malformed pages, or no database at all, in it). The core words it with
// message(); the application recognises it with parse() and tells the user what happened to
// which file instead of showing the raw error. Both sides compile this file, so the form is
// kept in one place.

#include <QString>
#include <optional>

namespace vesko::wire {

struct DamagedDatabase {
    // The database file as the core opened it.
    QString file;
    // SQLite's own words ("database disk image is malformed", "file is not a database").
    QString reason;

    // "the notes database is damaged (<reason>): <file>"
    [[nodiscard]] QString message() const;
    // The file and the reason of a message in that form; none for any other message.
    [[nodiscard]] static std::optional<DamagedDatabase> parse(const QString& message);

    friend bool operator==(const DamagedDatabase&, const DamagedDatabase&) = default;
};

} // namespace vesko::wire
