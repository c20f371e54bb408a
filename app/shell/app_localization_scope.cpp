/*
 * Turns the locale choice into the process-wide active localization. refresh() does the whole path
 * from candidates to the published kind, and changed() goes out last, so listeners already get
 * texts in the new language.
 */
#include "shell/app_localization_scope.h"

#include "shell/app_localizations_delegate.h"
#include "shell/locale_resolution.h"

namespace mirt::shell {

AppLocalizationScope::AppLocalizationScope(LocaleNotifier& notifier, SystemLocales systemLocales,
                                           QObject* parent)
    : QObject(parent), m_notifier(&notifier), m_systemLocales(std::move(systemLocales))
{
    connect(&notifier, &platform::NotifierBase::changed, this, &AppLocalizationScope::refresh);
    // Sets m_current, which localizations() dereferences without a check.
    refresh();
}

AppLocalizationScope::~AppLocalizationScope()
{
    platform::ActiveLocalization::instance().setKind(std::nullopt);
}

void AppLocalizationScope::refresh()
{
    QList<AppLocale> candidates;
    // An explicit choice stands alone; the system's languages are not added as fallbacks.
    if (m_notifier && m_notifier->state()) {
        candidates.append(*m_notifier->state());
    } else if (m_systemLocales) {
        candidates = m_systemLocales();
    }
    const AppLocale resolved = resolveLocale(candidates, supportedLocales());
    // Resolution only yields supported locales, so loading cannot fail here.
    const AppLocalizations& loaded = AppLocalizationsDelegate::load(resolved);
    // Compared before m_resolved is overwritten. The null m_current makes the first run count as a
    // change.
    const bool same = m_current != nullptr && resolved == m_resolved;
    m_resolved = resolved;
    m_current = &loaded;
    platform::ActiveLocalization::instance().setKind(loaded.kind());
    if (!same) {
        emit changed();
    }
}

} // namespace mirt::shell
