/*
 * Picks one supported locale for an ordered list of preferred ones. The supported list is first
 * indexed under five keys, from the full locale down to the country alone; the preferred list is
 * then walked once, trying the closest keys first. Close matches return at once, while language
 * and country matches are held back as fallbacks in case a later candidate fits better.
 */
#include "shell/locale_resolution.h"

#include <QHash>
#include <optional>

namespace mirt::shell {

namespace {

// First supported locale per key; absent parts never match a candidate's present ones, so
// lookups are made only with the candidate's present parts.
class SupportedIndex {
public:
    explicit SupportedIndex(const QList<AppLocale>& supported)
    {
        // Runs in list order, so when two locales share a key, such as zh-CN and zh-TW under "zh",
        // the one listed first is kept.
        for (const AppLocale& locale : supported) {
            m_exact.insert(exactKey(locale), locale);
            m_languageScript.insert(pair(locale.languageCode, locale.scriptCode), locale);
            m_languageCountry.insert(pair(locale.languageCode, locale.countryCode), locale);
            m_language.insert(locale.languageCode, locale);
            m_country.insert(locale.countryCode, locale);
        }
    }

    [[nodiscard]] std::optional<AppLocale> exact(const AppLocale& c) const
    {
        return find(m_exact, exactKey(c));
    }
    [[nodiscard]] std::optional<AppLocale> languageScript(const AppLocale& c) const
    {
        return find(m_languageScript, pair(c.languageCode, c.scriptCode));
    }
    [[nodiscard]] std::optional<AppLocale> languageCountry(const AppLocale& c) const
    {
        return find(m_languageCountry, pair(c.languageCode, c.countryCode));
    }
    [[nodiscard]] std::optional<AppLocale> language(const AppLocale& c) const
    {
        return find(m_language, c.languageCode);
    }
    [[nodiscard]] std::optional<AppLocale> country(const AppLocale& c) const
    {
        return find(m_country, c.countryCode);
    }

private:
    using Index = QHash<QString, AppLocale>;

    // The separator keeps the parts apart: without it "a" with "bc" and "ab" with "c" would give
    // the same key.
    static QString pair(const QString& a, const QString& b) { return a + QLatin1Char('\x1f') + b; }
    static QString exactKey(const AppLocale& l)
    {
        // Empty parts keep their separators, so a script can never be mistaken for a country.
        return pair(pair(l.languageCode, l.scriptCode), l.countryCode);
    }
    static std::optional<AppLocale> find(const Index& index, const QString& key)
    {
        const auto it = index.constFind(key);
        return it == index.constEnd() ? std::nullopt : std::optional<AppLocale>(*it);
    }

    // QHash::insert replaces, so fill through this to keep the first supported entry.
    struct FirstWins : Index {
        // Hides QHash::insert, and does so only when called on a FirstWins; the members are
        // therefore declared with that type and not as Index.
        void insert(const QString& key, const AppLocale& locale)
        {
            if (!contains(key)) {
                Index::insert(key, locale);
            }
        }
    };

    FirstWins m_exact;
    FirstWins m_languageScript;
    FirstWins m_languageCountry;
    FirstWins m_language;
    FirstWins m_country;
};

} // namespace

AppLocale resolveLocale(const QList<AppLocale>& preferred, const QList<AppLocale>& supported)
{
    // The assertion disappears in builds without assertions; the check after it then keeps first()
    // from being called on an empty list.
    Q_ASSERT(!supported.isEmpty());
    if (supported.isEmpty()) {
        return AppLocale{QStringLiteral("en"), {}, {}};
    }
    if (preferred.isEmpty()) {
        return supported.first();
    }
    const SupportedIndex index(supported);

    std::optional<AppLocale> matchesLanguage;
    std::optional<AppLocale> matchesCountry;
    for (qsizetype i = 0; i < preferred.size(); ++i) {
        const AppLocale& candidate = preferred[i];
        if (auto match = index.exact(candidate)) {
            return *match;
        }
        // Needed because supported locales without a script are indexed too. With zh-CN and
        // zh-Hant-TW supported, a candidate zh-TW would otherwise match zh-CN on the empty script
        // before its country is tried.
        if (!candidate.scriptCode.isEmpty()) {
            if (auto match = index.languageScript(candidate)) {
                return *match;
            }
        }
        if (!candidate.countryCode.isEmpty()) {
            if (auto match = index.languageCountry(candidate)) {
                return *match;
            }
        }
        // A language match of an earlier candidate beats anything weaker found later.
        if (matchesLanguage) {
            return *matchesLanguage;
        }
        // With en and en-GB supported and en-US, en-GB preferred, the first candidate finds en but
        // waits, and the second then matches en-GB exactly. A language match found after the first
        // candidate also waits for one more: with de and es supported, the list fr, de-AT, es
        // gives es.
        if (auto match = index.language(candidate)) {
            matchesLanguage = match;
            const bool nextHasSameLanguage =
                i + 1 < preferred.size() && preferred[i + 1].languageCode == candidate.languageCode;
            // A following candidate of the same language may still match more closely.
            if (i == 0 && !nextHasSameLanguage) {
                return *matchesLanguage;
            }
        }
        // Keeps the earliest country match, used only if no language matches at all: fr-CH against
        // en and de-CH ends at de-CH.
        if (!matchesCountry && !candidate.countryCode.isEmpty()) {
            matchesCountry = index.country(candidate);
        }
    }
    if (matchesLanguage) {
        return *matchesLanguage;
    }
    if (matchesCountry) {
        return *matchesCountry;
    }
    return supported.first();
}

} // namespace mirt::shell
