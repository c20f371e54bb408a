#pragma once

#include "shell/app_locale.h"

#include <QString>
#include <QUrl>

namespace mirt::shell {

enum class LegalDocument { termsOfService, privacyPolicy };

// Where the privacy policy and the terms of service are read, per language. A build configured
// with the maker site's http(s) address opens the pages there; without one (the default) the
// application's own copies, installed into the documents root with its resources, open from
// disk.
class LegalDocumentsConfig final {
public:
    // The site's base address when it is an http(s) address, else empty.
    [[nodiscard]] static QString siteBaseAddress();

    // The address for `locale`: the Chinese page when its language code is "zh", whatever its
    // country; the English page otherwise.
    [[nodiscard]] static QUrl urlFor(LegalDocument document, const AppLocale& locale,
                                     const QString& documentsRoot, const QString& siteBase);

    // The page's path on the site ("/zh/about/terms/").
    [[nodiscard]] static QString sitePath(LegalDocument document, bool chinese);
    // The application's own copy ("assets/legal/terms.zh.html").
    [[nodiscard]] static QString assetKey(LegalDocument document, bool chinese);
    // Where that copy is installed under the documents root.
    [[nodiscard]] static QString installedPath(LegalDocument document, bool chinese,
                                               const QString& documentsRoot);
    // Puts the copy of a local address back from the application's resources when it is
    // missing (a cleared cache); false when it cannot be written.
    static bool ensureInstalled(const QUrl& localAddress);
};

} // namespace mirt::shell
