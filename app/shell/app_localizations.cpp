/*
 * Holds one constant object for each of the four localizations and hands out shared references by
 * kind or by locale. lookupAppLocalizations() throws for an unsupported language, while
 * appLocalizationsForLocale() turns that into US English. A new language needs an object, a case
 * in forKind(), an entry in supportedLocales() and a branch in the lookup.
 */
#include "shell/app_localizations.h"

#include <QLocale>
#include <QWidget>

namespace mirt::shell {

namespace {

// Callers never own these objects. Static initialisers in other source files must not use them, as
// those may run first.
const AppLocalizationsEn kEn;
const AppLocalizationsEnUs kEnUs;
const AppLocalizationsZh kZh;
const AppLocalizationsZhCn kZhCn;

} // namespace

LocalizationLoadError::LocalizationLoadError(const AppLocale& locale)
    : std::runtime_error(QStringLiteral("本地化来源无法加载不受支持的语言环境: \"%1\"")
                             .arg(locale.name())
                             .toStdString())
{}

// The widget is only tested for null; the result depends on the process-wide kind, not on the
// widget's place in the tree.
const AppLocalizations* AppLocalizations::of(const QWidget* widget)
{
    const auto kind = platform::ActiveLocalization::instance().kind();
    if (widget == nullptr || !kind) {
        return nullptr;
    }
    return &forKind(*kind);
}

const AppLocalizations& AppLocalizations::forKind(platform::LocalizationKind kind)
{
    switch (kind) {
    case platform::LocalizationKind::En:
        return kEn;
    case platform::LocalizationKind::EnUs:
        return kEnUs;
    case platform::LocalizationKind::Zh:
        return kZh;
    case platform::LocalizationKind::ZhCn:
        return kZhCn;
    }
    // Reached only by a value outside the enumeration.
    return kEn;
}

const QList<AppLocale>& supportedLocales()
{
    static const QList<AppLocale> locales{kEn.locale(), kEnUs.locale(), kZh.locale(),
                                          kZhCn.locale()};
    return locales;
}

const AppLocalizations& lookupAppLocalizations(const AppLocale& locale)
{
    // Language and country pairs come first, as the plain language tests below would catch them
    // too. The script is ignored: "zh-Hant-TW" gets kZh and "en-GB" gets kEn.
    if (locale.languageCode == QLatin1String("en") && locale.countryCode == QLatin1String("US")) {
        return kEnUs;
    }
    if (locale.languageCode == QLatin1String("zh") && locale.countryCode == QLatin1String("CN")) {
        return kZhCn;
    }
    if (locale.languageCode == QLatin1String("en")) {
        return kEn;
    }
    if (locale.languageCode == QLatin1String("zh")) {
        return kZh;
    }
    throw LocalizationLoadError(locale);
}

const AppLocalizations& appLocalizationsForLocale(const std::optional<AppLocale>& locale,
                                                  const AppLocale& platformLocale)
{
    try {
        return lookupAppLocalizations(locale.value_or(platformLocale));
    } catch (const LocalizationLoadError&) {
        return kEnUs;
    }
}

const AppLocalizations& appLocalizationsForLocale(const std::optional<AppLocale>& locale)
{
    if (locale) {
        // The second argument goes unused when a locale is given, so the system is not queried.
        return appLocalizationsForLocale(locale, *locale);
    }
    // first() relies on systemPreferredLocales() returning at least one entry.
    return appLocalizationsForLocale(std::nullopt, systemPreferredLocales().first());
}

QList<AppLocale> systemPreferredLocales()
{
    const QLocale system = QLocale::system();
    QList<AppLocale> locales;
    for (const QString& tag : system.uiLanguages()) {
        AppLocale locale = AppLocale::fromLanguageTag(tag);
        // Order of preference is kept and repeats are dropped: "zh-CN" and "zh_CN" parse to the
        // same locale.
        if (!locale.languageCode.isEmpty() && !locales.contains(locale)) {
            locales.append(locale);
        }
    }
    // Keeps the list from being empty. A system name of "C" gives the language "c", which the
    // lookup rejects, so US English is used.
    if (locales.isEmpty()) {
        locales.append(AppLocale::fromLanguageTag(system.name()));
    }
    return locales;
}

} // namespace mirt::shell
