/*
 * Percent-encodes a web address so that its own "?" and "&" stay inside the route's parameter.
 */
#include "settings/settings_subpage_navigation.h"

#include <QUrl>

namespace mirt::settings {

QString SettingsSubpageNavigation::webBrowserLocation(const QString& url)
{
    return QStringLiteral("/webBrowser?url=") + QString::fromLatin1(QUrl::toPercentEncoding(url));
}

} // namespace mirt::settings
