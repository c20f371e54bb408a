/*
 * Builds a mailto address from the build's support address and an optional subject, and passes it
 * to the opener.
 */
#include "settings/settings_contact_email.h"

#include "platform/address_opener.h"
#include "platform/build_settings.h"

namespace mirt::settings {

QUrl SettingsContactEmail::mailtoAddress(const QString& supportEmail, const QString& subject)
{
    const QString address = supportEmail.trimmed();
    // An empty QUrl is invalid, which makes launchSettingsContactEmail() return false without
    // calling the opener.
    if (address.isEmpty())
        return {};
    // A URI component: everything but letters, digits and - _ . ! ~ * ' ( ) is escaped.
    QByteArray encoded = "mailto:" + QUrl::toPercentEncoding(address, "@");
    // Trimming only decides whether a subject is added; it is encoded untrimmed, so "Hi you!"
    // becomes "Hi%20you!".
    if (!subject.trimmed().isEmpty())
        encoded += "?subject=" + QUrl::toPercentEncoding(subject, "!*'()");
    return QUrl::fromEncoded(encoded, QUrl::StrictMode);
}

bool SettingsContactEmail::launchSettingsContactEmail(platform::AddressOpener& opener,
                                                      const QString& subject)
{
    const QUrl address = mailtoAddress(platform::BuildSettings::supportEmail(), subject);
    if (!address.isValid())
        return false;
    return opener.open(address);
}

} // namespace mirt::settings
