/*
 * Chooses between a web page and a local file for each legal document and language, and repairs
 * the local file on demand. siteBaseAddress yields the base that urlFor takes as an argument; when
 * that base is empty, urlFor builds a file address under the documents root instead.
 * ensureInstalled then works backwards from such an address, using the file name to find the
 * matching application asset.
 */
#include "shell/legal_documents_config.h"

#include "platform/build_settings.h"
#include "platform/file_modes.h"
#include "shell/documents_bootstrap.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace mirt::shell {

namespace {

bool isChineseLocale(const AppLocale& locale)
{
    // Ignores case, so "ZH" also selects the Chinese page; script and country play no part.
    return locale.languageCode.compare(QLatin1String("zh"), Qt::CaseInsensitive) == 0;
}

QString legalFileName(LegalDocument document, bool chinese)
{
    // Shared by assetKey and installedPath, so the asset and its installed copy have the same file
    // name. ensureInstalled depends on that.
    const QString stem = document == LegalDocument::termsOfService ? QStringLiteral("terms")
                                                                   : QStringLiteral("privacy");
    return stem + (chinese ? QStringLiteral(".zh.html") : QStringLiteral(".en.html"));
}

} // namespace

QString LegalDocumentsConfig::siteBaseAddress()
{
    QString base = platform::BuildSettings::makerSiteUrl().trimmed();
    const QUrl url(base, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    // A scheme and a host are both required; text such as "example" parses as a relative address
    // and gives an empty result, which makes urlFor use the local copy.
    if (!url.isValid() || url.host().isEmpty() ||
        (scheme != QLatin1String("https") && scheme != QLatin1String("http")))
        return {};
    // sitePath starts with a slash, so all trailing ones go: a base ending in "//" loses both.
    while (base.endsWith(QLatin1Char('/')))
        base.chop(1);
    return base;
}

QUrl LegalDocumentsConfig::urlFor(LegalDocument document, const AppLocale& locale,
                                  const QString& documentsRoot, const QString& siteBase)
{
    const bool chinese = isChineseLocale(locale);
    // The site takes precedence even when a documents root is known.
    if (!siteBase.isEmpty())
        return QUrl(siteBase + sitePath(document, chinese), QUrl::StrictMode);
    if (documentsRoot.isEmpty())
        return {};
    return QUrl::fromLocalFile(installedPath(document, chinese, documentsRoot));
}

QString LegalDocumentsConfig::sitePath(LegalDocument document, bool chinese)
{
    const QString page = document == LegalDocument::termsOfService ? QStringLiteral("terms")
                                                                   : QStringLiteral("privacy");
    return (chinese ? QStringLiteral("/zh/about/") : QStringLiteral("/about/")) + page +
           QLatin1Char('/');
}

QString LegalDocumentsConfig::assetKey(LegalDocument document, bool chinese)
{
    return QStringLiteral("assets/legal/") + legalFileName(document, chinese);
}

QString LegalDocumentsConfig::installedPath(LegalDocument document, bool chinese,
                                            const QString& documentsRoot)
{
    return QDir(documentsRoot).filePath(QStringLiteral("cache/legal/") +
                                        legalFileName(document, chinese));
}

bool LegalDocumentsConfig::ensureInstalled(const QUrl& localAddress)
{
    // A web address has nothing to install, so this counts as success.
    if (!localAddress.isLocalFile())
        return true;
    const QString path = localAddress.toLocalFile();
    if (QFileInfo(path).isFile())
        return true;
    const QString name = QFileInfo(path).fileName();
    // Tries the four known names, terms and privacy in English and Chinese. Any other file name
    // falls through to false, and nothing is written for it.
    for (const auto document : {LegalDocument::termsOfService, LegalDocument::privacyPolicy}) {
        for (const bool chinese : {false, true}) {
            if (legalFileName(document, chinese) != name)
                continue;
            // The folder may have gone with the file, so it is created before the copy. An empty
            // result from the copy means success.
            QDir().mkpath(QFileInfo(path).absolutePath());
            return platform::FileModes::copyOwnerOnly(
                       applicationAssetPath(assetKey(document, chinese)), path)
                .isEmpty();
        }
    }
    return false;
}

} // namespace mirt::shell
