/*
 * Looks up the notes by language code and falls back step by step, skipping blank texts.
 */
#include "update/release_notes_resolver.h"

namespace mirt::update {

QString ReleaseNotesResolver::resolve(const QLocale& locale, const QString& plainNotes,
                                      const std::optional<QMap<QString, QString>>& byLanguage)
{
    if (!byLanguage || byLanguage->isEmpty()) {
        return plainNotes;
    }
    // QLocale gives the language's current code ("iw" reads as "he").
    const QString language = QLocale::languageToCode(locale.language());
    // The territory plays no part: de_AT and de_DE both look up "de". A missing key yields an
    // empty string, which the next test treats like blank notes.
    const QString own = byLanguage->value(language);
    if (!own.trimmed().isEmpty()) {
        return own;
    }
    const QString english = byLanguage->value(QStringLiteral("en"));
    if (!english.trimmed().isEmpty()) {
        return english;
    }
    return plainNotes;
}

} // namespace mirt::update
