/*
 * Turns the files on disk for one font id into families the text engine can draw. ensureLoaded
 * lists the folder and picks names on the calling thread, reads the bytes on the thread pool, then
 * returns to the application's thread to register them and record the outcome. Two process-wide
 * tables steer it: one holds the ids already registered, the other the futures of ids still
 * loading, and both are consulted before new work starts. blockingRegistrar wraps this
 * asynchronous path for callers that must wait, and the way it waits depends on their thread.
 */
#include "fonts/font_runtime_loader.h"

#include "fonts/font_load_error.h"
#include "fonts/font_paths.h"
#include "fonts/font_variant_utils.h"
#include "fonts/manifest_font_files_resolve.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QFont>
#include <QFontDatabase>
#include <QFutureWatcher>
#include <QHash>
#include <QLoggingCategory>
#include <QRegularExpression>
#include <QSet>
#include <QThread>
#include <QtConcurrent/QtConcurrentRun>

namespace mirt::fonts {

namespace {

Q_LOGGING_CATEGORY(lcFontRuntime, "mirt.fonts.runtime")

const QString kMissingFontFile = QStringLiteral("字体文件不存在，无法加载");

// Process-wide; touched only on the GUI thread.
QSet<QString>& runtimeRegistered()
{
    // There is no lock, so access must stay on one thread; this is why ensureLoaded runs its
    // continuations with the application object as context.
    static QSet<QString> registered;
    return registered;
}

// Loads that have not settled yet, by font id. ensureLoaded inserts an entry and its last
// continuation removes it.
QHash<QString, QFuture<void>>& runtimeInFlight()
{
    static QHash<QString, QFuture<void>> inFlight;
    return inFlight;
}

// Expects a lower-case name, as the pattern is case-sensitive. The word must stand between
// separators or at an end: "foo-medium.ttf" matches, "foomedium.ttf" does not.
bool runtimeHasBoldAlias(const QString& lowerName)
{
    static const QRegularExpression alias(QStringLiteral(
        "(^|[-_.])(medium|semibold|semi_bold|demi|demibold|demi_bold)($|[-_.])"));
    return alias.match(lowerName).hasMatch();
}

// Runs on a pool thread and so touches no shared state; an exception ends the reading and travels
// inside the future. The result holds one entry per path in the same order, which runtimeRegister
// needs to name the file that failed.
QList<QByteArray> runtimeReadFiles(const QStringList& paths)
{
    QList<QByteArray> contents;
    for (const QString& path : paths) {
        QFile file(path);
        if (!QFileInfo(path).isFile()) {
            throw FontLoadError(kMissingFontFile, path);
        }
        if (!file.open(QIODevice::ReadOnly)) {
            throw FontLoadError(QStringLiteral("字体文件无法读取: ") + file.errorString(), path);
        }
        contents.append(file.readAll());
    }
    return contents;
}

// Adds every file's faces and maps the font id onto the families they carry; all or nothing.
void runtimeRegister(const QString& fontId, const QStringList& paths, const QList<QByteArray>& contents)
{
    QList<int> added;
    QStringList families;
    for (qsizetype i = 0; i < contents.size(); ++i) {
        const int id = QFontDatabase::addApplicationFontFromData(contents.at(i));
        if (id < 0) {
            // If the third of three files is refused, the first two are taken out again, so a
            // failed attempt leaves no faces behind.
            for (const int done : added) {
                QFontDatabase::removeApplicationFont(done);
            }
            throw FontLoadError(QStringLiteral("字体引擎无法加载该文件"), paths.at(i));
        }
        added.append(id);
        for (const QString& family : QFontDatabase::applicationFontFamilies(id)) {
            if (!families.contains(family)) {
                families.append(family);
            }
        }
    }
    // When a file carries a family named exactly like the id, QFont finds it directly and needs no
    // substitution.
    if (!families.contains(fontId)) {
        QFont::insertSubstitutions(fontId, families);
    }
}

} // namespace

QStringList FontRuntimeLoader::listFontFiles(const QString& folder)
{
    const QDir dir(folder);
    if (!dir.exists()) {
        return {};
    }
    QStringList names;
    // Sorting by name matters beyond looks: pickVariantFiles mostly keeps the first match, so the
    // order decides which file becomes a face.
    const QFileInfoList entries = dir.entryInfoList(QDir::Files | QDir::Hidden | QDir::System
                                                        | QDir::NoDotAndDotDot,
                                                    QDir::Name);
    for (const QFileInfo& entry : entries) {
        if (entry.isSymLink() || !entry.isFile()) {
            continue;
        }
        const QString lower = entry.fileName().toLower();
        if (lower.endsWith(QLatin1String(".ttf")) || lower.endsWith(QLatin1String(".otf"))
            || lower.endsWith(QLatin1String(".ttc")) || lower.endsWith(QLatin1String(".otc"))) {
            names.append(entry.fileName());
        }
    }
    return names;
}

// Faces come first, then in-between weights, then the id's remaining files. With only
// "Foo-Regular.ttf" declared for "Foo" and Bold, Medium and Regular in the folder, reconciling
// finds the bold, the fallbacks repeat names already added, and the alias pass adds Medium:
// Regular, Bold, Medium.
QStringList FontRuntimeLoader::filesToRegister(const FontVariantFiles& declared,
                                               const QStringList& folderNames,
                                               const QString& fontId)
{
    const FontVariantFiles reconciled =
        FontVariantUtils::reconcileMissingVariants(declared, folderNames, fontId);
    const FontVariantFiles resolved = FontVariantUtils::resolveFallback(reconciled);
    QStringList files;
    const auto add = [&files](const QString& name) {
        if (!name.isEmpty() && !files.contains(name)) {
            files.append(name);
        }
    };
    add(resolved.regular);
    add(resolved.bold.value_or(QString()));
    add(resolved.italic.value_or(QString()));
    add(resolved.boldItalic.value_or(QString()));
    QStringList own;
    for (const QString& name : folderNames) {
        if (FontVariantUtils::fontIdFromFileName(name) == fontId) {
            own.append(name);
        }
    }
    for (const QString& name : own) {
        if (runtimeHasBoldAlias(name.toLower())) {
            add(name);
        }
    }
    for (const QString& name : own) {
        // Collections are left out of this last pass; they get in only as a face or through a bold
        // alias in their name.
        if (!FontVariantUtils::isCollectionFileName(name)
            && !ManifestFontFilesResolve::isWebFontFileName(name)) {
            add(name);
        }
    }
    return files;
}

bool FontRuntimeLoader::isLoaded(const QString& fontId)
{
    return runtimeRegistered().contains(fontId);
}

QFuture<void> FontRuntimeLoader::ensureLoaded(const QString& documentsRoot,
                                              const FontVariantFiles& declared,
                                              const QString& fontId)
{
    if (isLoaded(fontId)) {
        return QtFuture::makeReadyFuture();
    }
    // A caller that arrives during a load gets the first caller's future, so the files chosen by
    // that first call count for both.
    if (const auto it = runtimeInFlight().constFind(fontId); it != runtimeInFlight().constEnd()) {
        return *it;
    }
    const QString folder = FontPaths::userFontsDir(documentsRoot);
    const QStringList listed = listFontFiles(folder);
    const QStringList names = filesToRegister(declared, listed, fontId);
    QStringList paths;
    for (const QString& name : names) {
        paths.append(folder + QLatin1Char('/') + name);
    }
    // Reconciled again only to learn whether the bold face came from the folder, which the log
    // line below reports.
    const FontVariantFiles reconciled =
        FontVariantUtils::reconcileMissingVariants(declared, listed, fontId);
    const std::optional<QString> filledBold =
        (!declared.bold && reconciled.bold) ? reconciled.bold : std::nullopt;

    QObject* context = QCoreApplication::instance();
    QFuture<void> future =
        QtConcurrent::run(runtimeReadFiles, paths)
            .then(context,
                  [fontId, paths, filledBold](const QList<QByteArray>& contents) {
                      // The id is recorded after registration returns; if that throws, the insert
                      // is skipped and isLoaded stays false.
                      runtimeRegister(fontId, paths, contents);
                      runtimeRegistered().insert(fontId);
                      if (filledBold) {
                          qCInfo(lcFontRuntime).noquote()
                              << "字体 " + fontId + " 已用磁盘变体补齐 bold ← " + *filledBold;
                      }
                  })
            .then(context, [fontId](QFuture<void> done) {
                // This step takes the future rather than its value, so it runs after a failure
                // too. Were the entry left in place, later calls would keep receiving the failed
                // future instead of trying again.
                runtimeInFlight().remove(fontId);
                try {
                    done.waitForFinished();
                } catch (const std::exception& error) {
                    qCCritical(lcFontRuntime).noquote() << "动态加载字体失败: " + fontId << error.what();
                    // Rethrown so that the returned future still carries the error to its callers.
                    throw;
                }
            });
    // A future that is already finished has run its removal, so inserting it now would leave an
    // entry that nothing clears.
    if (!future.isFinished()) {
        runtimeInFlight().insert(fontId, future);
    }
    return future;
}

FontInstaller::RuntimeRegistrar FontRuntimeLoader::blockingRegistrar()
{
    return [](const QString& documentsRoot, const FontVariantFiles& files, const QString& fontId) {
        QCoreApplication* app = QCoreApplication::instance();
        if (app == nullptr) {
            throw FontLoadError(QStringLiteral("没有可注册字体的应用"), QString());
        }
        QFuture<void> future;
        if (QThread::currentThread() == app->thread()) {
            future = ensureLoaded(documentsRoot, files, fontId);
            // The continuations need this thread's event loop, so a plain wait here would block
            // the very work it waits for. A nested loop keeps events flowing until the watcher
            // reports the end.
            if (!future.isFinished()) {
                QEventLoop loop;
                QFutureWatcher<void> watcher;
                QObject::connect(&watcher, &QFutureWatcher<void>::finished, &loop, &QEventLoop::quit);
                watcher.setFuture(future);
                if (!future.isFinished()) {
                    loop.exec();
                }
            }
        } else {
            // The GUI thread only starts the load and then goes back to its event loop, free to
            // run the continuations while the worker waits below. The blocking call also keeps the
            // captured references valid until the lambda has run.
            QMetaObject::invokeMethod(
                app, [&] { future = ensureLoaded(documentsRoot, files, fontId); },
                Qt::BlockingQueuedConnection);
        }
        future.waitForFinished(); // raises the registration's error
    };
}

} // namespace mirt::fonts
