/*
 * Brings the resource files under the documents root in line with the running version. A worker
 * thread first checks the marker files; a mismatch removes the cache folder and the markers, while
 * a match still leads to a search for missing files. If either calls for it, the whole table is
 * copied and the marker is written last. The state that lasts between starts is on disk, so the
 * order of removing, copying and marking decides how an interrupted run is picked up at the next
 * start.
 */
#include "shell/documents_bootstrap.h"

#include "fonts/font_paths.h"
#include "platform/file_modes.h"
#include "platform/logging.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include "platform/atomic_file.h"
#include <QtConcurrent/QtConcurrentRun>
#include <qcoro/qcorofuture.h>

// The resources are compiled into static libraries; naming them here keeps the linker from
// dropping them. Must stand outside any namespace.
static void initShellResources()
{
    Q_INIT_RESOURCE(shell_assets);
    Q_INIT_RESOURCE(shell_fonts);
}

namespace mirt::shell {

namespace {

using platform::Logging;

// Matches the markers of other versions too, which is how leftovers are found.
const QStringList kMarkerPattern{QStringLiteral("*.version")};

// The static's initialiser runs once even when threads arrive together, which matters because
// applicationAssetPath calls this from the worker as well.
void ensureResources()
{
    static const bool initialised = [] {
        initShellResources();
        return true;
    }();
    (void)initialised;
}

// A failure without an exception still gets its stack line, so every failure reads alike.
void logFailure(const QLoggingCategory& logger, QtMsgType level, const QString& message,
                const QString& error)
{
    const QString text = Logging::formatFailure(message, error, Logging::captureStackTrace(1));
    if (level == QtWarningMsg) {
        qCWarning(logger).noquote() << text;
    } else {
        qCCritical(logger).noquote() << text;
    }
}

// "/docs" and "cache/fonts" give "/docs/cache/fonts"; an empty name gives the folder itself
// without a trailing slash, as a target for the root needs.
QString joinPath(const QString& folder, const QString& name)
{
    return name.isEmpty() ? folder : folder + QLatin1Char('/') + name;
}

// "assets/fonts/PTSerif-Bold.ttf" gives "PTSerif-Bold.ttf"; a key without a slash comes back
// whole.
QString lastSegment(const QString& assetKey)
{
    return assetKey.section(QLatin1Char('/'), -1);
}

QString bracketed(const QStringList& names)
{
    return QLatin1Char('[') + names.join(QStringLiteral(", ")) + QLatin1Char(']');
}

// Removes "cache" whatever it is; a link is removed itself, never what it points at.
void removeCacheFolder(const QString& documentsRoot, const QLoggingCategory& logger)
{
    const QString path = fonts::FontPaths::cacheDir(documentsRoot);
    const QFileInfo info(path);
    // exists() follows links and is false for a dangling one, so the link has to be asked about
    // separately or it would stay behind.
    if (!info.exists() && !info.isSymLink()) {
        return;
    }
    bool removed = false;
    // isDir() also follows links: without the first test, a link to a folder would take the
    // recursive branch meant for real folders.
    if (info.isSymLink() || !info.isDir()) {
        removed = QFile::remove(path);
    } else {
        removed = QDir(path).removeRecursively();
    }
    if (removed) {
        qCInfo(logger).noquote() << QStringLiteral("已删除缓存目录: ") + path;
    } else {
        logFailure(logger, QtWarningMsg, QStringLiteral("删除缓存目录失败:"),
                   QStringLiteral("cannot delete ") + path);
    }
}

// Only files carry the marker name; a folder that happens to end in ".version" may be the
// user's and is never removed.
void removeMarkerFiles(const QString& documentsRoot, const QLoggingCategory& logger)
{
    const QDir root(documentsRoot);
    // Listing a folder that does not exist just gives no names, so without this test the problem
    // would pass for a root without markers.
    if (!root.exists()) {
        logFailure(logger, QtWarningMsg, QStringLiteral("遍历旧版本文件失败:"),
                   QStringLiteral("documents folder does not exist: ") + documentsRoot);
        return;
    }
    const QStringList names =
        root.entryList(kMarkerPattern, QDir::Files | QDir::Hidden | QDir::System);
    for (const QString& name : names) {
        const QString path = root.filePath(name);
        QFile file(path);
        // A marker that cannot be deleted does not stop the others. While it stays, the next check
        // finds more than the one expected name and resets again.
        if (file.remove()) {
            qCInfo(logger).noquote() << QStringLiteral("已删除旧版本文件: ") + path;
        } else {
            logFailure(
                logger, QtWarningMsg,
                QStringLiteral("删除旧版本文件失败: %1, err=%2").arg(path, file.errorString()), {});
        }
    }
}

void copyOneAsset(const QString& assetKey, const QString& destination, bool skipIfExists,
                  const QLoggingCategory& logger)
{
    if (skipIfExists && QFileInfo::exists(destination)) {
        qCDebug(logger).noquote() << QStringLiteral("资源文件已存在，跳过: ") +
                                         lastSegment(destination);
        return;
    }
    // Stays empty on success; both the open and the write report failure through it, so one branch
    // below logs either.
    QString error;
    QFile asset(applicationAssetPath(assetKey));
    if (!asset.open(QIODevice::ReadOnly)) {
        error = QStringLiteral("应用资源不存在: ") + assetKey;
    } else {
        const QByteArray bytes = asset.readAll();
        error = platform::writeFileAtomically(destination, bytes);
    }
    if (!error.isEmpty()) {
        qCCritical(logger).noquote()
            << QStringLiteral("复制资源文件失败: ") + assetKey + QStringLiteral("\n错误: ") +
                   error + QStringLiteral("\n堆栈跟踪: ") + Logging::captureStackTrace(1);
        return;
    }
    qCDebug(logger).noquote() << QStringLiteral("成功复制资源文件: ") + assetKey +
                                     QStringLiteral(" -> ") + destination;
}

void writeVersionMarker(const QString& path, const AppPackageInfo& info,
                        const QLoggingCategory& logger)
{
    // Holds when files were reinstalled for an unchanged version: the check left the matching
    // marker in place.
    if (QFileInfo::exists(path)) {
        return;
    }
    const QString error = platform::writeFileAtomically(path, info.versionMarkerContent());
    if (error.isEmpty()) {
        qCInfo(logger).noquote() << QStringLiteral("已写入版本文件: ") + path;
    } else {
        logFailure(logger, QtWarningMsg, QStringLiteral("写入版本文件失败:"), error);
    }
}

// Runs on the worker thread. The check comes first because it also deletes: by the time it asks
// for a reset, the old cache and markers have been dealt with and the copy can start.
void installIfNeeded(const QString& documentsRoot, const AppPackageInfo& info,
                     const QLoggingCategory& logger)
{
    const VersionCheckResult check =
        checkAndResetBootstrapFilesIfNeeded(documentsRoot, info, logger);
    if (check.shouldResetBootstrapFiles) {
        // Once per version: what earlier versions left readable by others becomes owner-only.
        platform::FileModes::narrowExisting({documentsRoot});
    }
    const QList<CopyTarget>& table = bootstrapResourceTable();
    if (!check.shouldResetBootstrapFiles) {
        // The marker alone does not prove the files are there: a user may have cleared
        // "cache", and without its themes and commands the application would run crippled
        // until the next version.
        const QStringList missing = missingInstalledResources(table, documentsRoot);
        if (missing.isEmpty()) {
            return;
        }
        qCInfo(logger).noquote() << QStringLiteral("Asset files missing, reinstalling: ") +
                                        bracketed(missing);
    }
    // Copies the whole table even when a single file is missing. Failures are only logged and the
    // marker is still written, so a file that failed is picked up at the next start by the search
    // for missing files, not by the version check.
    copyPredefinedAssetsToDocumentsDirectory(table, documentsRoot, logger);
    // Last on purpose: if the process ends during the copy after a reset, no marker exists and the
    // next start installs again.
    writeVersionMarker(check.expectedVersionFilePath, info, logger);
}

} // namespace

// Files are stored under the last segment of their key, so keys that share a folder need different
// file names. With skipIfExists false, a reinstall overwrites changes made to the installed
// copies.
const QList<CopyTarget>& bootstrapResourceTable()
{
    static const QList<CopyTarget> kTable{
        {{QStringLiteral("assets/fonts/PTSerif-Regular.ttf"),
          QStringLiteral("assets/fonts/PTSerif-Bold.ttf"),
          QStringLiteral("assets/fonts/PTSerif-Italic.ttf"),
          QStringLiteral("assets/fonts/PTSerif-BoldItalic.ttf"),
          QStringLiteral("assets/fonts/SourceCodePro-Regular.otf"),
          QStringLiteral("assets/fonts/SourceCodePro-Bold.otf"),
          QStringLiteral("assets/fonts/SourceCodePro-It.otf"),
          QStringLiteral("assets/fonts/SourceCodePro-BoldIt.otf"),
          QStringLiteral("assets/fonts/NotoEmoji-VariableFont_wght.ttf")},
         QStringLiteral("cache/fonts"),
         false},
        {{QStringLiteral("assets/system_commands.yaml")}, QStringLiteral("cache"), false},
        {{QStringLiteral("assets/markdown-theme/vesko-light.yaml"),
          QStringLiteral("assets/markdown-theme/vesko-dark.yaml"),
          QStringLiteral("assets/markdown-theme/atom-one-light.yaml"),
          QStringLiteral("assets/markdown-theme/atom-one-dark.yaml")},
         QStringLiteral("cache/markdown-theme"),
         false},
        {{QStringLiteral("assets/legal/privacy.en.html"),
          QStringLiteral("assets/legal/privacy.zh.html"),
          QStringLiteral("assets/legal/terms.en.html"),
          QStringLiteral("assets/legal/terms.zh.html")},
         QStringLiteral("cache/legal"),
         false},
    };
    return kTable;
}

QString applicationAssetPath(const QString& assetKey)
{
    ensureResources();
    return QStringLiteral(":/") + assetKey;
}

// More than a query: on a mismatch it deletes before it returns. A missing root counts as a
// mismatch, and the result asks for a reset even if some removal failed.
VersionCheckResult checkAndResetBootstrapFilesIfNeeded(const QString& documentsRoot,
                                                       const AppPackageInfo& info,
                                                       const QLoggingCategory& logger)
{
    VersionCheckResult result;
    result.expectedVersionFileName = info.versionMarkerName();
    result.expectedVersionFilePath = joinPath(documentsRoot, result.expectedVersionFileName);

    const QDir root(documentsRoot);
    if (!root.exists()) {
        logFailure(logger, QtWarningMsg, QStringLiteral("检索版本文件失败，将执行重置:"),
                   QStringLiteral("documents folder does not exist: ") + documentsRoot);
    } else {
        const QStringList names = root.entryList(kMarkerPattern, QDir::Files | QDir::Hidden);
        // The expected marker must be the only one. If "1.2.0-5.version" is expected and
        // "1.1.0-4.version" lies beside it, there are two names and the resources are reset,
        // although the right marker is present.
        if (names.size() == 1 && names.first() == result.expectedVersionFileName &&
            QFileInfo(result.expectedVersionFilePath).isFile()) {
            qCDebug(logger).noquote()
                << QStringLiteral("资源版本一致，跳过重置: ") + result.expectedVersionFileName;
            return result;
        }
        qCInfo(logger).noquote() << QStringLiteral("资源版本不一致，需要重置。当前期望: ") +
                                        result.expectedVersionFileName +
                                        QStringLiteral("，已有: ") + bracketed(names);
    }

    // The cache goes before the markers: if the process stops in between, the outdated markers are
    // still there and the next start resets again.
    removeCacheFolder(documentsRoot, logger);
    removeMarkerFiles(documentsRoot, logger);
    result.shouldResetBootstrapFiles = true;
    return result;
}

QStringList missingInstalledResources(const QList<CopyTarget>& targets,
                                      const QString& documentsRoot)
{
    QStringList missing;
    for (const CopyTarget& target : targets) {
        const QString folder = joinPath(documentsRoot, target.targetDirectory);
        for (const QString& key : target.assetKeys) {
            // Must be built the same way as the destination in the copy below, or installed files
            // would be reported missing at each start. A folder standing at this path counts as
            // missing, since only a file passes.
            const QString destination = joinPath(folder, lastSegment(key));
            // An asset the application lacks cannot be installed; asking again at every start
            // would copy everything each time.
            if (QFile::exists(applicationAssetPath(key)) && !QFileInfo(destination).isFile()) {
                missing << destination;
            }
        }
    }
    return missing;
}

void copyPredefinedAssetsToDocumentsDirectory(const QList<CopyTarget>& targets,
                                              const QString& documentsRoot,
                                              const QLoggingCategory& logger)
{
    for (const CopyTarget& target : targets) {
        const QString folder = joinPath(documentsRoot, target.targetDirectory);
        if (!QFileInfo(folder).isDir()) {
            // Creates missing parents as well, so "cache/fonts" also brings back "cache" after a
            // reset. Unlike a failed file, a failed folder ends the whole copy, later targets
            // included.
            if (!QDir().mkpath(folder)) {
                logFailure(logger, QtCriticalMsg, QStringLiteral("复制预定义资源文件过程出错:"),
                           QStringLiteral("cannot create folder ") + folder);
                return;
            }
            qCDebug(logger).noquote() << QStringLiteral("创建资源目录: ") + folder;
        }
        for (const QString& key : target.assetKeys) {
            copyOneAsset(key, joinPath(folder, lastSegment(key)), target.skipIfExists, logger);
        }
    }
}

QCoro::Task<void> bootstrapDocumentsFiles(QString documentsRoot, const QLoggingCategory& logger)
{
    // Read inside the coroutine, so an exception from here reaches whoever awaits the task, before
    // any file is touched.
    AppPackageInfo info = AppPackageInfo::current();
    QCoro::Task<void> install = bootstrapDocumentsFiles(std::move(documentsRoot), logger, info);
    co_await std::move(install);
}

// The worker gets its own copies of the root and the package info but only a reference to the
// logger, so the category must outlive the installation.
QCoro::Task<void> bootstrapDocumentsFiles(QString documentsRoot, const QLoggingCategory& logger,
                                          AppPackageInfo info)
{
    // Registers the resources on the calling thread, before the worker needs them.
    ensureResources();
    // Megabytes of fonts on the first start of a version: copied off the GUI thread.
    QFuture<void> installed = QtConcurrent::run(
        [documentsRoot, info, &logger] { installIfNeeded(documentsRoot, info, logger); });
    co_await installed;
}

} // namespace mirt::shell
