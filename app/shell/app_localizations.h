#pragma once

#include "platform/localized_text.h"
#include "shell/app_locale.h"

#include <QList>
#include <QString>
#include <optional>
#include <stdexcept>

class QWidget;

namespace mirt::shell {

// Raised when the localisation source is asked for a locale it does not support.
class LocalizationLoadError final : public std::runtime_error {
public:
    explicit LocalizationLoadError(const AppLocale& locale);
};

// The localisation object of the active locale. It carries no texts: each text is written in
// both languages where it is used, and picked by asking isChinese() (or text()).
class AppLocalizations {
public:
    virtual ~AppLocalizations() = default;

    [[nodiscard]] virtual platform::LocalizationKind kind() const noexcept = 0;
    // The supported locale this object stands for: "en", "en_US", "zh" or "zh_CN".
    [[nodiscard]] virtual AppLocale locale() const = 0;

    [[nodiscard]] bool isChinese() const noexcept { return platform::isChinese(kind()); }
    [[nodiscard]] QString text(const QString& en, const QString& zh) const
    {
        return isChinese() ? zh : en;
    }

    // The object of the part of the view tree `widget` belongs to: the one the application
    // frame made active; none outside a frame or for no widget.
    [[nodiscard]] static const AppLocalizations* of(const QWidget* widget);
    // The object of a kind.
    [[nodiscard]] static const AppLocalizations& forKind(platform::LocalizationKind kind);
};

class AppLocalizationsEn final : public AppLocalizations {
public:
    [[nodiscard]] platform::LocalizationKind kind() const noexcept override
    {
        return platform::LocalizationKind::En;
    }
    [[nodiscard]] AppLocale locale() const override { return {QStringLiteral("en"), {}, {}}; }
};

class AppLocalizationsEnUs final : public AppLocalizations {
public:
    [[nodiscard]] platform::LocalizationKind kind() const noexcept override
    {
        return platform::LocalizationKind::EnUs;
    }
    [[nodiscard]] AppLocale locale() const override
    {
        return {QStringLiteral("en"), {}, QStringLiteral("US")};
    }
};

class AppLocalizationsZh final : public AppLocalizations {
public:
    [[nodiscard]] platform::LocalizationKind kind() const noexcept override
    {
        return platform::LocalizationKind::Zh;
    }
    [[nodiscard]] AppLocale locale() const override { return {QStringLiteral("zh"), {}, {}}; }
};

class AppLocalizationsZhCn final : public AppLocalizations {
public:
    [[nodiscard]] platform::LocalizationKind kind() const noexcept override
    {
        return platform::LocalizationKind::ZhCn;
    }
    [[nodiscard]] AppLocale locale() const override
    {
        return {QStringLiteral("zh"), {}, QStringLiteral("CN")};
    }
};

// en, en_US, zh, zh_CN, in this order; the first is the last resort of locale resolution.
[[nodiscard]] const QList<AppLocale>& supportedLocales();

// The object for a locale: en-US and zh-CN exactly, else by language ("zh-TW" gives zh).
// Throws LocalizationLoadError for any other language.
[[nodiscard]] const AppLocalizations& lookupAppLocalizations(const AppLocale& locale);

// For texts built outside the view tree (native menu titles, palette rows): the object of the
// locale, or with none of the platform's current locale; en_US when that is unsupported.
// Never fails.
[[nodiscard]] const AppLocalizations&
appLocalizationsForLocale(const std::optional<AppLocale>& locale);
// The same with the platform's current locale given, for tests.
[[nodiscard]] const AppLocalizations&
appLocalizationsForLocale(const std::optional<AppLocale>& locale, const AppLocale& platformLocale);

// The system's preferred interface locales, most preferred first; never empty.
[[nodiscard]] QList<AppLocale> systemPreferredLocales();

} // namespace mirt::shell
