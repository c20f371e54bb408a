/*
 * Installs a catalogue font: downloads its archive from the first address that delivers, compares
 * the digest, unpacks into a staging folder, then moves the files into the shared fonts folder
 * while the manifest is being updated. The order matters, since the fonts folder is touched only
 * after the package has passed every check. FilePlacement can take the move back when the update
 * fails, and it needs the staging folder for that. Once a download has been tried, each way out,
 * good or bad, also tries to delete the archive.
 */
#include "fonts/font_installer.h"

#include "fonts/font_archive_unpacker.h"
#include "fonts/font_paths.h"
#include "fonts/font_variant_utils.h"
#include "platform/logging.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <chrono>
#include <filesystem>
#include <stdexcept>

namespace mirt::fonts {

MIRT_LOGGING_CATEGORY(lcFontInstaller, "mirt.fonts.installer")

namespace {

constexpr std::chrono::seconds kArchiveHeaderTimeout{30};
constexpr std::chrono::seconds kArchiveBodyTimeout{180};
constexpr int kArchiveMaxRedirects = 5;
constexpr int kArchiveFirstServerError = 500;

// The first four texts are also keys in the table of FontInstallResult::userText(), so they must
// be changed in both places. kInstallFailed has no row there and gives the general sentence.
const QString kNoAddress = QStringLiteral("无可用下载 URL");
const QString kAllMirrorsFailed = QStringLiteral("所有镜像下载失败");
const QString kDigestMismatch = QStringLiteral("sha256 校验失败");
const QString kNoRegularFace = QStringLiteral("未找到可用的 Regular 字体文件");
const QString kInstallFailed = QStringLiteral("安装失败");

// Clears both the finished archive and the client's partial download beside it. A file that is not
// there is skipped, and one that cannot be deleted is only logged, so clean-up never changes the
// outcome of an install.
void removeArchive(const QString& path)
{
    for (const QString& file : {path, platform::HttpClient::partPath(path)}) {
        if (QFileInfo::exists(file) && !QFile::remove(file)) {
            qCWarning(lcFontInstaller) << "Deleting the temporary font zip failed:" << file;
        }
    }
}

// Hashes through the open file, so the archive need not fit in memory at once. The result is
// lower-case hex, which is why the caller lowers the catalogue's digest before comparing.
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


// The folder a font's archive is unpacked into before its files are moved into place; none for
// an id that would place it elsewhere.
std::optional<QString> stagingFolderPath(const QString& documentsRoot, const QString& fontId)
{
    const std::optional<QString> archive = FontInstaller::tempArchivePath(documentsRoot, fontId);
    // For the id "demo" the archive is "demo.zip" and the staging folder "demo.zip.files" beside
    // it.
    return archive ? std::optional(*archive + QStringLiteral(".files")) : std::nullopt;
}

// A private folder made empty on creation and removed with everything in it at the end.
class StagingFolder final {
public:
    explicit StagingFolder(QString path) : m_path(std::move(path))
    {
        // The path depends on the id alone, so a run that was cut short may have left files here;
        // they must not mix with the new package.
        QDir(m_path).removeRecursively();
        if (!QDir().mkpath(m_path)) {
            throw std::runtime_error("cannot create " + m_path.toStdString());
        }
    }
    ~StagingFolder()
    {
        // Only logged, as a destructor must not throw. By now the folder may also hold the
        // replaced files that FilePlacement set aside, and they go with it.
        if (!QDir(m_path).removeRecursively()) {
            qCWarning(lcFontInstaller)
                << "Deleting the temporary font unpack folder failed:" << m_path;
        }
    }
    StagingFolder(const StagingFolder&) = delete;
    StagingFolder& operator=(const StagingFolder&) = delete;
    [[nodiscard]] const QString& path() const { return m_path; }

private:
    QString m_path;
};

// The unpacked names that belong to the font `fontId`, in order. The fonts folder is shared by
// every font, so a name is left out when another font of the manifest owns it (records it, or
// carries that font's id, which is what removing that font deletes), and when a file of that
// name already lies in the folder that is not this font's.
QStringList namesOfThisFont(const FontManifest& manifest, const QString& fontId,
                            const QStringList& unpacked, const QString& fontsFolder)
{
    QSet<QString> others;
    QSet<QString> otherIds;
    QSet<QString> own;
    for (const auto& [id, entry] : manifest.installed) {
        const QStringList names = entry.fileNames();
        if (id == fontId) {
            own.unite(QSet<QString>(names.begin(), names.end()));
        } else {
            others.unite(QSet<QString>(names.begin(), names.end()));
            otherIds.insert(id);
        }
    }
    QStringList kept;
    for (const QString& name : unpacked) {
        const QString nameId = FontVariantUtils::fontIdFromFileName(name);
        // Say fonts a and b are installed and a is installed again. A name with the id of b is
        // dropped. A name with an unknown id c is kept if a's entry records it or if the folder
        // has no such file yet. A name with a's own id may overwrite a file that no entry records.
        const bool foreign = others.contains(name) || (nameId != fontId && otherIds.contains(nameId)) ||
                             (nameId != fontId && !own.contains(name) &&
                              QFileInfo::exists(fontsFolder + QLatin1Char('/') + name));
        if (foreign) {
            qCWarning(lcFontInstaller).noquote()
                << "Skipping a file that belongs to another font: " + name;
        } else if (!kept.contains(name)) {
            // The unpacker can list a name twice. Placing it twice would set the freshly moved
            // file aside over the one kept for undo(), and then fail because the staged file is
            // gone.
            kept.append(name);
        }
    }
    return kept;
}

// Moves unpacked files into the fonts folder, keeping each file it replaces aside until the
// install is done, so that a failure after the move can put everything back.
class FilePlacement final {
public:
    FilePlacement(QString staging, QString fontsFolder)
        : m_staging(std::move(staging)), m_fonts(std::move(fontsFolder))
    {}

