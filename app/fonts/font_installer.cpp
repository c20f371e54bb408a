#include "fonts/font_installer.h"

#include "fonts/font_archive_unpacker.h"
#include "fonts/font_paths.h"
#include "fonts/font_variant_utils.h"
#include "platform/logging.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <chrono>
#include <stdexcept>

namespace mirt::fonts {

MIRT_LOGGING_CATEGORY(lcFontInstaller, "mirt.fonts.installer")

namespace {

constexpr std::chrono::seconds kArchiveHeaderTimeout{30};
constexpr std::chrono::seconds kArchiveBodyTimeout{180};
constexpr int kArchiveMaxRedirects = 5;
constexpr int kArchiveFirstServerError = 500;

const QString kNoAddress = QStringLiteral("无可用下载 URL");
const QString kAllMirrorsFailed = QStringLiteral("所有镜像下载失败");
const QString kDigestMismatch = QStringLiteral("sha256 校验失败");
const QString kNoRegularFace = QStringLiteral("未找到可用的 Regular 字体文件");
const QString kInstallFailed = QStringLiteral("安装失败");

void removeArchive(const QString& path)
{
    for (const QString& file : {path, platform::HttpClient::partPath(path)}) {
        if (QFileInfo::exists(file) && !QFile::remove(file)) {
            qCWarning(lcFontInstaller) << "删除临时字体 zip 失败:" << file;
        }
    }
}

QString sha256Of(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        throw std::runtime_error("cannot read " + path.toStdString());
    }
    QCryptographicHash hash(QCryptographicHash::Sha256);
    if (!hash.addData(&file)) {
        throw std::runtime_error("cannot read " + path.toStdString());
    }
    return QString::fromLatin1(hash.result().toHex());
}

} // namespace

FontInstaller::FontInstaller(std::shared_ptr<platform::HttpClient> client,
                             FontInstallLimits limits, Now now)
    : m_client(std::move(client)), m_limits(limits),
      m_now(now ? std::move(now) : Now(&FontTimestampText::now))
{}

std::optional<QString> FontInstaller::tempArchivePath(const QString& documentsRoot,
                                                      const QString& fontId)
{
    if (!FontPaths::isPlainFileName(fontId)) {
        return std::nullopt;
    }
    return FontPaths::installTempDir(documentsRoot) + QLatin1Char('/') + fontId +
           QStringLiteral(".zip");
}

FontInstallResult FontInstaller::installRemoteFont(const QString& documentsRoot,
                                                   const RemoteFontIndexItem& item,
                                                   bool isProtected,
                                                   platform::HttpProgress onProgress,
                                                   bool registerRuntime)
{
    const std::optional<QString> archive = tempArchivePath(documentsRoot, item.id);
    if (!archive) {
        qCWarning(lcFontInstaller).noquote() << "安装远程字体失败: " + item.id << "invalid font id";
        return FontInstallResult::failed(kInstallFailed);
    }
    for (const QString& folder :
         {FontPaths::userFontsDir(documentsRoot), FontPaths::installTempDir(documentsRoot)}) {
        if (!QDir().mkpath(folder)) {
            qCWarning(lcFontInstaller) << "创建字体目录失败:" << folder;
        }
    }
    if (item.effectiveDownloadUrls().isEmpty()) {
        return FontInstallResult::failed(kNoAddress);
    }

    try {
        const std::optional<QString> address = downloadArchive(item, *archive, onProgress);
        if (!address) {
            removeArchive(*archive);
            return FontInstallResult::failed(kAllMirrorsFailed);
        }
        if (sha256Of(*archive) != item.sha256.toLower()) {
            removeArchive(*archive);
            return FontInstallResult::failed(kDigestMismatch);
        }

        QFile archiveFile(*archive);
        if (!archiveFile.open(QIODevice::ReadOnly)) {
            throw std::runtime_error(archiveFile.errorString().toStdString());
        }
        const QStringList unpacked = FontArchiveUnpacker::unpack(
            archiveFile.readAll(), FontPaths::userFontsDir(documentsRoot), m_limits);
        archiveFile.close();

        const std::optional<FontVariantFiles> files = FontVariantUtils::pickVariantFiles(unpacked);
        if (!files) {
            removeArchive(*archive);
            return FontInstallResult::failed(kNoRegularFace);
        }

        InstalledFontEntry entry;
        entry.displayName = item.name;
        entry.names = item.names;
        entry.version = item.version;
        entry.isProtected = isProtected;
        entry.source = FontInstallSource::remote;
        entry.supporting = item.supporting;
        entry.zip = *address;
        entry.sha256 = item.sha256;
        entry.families = item.families;
        entry.filesByFamily = item.filesByFamily;
        entry.webFilesByFamily = item.webFilesByFamily;
        entry.files = *files;
        entry.installedAt = m_now();
        (void)m_manifestService.update(documentsRoot, [&](const FontManifest& current) {
            return std::optional(FontManifestService::upsertInstalled(entry, item.id, current));
        });

        if (registerRuntime && m_registrar) {
            m_registrar(documentsRoot, *files, item.id);
        }
    } catch (const std::exception& error) {
        qCWarning(lcFontInstaller).noquote() << "安装远程字体失败: " + item.id << error.what();
        removeArchive(*archive);
        return FontInstallResult::failed(kInstallFailed);
    }
    removeArchive(*archive);
    return FontInstallResult::success();
}

std::optional<QString> FontInstaller::downloadArchive(const RemoteFontIndexItem& item,
                                                      const QString& archivePath,
                                                      const platform::HttpProgress& progress)
{
    for (const QString& address : item.effectiveDownloadUrls()) {
        removeArchive(archivePath);
        platform::HttpRequest request;
        request.url = QUrl(address);
        request.headerTimeout = kArchiveHeaderTimeout;
        request.bodyTimeout = kArchiveBodyTimeout;
        request.maxRedirects = kArchiveMaxRedirects;
        // A body longer than the catalogue says is not this font's archive.
        request.maxBodyBytes = item.size > 0 ? item.size : m_limits.maxArchiveBytes;
        const platform::HttpResponse response =
            m_client->downloadBlocking(request, archivePath, progress);

        const bool answered =
            response.ok() || (response.error == platform::HttpError::UnexpectedStatus &&
                              response.status > 0 && response.status < kArchiveFirstServerError);
        if (!answered) {
            qCWarning(lcFontInstaller).noquote()
                << "下载字体 zip 失败，尝试下一镜像: " + address
                << platform::httpErrorName(response.error) << response.errorMessage;
            continue;
        }
        if (response.status != 200 || !QFileInfo(archivePath).isFile()) {
            qCWarning(lcFontInstaller).noquote()
                << QStringLiteral("字体 zip GET 非 200: %1 status=%2").arg(address).arg(response.status);
            continue;
        }
        if (item.size > 0 && QFileInfo(archivePath).size() > item.size) {
            qCWarning(lcFontInstaller).noquote()
                << "下载字体 zip 失败，尝试下一镜像: " + address << "larger than the catalogue's size";
            continue;
        }
        return address;
    }
    return std::nullopt;
}

} // namespace mirt::fonts
