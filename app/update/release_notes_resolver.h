#pragma once

#include <QLocale>
#include <QMap>
#include <QString>
#include <optional>

namespace mirt::update {

// Picks the release notes for the interface's language: that language's notes, else the
// English ones, else the plain notes.
class ReleaseNotesResolver final {
public:
    [[nodiscard]] static QString resolve(const QLocale& locale, const QString& plainNotes,
                                         const std::optional<QMap<QString, QString>>& byLanguage);
};

} // namespace mirt::update