    // Raises std::runtime_error; what was moved by then is undone by undo().
    void place(const QStringList& names)
    {
        // Replaced files wait inside the staging folder, so a successful install needs no extra
        // step: they vanish when that folder is removed.
        const QString aside = m_staging + QStringLiteral("/.replaced");
        if (!QDir().mkpath(aside)) {
            throw std::runtime_error("cannot create " + aside.toStdString());
        }
        for (const QString& name : names) {
            const std::filesystem::path target = path(m_fonts, name);
            Moved moved{name, false};
            std::error_code error;
            // The target is examined without following links, so a link under this name is itself
            // set aside, even one whose target is missing.
            if (std::filesystem::exists(std::filesystem::symlink_status(target))) {
                std::filesystem::rename(target, path(aside, name), error);
                if (error) {
                    throw std::runtime_error("cannot replace " + name.toStdString() + ": " +
                                             error.message());
                }
                moved.replaced = true;
            }
            // Recorded before the move, so that undo() restores the replaced file even if the next
            // rename fails. If setting aside failed above, the old file is still in place and
            // there is nothing to record.
            m_moved.push_back(moved);
            // A rename cannot cross file systems, so the temporary folder and the fonts folder
            // have to lie on the same one.
            std::filesystem::rename(path(m_staging, name), target, error);
            if (error) {
                throw std::runtime_error("cannot move " + name.toStdString() + ": " +
                                         error.message());
            }
        }
    }

    // Removes the moved files and puts the replaced ones back.
    void undo()
    {
        const QString aside = m_staging + QStringLiteral("/.replaced");
        for (auto it = m_moved.rbegin(); it != m_moved.rend(); ++it) {
            std::error_code error;
            const std::filesystem::path target = path(m_fonts, it->name);
            // Removing a file that is not there is no error, which covers an entry whose move
            // never succeeded.
            std::filesystem::remove(target, error);
            if (it->replaced) {
                std::filesystem::rename(path(aside, it->name), target, error);
            }
            if (error) {
                qCWarning(lcFontInstaller).noquote()
                    << "Restoring the font file failed: " + it->name
                    << QString::fromStdString(error.message());
            }
        }
        // With the list empty, a second call does nothing.
        m_moved.clear();
    }

private:
    struct Moved {
        QString name;
        // True when an earlier file of this name waits in the ".replaced" folder.
        bool replaced;
    };

    static std::filesystem::path path(const QString& folder, const QString& name)
    {
        return std::filesystem::path(QFile::encodeName(folder + QLatin1Char('/') + name).toStdString());
    }

