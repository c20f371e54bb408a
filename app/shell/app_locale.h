#pragma once

#include <QDebug>
#include <QList>
#include <QString>

namespace mirt::shell {

// A locale as the interface sees it: language code, optional script and country codes.
struct AppLocale {
    QString languageCode;
    QString scriptCode;
    QString countryCode;

    // Parses a system language tag ("zh-Hans-CN", "en_GB", "fr"): the language, then an
    // optional four-letter script, then an optional region of two letters or three digits;
    // other subtags are skipped. Codes are brought to their usual case.
    [[nodiscard]] static AppLocale fromLanguageTag(const QString& tag);

    // "zh_CN", "zh_Hans_CN", "en".
    [[nodiscard]] QString name() const;

    bool operator==(const AppLocale&) const = default;
};

QDebug operator<<(QDebug debug, const AppLocale& locale);

} // namespace mirt::shell
