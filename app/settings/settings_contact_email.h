#pragma once

#include <QString>
#include <QUrl>

namespace mirt::platform {
class AddressOpener;
}

namespace mirt::settings {

// The support e-mail of the settings' "Contact us" entry.
class SettingsContactEmail final {
public:
    // "mailto:<support address>", with "?subject=" and the subject encoded as a URI component
    // when the trimmed subject is not empty. Invalid when the build has no support address.
    [[nodiscard]] static QUrl mailtoAddress(const QString& supportEmail, const QString& subject);
    // Hands the address to the system; true when it was opened.
    static bool launchSettingsContactEmail(platform::AddressOpener& opener,
                                           const QString& subject = {});
};

} // namespace mirt::settings