    QString m_staging;
    QString m_fonts;
    std::vector<Moved> m_moved;
};
} // namespace

// An empty `now` selects FontTimestampText::now, so m_now can be called without a check. The
// client has to be set, as downloadArchive() uses it untested.
FontInstaller::FontInstaller(std::shared_ptr<platform::HttpClient> client,
                             FontInstallLimits limits, Now now)
    : m_client(std::move(client)), m_limits(limits),
      m_now(now ? std::move(now) : Now(&FontTimestampText::now))
{}

std::optional<QString> FontInstaller::tempArchivePath(const QString& documentsRoot,
                                                      const QString& fontId)
{
    // The id becomes part of a path that is later written and deleted, so it must be a plain file
    // name.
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
            qCWarning(lcFontInstaller) << "Creating the font folder failed:" << folder;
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
        // A mismatch ends the install: the remaining mirrors are not tried, because
        // downloadArchive() has already settled on one.
        if (sha256Of(*archive) != item.sha256.toLower()) {
            removeArchive(*archive);
            return FontInstallResult::failed(kDigestMismatch);
        }

        QFile archiveFile(*archive);
        if (!archiveFile.open(QIODevice::ReadOnly)) {
            throw std::runtime_error(archiveFile.errorString().toStdString());
        }
        // Unpacked aside first: a refused or failed package leaves nothing in the fonts folder.
        const StagingFolder staging(*stagingFolderPath(documentsRoot, item.id));
        QStringList unpacked;
        // Only the size refusal has its own result; other unpacking errors pass to the outer
        // handler and become the general failure.
        try {
            // The temporary byte array lives until unpack() returns, which is as long as libzip
            // reads from it.
            unpacked = FontArchiveUnpacker::unpack(archiveFile.readAll(), staging.path(), m_limits);
        } catch (const FontPackageTooLarge& error) {
            qCWarning(lcFontInstaller).noquote()
                << "Font archive too large, refusing to install: " + item.id << error.what();
            removeArchive(*archive);
            return FontInstallResult::packageTooLarge();
        }
        archiveFile.close();

        const QString fontsFolder = FontPaths::userFontsDir(documentsRoot);
        // Set inside the update callback and read after it: still empty then means that no regular
        // face was found among the names left to this font.
        std::optional<FontVariantFiles> files;
        // Its undo() has to run while `staging` exists, since the replaced files lie in there. The
        // inner handler sees to that; the outer one runs only after `staging` has been destroyed.
        FilePlacement placement(staging.path(), fontsFolder);
        try {
            // Under the manifest's lock, so that no other install claims a name meanwhile.
            (void)m_manifestService.update(documentsRoot, [&](const FontManifest& current) {
                const QStringList own = namesOfThisFont(current, item.id, unpacked, fontsFolder);
                files = FontVariantUtils::pickVariantFiles(own);
                // Decided before place(), so a package without a regular face moves no file.
                if (!files) {
                    return std::optional<FontManifest>();
                }
                placement.place(own);
                InstalledFontEntry entry;
                entry.displayName = item.name;
                entry.names = item.names;
                entry.version = item.version;
                entry.isProtected = isProtected;
                entry.source = FontInstallSource::remote;
                entry.supporting = item.supporting;
                // The address that delivered the archive, which need not be the first in the
                // catalogue.
                entry.zip = *address;
                entry.sha256 = item.sha256;
                entry.families = item.families;
                entry.filesByFamily = item.filesByFamily;
                entry.webFilesByFamily = item.webFilesByFamily;
                entry.files = *files;
                entry.installedAt = m_now();
                return std::optional(FontManifestService::upsertInstalled(entry, item.id, current));
            });
        } catch (...) {
            // Catches everything, so an error raised after place(), while the entry is built or
            // the manifest updated, also takes the files back out. Before place() the list is
            // empty and undo() changes nothing.
            placement.undo();
            throw;
        }
        if (!files) {
            removeArchive(*archive);
            return FontInstallResult::failed(kNoRegularFace);
        }

        // Reached only after the update has returned without an error and a regular face was
        // found.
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

// Tries the addresses in order and answers the first that leaves an acceptable file at
// `archivePath`, or none when all have failed. The digest is left to the caller.
std::optional<QString> FontInstaller::downloadArchive(const RemoteFontIndexItem& item,
                                                      const QString& archivePath,
                                                      const platform::HttpProgress& progress)
{
    for (const QString& address : item.effectiveDownloadUrls()) {
        // Cleared before each attempt, so that the file checks below cannot mistake an earlier
        // mirror's leftovers for this one's download.
        removeArchive(archivePath);
        platform::HttpRequest request;
        request.url = QUrl(address);
        request.headerTimeout = kArchiveHeaderTimeout;
        request.bodyTimeout = kArchiveBodyTimeout;
        request.totalTimeout = m_limits.archiveTotalTimeout;
        request.maxRedirects = kArchiveMaxRedirects;
        // A body longer than the catalogue says is not this font's archive.
        request.maxBodyBytes = item.size > 0 ? item.size : m_limits.maxArchiveBytes;
        const platform::HttpResponse response =
            m_client->downloadBlocking(request, archivePath, progress);

        // This split only chooses the log line; both kinds go on to the next mirror. A 404 counts
        // as an answer and is logged with its status below, while a 503 or a broken connection is
        // logged with the client's error.
        const bool answered =
            response.ok() || (response.error == platform::HttpError::UnexpectedStatus &&
                              response.status > 0 && response.status < kArchiveFirstServerError);
        if (!answered) {
            qCWarning(lcFontInstaller).noquote()
                << "下载字体 zip 失败，尝试下一镜像: " + address
                << platform::httpErrorName(response.error) << response.errorMessage;
            continue;
        }
        // Only 200 will do: another success status, such as 204 or 206, does not promise the whole
        // archive.
        if (response.status != 200 || !QFileInfo(archivePath).isFile()) {
            qCWarning(lcFontInstaller).noquote()
                << QStringLiteral("字体 zip GET 非 200: %1 status=%2").arg(address).arg(response.status);
            continue;
        }
        // A size of zero or less means the catalogue gives none, and the check is skipped. With a
        // size of 1000, a file of 1001 bytes is rejected here, while one of 900 passes and is left
        // to the digest check.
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
