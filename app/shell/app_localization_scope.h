#pragma once

#include "shell/app_localizations.h"
#include "shell/locale_notifier.h"

#include <QObject>
#include <QPointer>
#include <functional>

namespace mirt::shell {

// The application frame's localisation: resolves the chosen locale (or, when it follows the
// system, the system's preferred locales) against the supported ones, loads the object and
// makes it the active one for localized(). Follows every change of the locale choice.
class AppLocalizationScope final : public QObject {
    Q_OBJECT
public:
    using SystemLocales = std::function<QList<AppLocale>()>;

    explicit AppLocalizationScope(LocaleNotifier& notifier,
                                  SystemLocales systemLocales = &systemPreferredLocales,
                                  QObject* parent = nullptr);
    // Leaves no active localisation behind.
    ~AppLocalizationScope() override;

    [[nodiscard]] const AppLocale& resolvedLocale() const noexcept { return m_resolved; }
    [[nodiscard]] const AppLocalizations& localizations() const noexcept { return *m_current; }

    // Resolves again, e.g. after the system's languages changed.
    void refresh();

signals:
    // The resolved locale changed; the frame rebuilds its texts.
    void changed();

private:
    QPointer<LocaleNotifier> m_notifier;
    SystemLocales m_systemLocales;
    AppLocale m_resolved;
    const AppLocalizations* m_current = nullptr;
};

} // namespace mirt::shell
