/*
 * Finds or fetches the archive behind a theme line. resolveForPreview classifies the line and
 * either looks up a local file, goes through installFromCatalogue, or checks the cache for the
 * address itself. Both network routes take a turn at m_downloads before they look at the cache,
 * and both end in download, which fetches to a staging file, checks it and moves it into place.
 * The source record beside an archive is written last and is what makes the archive reusable, so
 * an archive without one is fetched again.
 */
#include "publish/themes/theme_install_resolver.h"

#include "platform/atomic_file.h"
#include "platform/http_client.h"
#include "platform/logging.h"
#include "platform/platform_service_providers.h"
#include "platform/provider_container.h"
#include "publish/publish_environment.h"
#include "publish/themes/theme_catalogue_loader.h"
#include "publish/themes/theme_expression_parser.h"
#include "publish/themes/theme_paths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUrl>
#include <algorithm>
#include <memory>
#include <stdexcept>
#include <sys/stat.h>
#include <zip.h>

MIRT_LOGGING_CATEGORY(lcThemeInstall, "mirt.publish.themes")

namespace mirt::publish {

using platform::Logging;

namespace {

QString themeSourceFile(const QString& target)
{
    return target + QString::fromLatin1(ThemeInstallResolver::kSourceSuffix);
}

// Lies in the same folder as the target, so moving the finished download into place is a rename
// within one folder.
QString themeStagingFile(const QString& target)
{
    return target + QStringLiteral(".download");
}

// What a cached archive came from; none unless it holds bytes and says where it came from.
std::optional<QString> cachedThemeSource(const QString& target)
{
    // isFile follows symbolic links, so a link is ruled out separately.
    const QFileInfo info(target);
    if (!info.isFile() || info.isSymLink() || info.size() <= 0) {
        return std::nullopt;
    }
    QFile source(themeSourceFile(target));
    if (!source.open(QIODevice::ReadOnly)) {
        return std::nullopt;
    }
    return QString::fromUtf8(source.read(64 * 1024));
}

// A cached archive answers only the address it was fetched from.
bool isReusableThemeCache(const QString& target, const QString& address)
{
    // An absent source compares unequal to every address, so a missing or unrecorded archive leads
    // to a download.
    return cachedThemeSource(target) == address;
}

// A catalogue theme's install is recorded as owner/name@version.
QString catalogueSource(const ParsedThemeRef& ref, const QString& version)
{
    return ref.reference() + QLatin1Char('@') + version;
}

QString withoutLeadingV(QString version)
{
    version = version.trimmed();
    if (version.startsWith(QLatin1Char('v'))) {
        version.remove(0, 1);
    }
    return version;
}

// An installed archive serves a reference without a version whatever version it is, and one
// with a version only when it is that version.
bool isInstalledForReference(const QString& target, const ParsedThemeRef& ref)
{
    const std::optional<QString> source = cachedThemeSource(target);
    if (!source) {
        return false;
    }
    return ref.version ? *source == catalogueSource(ref, *ref.version)
                       : source->startsWith(ref.reference() + QLatin1Char('@'));
}

// Removes a file when present; a failure is logged and otherwise ignored.
void removeThemeLeftover(const QString& path)
{
    if (QFileInfo::exists(path) && !QFile::remove(path)) {
        qCWarning(lcThemeInstall).noquote()
            << QStringLiteral("删除不完整主题 zip 失败 path=") + path;
    }
}

// Takes a copy because backslashes are turned into slashes first, which makes "a\..\b" split into
// "a", ".." and "b" and be refused. A colon in second place catches drive names such as "C:x".
// Only a whole ".." part counts, so "a..b" passes.
bool isUnsafeThemeEntryName(QString name)
{
    name.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (name.isEmpty() || name.startsWith(QLatin1Char('/')) ||
        (name.size() >= 2 && name.at(1) == QLatin1Char(':'))) {
        return true;
    }
    const QStringList parts = name.split(QLatin1Char('/'));
    return parts.contains(QStringLiteral(".."));
}

} // namespace

// Leaves the catalogue loader empty: a catalogue theme then resolves only if it is already in the
// cache, and otherwise raises.
ThemeInstallResolver::ThemeInstallResolver(std::function<QString()> documentsRoot,
                                           platform::HttpClient& http)
    : ThemeInstallResolver(std::move(documentsRoot), http, Limits{})
{}

// The HTTP client is kept by reference and must outlive the resolver.
ThemeInstallResolver::ThemeInstallResolver(std::function<QString()> documentsRoot,
                                           platform::HttpClient& http, Limits limits,
                                           CatalogueLoad catalogue)
    : m_documentsRoot(std::move(documentsRoot)), m_http(http), m_limits(limits),
      m_catalogue(std::move(catalogue))
{}

// Asks the function anew on each call, so a root that becomes known later is picked up. A missing
// function or a blank answer raises, which keeps cache paths from being built on an empty root.
QString ThemeInstallResolver::documentsRoot() const
{
    const QString root = m_documentsRoot ? m_documentsRoot().trimmed() : QString();
    if (root.isEmpty()) {
        throw std::runtime_error("the documents folder is not known yet");
    }
    return root;
}

QCoro::Task<ThemeInstallParams> ThemeInstallResolver::resolveForPreview(QString expression)
{
    const auto classified = ThemeExpressionParser::classify(expression);
    if (classified.expression.isEmpty()) {
        throw std::runtime_error("theme expression is empty");
    }
    switch (classified.kind) {
    case ThemeExpressionKind::invalid:
        throw std::runtime_error("invalid theme expression: " +
                                 classified.expression.toStdString());
    case ThemeExpressionKind::remoteRef:
        co_return co_await installFromCatalogue(classified.expression);
    case ThemeExpressionKind::localZip: {
        const auto file = ThemePaths::resolveLocalZipFile(documentsRoot(), classified.expression);
        if (!file) {
            throw std::runtime_error("local theme zip not found: " +
                                     classified.expression.toStdString());
        }
        co_return ThemeInstallParams{*file};
    }
    // Leaves the switch for the cache lookup and download below.
    case ThemeExpressionKind::downloadUrl:
        break;
    }
    const QString root = documentsRoot();
    const QString address = classified.expression;
    const QString target = ThemePaths::cachedZipFileForUrl(root, address);
    if (!QDir().mkpath(ThemePaths::cacheThemesDir(root))) {
        throw std::runtime_error("cannot create " + ThemePaths::cacheThemesDir(root).toStdString());
    }
    // Two resolutions of addresses with the same file name must not write one file together.
    const AsyncSerialGate::Turn turn = co_await m_downloads.acquire();
    // Checked with the turn already held: an earlier holder may have just fetched this address, or
    // replaced the file with one from another address that has the same file name.
    if (!isReusableThemeCache(target, address)) {
        co_await download(address, target, address);
    }
    co_return ThemeInstallParams{target};
}

QCoro::Task<ThemeInstallParams> ThemeInstallResolver::installFromCatalogue(QString expression)
{
    const std::optional<ParsedThemeRef> ref = ThemeExpressionParser::tryParseThemeRef(expression);
    if (!ref || ref->isBuiltIn()) {
        co_return ThemeInstallParams{};
    }
    const QString root = documentsRoot();
    const QString target = ThemePaths::catalogueZipFile(root, ref->owner, ref->name);
    const AsyncSerialGate::Turn turn = co_await m_downloads.acquire();
    // Comes before the catalogue is loaded, so an installed theme needs no network. A reference
    // without a version therefore stays on the installed version even if the catalogue has moved
    // on.
    if (isInstalledForReference(target, *ref)) {
        co_return ThemeInstallParams{target};
    }
    const std::string wanted = ref->reference().toStdString();
    QList<TarbekTheme> themes;
    // Wraps both a missing loader and a failed load in one message that names the theme and keeps
    // the cause in brackets.
    try {
        if (!m_catalogue) {
            throw std::runtime_error("no theme catalogue address is configured");
        }
        themes = co_await m_catalogue();
    } catch (...) {
        throw std::runtime_error("the theme " + expression.toStdString() +
                                 " is not installed and the theme catalogue cannot be loaded (" +
                                 Logging::describe(std::current_exception()).toStdString() + ")");
    }
    const auto entry = std::find_if(themes.cbegin(), themes.cend(), [&](const TarbekTheme& t) {
        return t.owner == ref->owner && t.name == ref->name;
    });
    if (entry == themes.cend()) {
        throw std::runtime_error("the theme catalogue has no theme " + wanted);
    }
    // The parsed reference has already lost its leading "v", so the catalogue's version must lose
    // it too: "v1.2.0" on either side compares as "1.2.0".
    const QString version = withoutLeadingV(entry->version);
    if (ref->version && *ref->version != version) {
        throw std::runtime_error("the theme catalogue offers " + wanted + " in version " +
                                 version.toStdString() + ", not " + ref->version->toStdString());
    }
    if (entry->downloadUrls.isEmpty()) {
        throw std::runtime_error("the theme catalogue gives no download address for " + wanted);
    }
    if (!QDir().mkpath(QFileInfo(target).absolutePath())) {
        throw std::runtime_error("cannot create " + QFileInfo(target).absolutePath().toStdString());
    }
    // The addresses are mirrors of one archive: the first that gives a sound one wins.
    std::exception_ptr lastFailure;
    for (const QString& address : entry->downloadUrls) {
        try {
            // The record names the theme and version, not the mirror, so the cached file is
            // recognised whichever address delivered it.
            co_await download(address.trimmed(), target, catalogueSource(*ref, version));
            co_return ThemeInstallParams{target};
        } catch (...) {
            lastFailure = std::current_exception();
        }
    }
    // The list was checked to be non-empty, so reaching this point means at least one attempt
    // failed and lastFailure is set; rethrowing a null pointer would be undefined. The last
    // mirror's failure is the one raised, while download has logged each of them.
    std::rethrow_exception(lastFailure);
}

// Runs with the caller holding the turn at m_downloads, since the staging, target and source names
// are shared by all downloads to the same target. The failure is caught into a pointer so that
// logging and cleanup happen in one place before it is raised again.
QCoro::Task<void> ThemeInstallResolver::download(QString address, QString target, QString source)
{
    const QString staging = themeStagingFile(target);
    std::exception_ptr failure;
    try {
        platform::HttpRequest request;
        request.url = QUrl(address);
        request.headerTimeout = m_limits.headerTimeout;
        request.bodyTimeout = m_limits.bodyTimeout;
        request.totalTimeout = m_limits.totalTimeout;
        request.maxBodyBytes = m_limits.maxArchiveBytes;
        // A theme is code the preview runs: it comes over https (or from this machine).
        request.allowPlainHttp = false;
        removeThemeLeftover(staging);
        const platform::HttpResponse response = co_await m_http.download(request, staging);
        // Tested before the general failure so that the message carries the status. A reply that
        // counts as ok but is not 200, such as 204, is refused as well.
        if (response.error == platform::HttpError::UnexpectedStatus ||
            (response.ok() && response.status != 200)) {
            throw std::runtime_error("HTTP " + std::to_string(response.status) +
                                     " when downloading theme");
        }
        if (response.error == platform::HttpError::RefusedAddress) {
            throw std::runtime_error("theme downloads need an https address: " +
                                     address.toStdString());
        }
        if (!response.ok()) {
            throw std::runtime_error(response.errorMessage.toStdString());
        }
        // Checks the staged file before the target is touched, so an archive that fails the check
        // never gets the cached name.
        checkThemeArchive(staging, m_limits);
        // The old record goes first and the new one is written last. If the process stops in
        // between, the target has no record and is not reused, instead of passing for what the old
        // record named.
        QFile::remove(themeSourceFile(target));
        // QFile::rename does not overwrite an existing file, so the old archive has to be removed
        // first.
        if (QFileInfo::exists(target) && !QFile::remove(target)) {
            throw std::runtime_error("cannot replace " + target.toStdString());
        }
        if (!QFile::rename(staging, target)) {
            throw std::runtime_error("cannot move the download to " + target.toStdString());
        }
        const QString written =
            platform::writeFileAtomically(themeSourceFile(target), source.toUtf8());
        if (!written.isEmpty()) {
            throw std::runtime_error(written.toStdString());
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (!failure) {
        co_return;
    }
    qCWarning(lcThemeInstall).noquote() << QStringLiteral("下载主题 zip 失败 url=") + address +
                                               QLatin1Char(' ') + Logging::describe(failure);
    // The failure may have come before or after the rename, so all three names are cleared. A
    // removal that fails is only logged, and the caller still receives the original failure.
    removeThemeLeftover(staging);
    removeThemeLeftover(target);
    removeThemeLeftover(themeSourceFile(target));
    std::rethrow_exception(failure);
}

QCoro::Task<void> ThemeInstallResolver::clearUrlThemeCacheIfNeeded(QString expression)
{
    const auto classified = ThemeExpressionParser::classify(expression);
    if (classified.kind != ThemeExpressionKind::downloadUrl) {
        co_return;
    }
    // Waits for a running download, so files are not deleted while it is writing them.
    const AsyncSerialGate::Turn turn = co_await m_downloads.acquire();
    try {
        const QString root = documentsRoot();
        const QString target = ThemePaths::cachedZipFileForUrl(root, classified.expression);
        ThemePaths::deleteCachedZipForUrl(root, classified.expression);
        // The record goes as well as the archive. A record that cannot be deleted counts as a
        // failure and is raised after being logged.
        if (QFileInfo::exists(themeSourceFile(target)) && !QFile::remove(themeSourceFile(target))) {
            throw std::runtime_error("cannot delete " + themeSourceFile(target).toStdString());
        }
    } catch (...) {
        qCWarning(lcThemeInstall).noquote() << QStringLiteral("清理 URL 主题缓存失败 url=") +
                                                   classified.expression + QLatin1Char(' ') +
                                                   Logging::describe(std::current_exception());
        throw;
    }
}

// Reads the archive's directory without unpacking an entry, and raises at the first entry that
// breaks a rule.
void ThemeInstallResolver::checkThemeArchive(const QString& path, const Limits& limits)
{
    int error = 0;
    zip_t* opened =
        zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY | ZIP_CHECKCONS, &error);
    if (opened == nullptr) {
        throw std::runtime_error("the theme download is not a zip archive");
    }
    // zip_discard closes the archive without writing anything back, on the normal path and when a
    // check raises.
    const std::unique_ptr<zip_t, decltype(&zip_discard)> archive(opened, &zip_discard);
    const zip_int64_t count = zip_get_num_entries(archive.get(), 0);
    if (count <= 0) {
        throw std::runtime_error("the theme archive holds no files");
    }
    if (count > limits.maxEntries) {
        throw std::runtime_error("the theme archive holds more than " +
                                 std::to_string(limits.maxEntries) + " files");
    }
    qint64 unpacked = 0;
    for (zip_int64_t i = 0; i < count; ++i) {
        const auto index = static_cast<zip_uint64_t>(i);
        const char* raw = zip_get_name(archive.get(), index, ZIP_FL_ENC_GUESS);
        // A name libzip cannot give becomes an empty string, which the next test refuses.
        const QString name = raw == nullptr ? QString() : QString::fromUtf8(raw);
        if (isUnsafeThemeEntryName(name)) {
            throw std::runtime_error("the theme archive has an unsafe entry: " +
                                     name.toStdString());
        }
        zip_uint8_t system = 0;
        zip_uint32_t attributes = 0;
        // For entries made on Unix the upper 16 bits of the attributes hold the file mode.
        // Attributes 0xA1FF0000 shift down to 0xA1FF, whose type bits 0xA000 mark a symbolic link.
        if (zip_file_get_external_attributes(archive.get(), index, 0, &system, &attributes) == 0 &&
            system == ZIP_OPSYS_UNIX && ((attributes >> 16) & S_IFMT) == S_IFLNK) {
            throw std::runtime_error("the theme archive has a link entry: " + name.toStdString());
        }
        zip_stat_t stat;
        zip_stat_init(&stat);
        if (zip_stat_index(archive.get(), index, 0, &stat) != 0) {
            throw std::runtime_error("the theme archive cannot be read: " + name.toStdString());
        }
        if ((stat.valid & ZIP_STAT_SIZE) != 0) {
            unpacked += qint64(stat.size);
        }
        // Compared after each entry, so the loop stops as soon as the total passes the limit: with
        // the default of 512 MiB, two entries of 300 MiB raise at the second.
        if (unpacked > limits.maxUnpackedBytes) {
            throw std::runtime_error("the theme archive unpacks to more than " +
                                     std::to_string(limits.maxUnpackedBytes) + " bytes");
        }
    }
}

std::unique_ptr<ThemeInstallResolver>
makeThemeInstallResolver(platform::ProviderContainer& container)
{
    // The lambdas keep this pointer, so the container must outlive the resolver.
    platform::ProviderContainer* scope = &container;
    // The environment is read at each use: the shell fills it in once the core is up.
    return std::make_unique<ThemeInstallResolver>(
        [scope] {
            const auto& environment = scope->read(publishEnvironmentProvider);
            return environment.documentsRoot ? environment.documentsRoot() : QString();
        },
        container.read(platform::httpClientProvider), ThemeInstallResolver::Limits{},
        [scope]() -> QCoro::Task<QList<TarbekTheme>> {
            const auto& environment = scope->read(publishEnvironmentProvider);
            // The loader lives in the coroutine's frame, so it stays alive until the awaited load
            // has finished. Without a hosts function it gets an empty list.
            ThemeCatalogueLoader loader(environment.fetchObject,
                                        environment.themeCatalogueHosts
                                            ? environment.themeCatalogueHosts()
                                            : QStringList());
            co_return co_await loader.load();
        });
}

} // namespace mirt::publish
