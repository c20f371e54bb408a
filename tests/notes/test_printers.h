#pragma once
// Readable failure messages for Qt texts, the store's records and the table rows (by name).

#include "notes/recent_opened_note.h"

#include <QByteArray>
#include <QDebug>
#include <QString>
#include <QStringList>
#include <ostream>

inline void PrintTo(const QString& text, std::ostream* os)
{
    *os << '"' << text.toStdString() << '"';
}

inline void PrintTo(const QStringList& texts, std::ostream* os)
{
    *os << '[' << texts.join(QStringLiteral(", ")).toStdString() << ']';
}

inline void PrintTo(const QByteArray& bytes, std::ostream* os)
{
    *os << '"' << bytes.toStdString() << '"';
}

namespace mirt::notes {

inline void PrintTo(const RecentOpenedNote& note, std::ostream* os)
{
    QString text;
    QDebug(&text) << note;
    *os << text.toStdString();
}

} // namespace mirt::notes

// Table rows print as their names.
template <typename Row>
requires requires(const Row& row)
{
    { row.name } -> std::convertible_to<const char*>;
}
void PrintTo(const Row& row, std::ostream* os)
{
    *os << row.name;
}
