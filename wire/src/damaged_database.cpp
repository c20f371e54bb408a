#include "vesko/wire/damaged_database.h"

namespace vesko::wire {

namespace {
const QString kPrefix = QStringLiteral("the notes database is damaged (");
const QString kReasonEnd = QStringLiteral("): ");
} // namespace

QString DamagedDatabase::message() const
{
    return kPrefix + reason + kReasonEnd + file;
}

std::optional<DamagedDatabase> DamagedDatabase::parse(const QString& message)
{
    if (!message.startsWith(kPrefix)) {
        return std::nullopt;
    }
    // SQLite's reasons never hold "): "; a path may, so the first one ends the reason.
    const qsizetype end = message.indexOf(kReasonEnd, kPrefix.size());
    if (end < 0) {
        return std::nullopt;
    }
    DamagedDatabase damaged{message.mid(end + kReasonEnd.size()),
                            message.mid(kPrefix.size(), end - kPrefix.size())};
    if (damaged.file.isEmpty()) {
        return std::nullopt;
    }
    return damaged;
}

} // namespace vesko::wire
