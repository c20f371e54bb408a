/*
 * Builds an ordered list of full paths to the core library and loads the first one that works.
 * Each failed place adds a note, which ends up in the description on success or in the exception
 * when nothing loads. The folder variable replaces the whole list instead of being put in front of
 * it.
 */
#include "core_bridge/core_library_locator.h"

#include "core_bridge/core_library_error.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace mirt::core_bridge {

namespace {

QString describe(const QString& path)
{
    return QStringLiteral("by open(%1)").arg(path);
}

QString inFolder(const QString& folder)
{
    // Cleaning removes the ".." steps, so /opt/app/bin/../lib becomes /opt/app/lib and equal
    // places can be recognised as equal text.
    return QDir::cleanPath(
        QDir(folder).absoluteFilePath(QString::fromLatin1(CoreLibraryLocator::kLibraryFileName)));
}

} // namespace

QStringList CoreLibraryLocator::candidatePaths()
{
    // An unset variable and an empty one both read as empty and lead to the default places.
    const QString chosen = qEnvironmentVariable(kFolderVariable);
    if (!chosen.isEmpty()) {
        return {inFolder(chosen)};
    }
    QStringList paths;
    // The program's folder can only be asked for once an application object exists; without one,
    // just the configured build folder, if any, remains.
    if (QCoreApplication::instance() != nullptr) {
        const QString programFolder = QCoreApplication::applicationDirPath();
        paths << inFolder(programFolder) << inFolder(programFolder + QStringLiteral("/../lib"))
              << inFolder(programFolder + QStringLiteral("/../lib/mirt-note"));
    }
#ifdef VESKO_CORE_BUILD_DIR
    paths << inFolder(QStringLiteral(VESKO_CORE_BUILD_DIR));
#endif
    // The first occurrence stays, so the search order is kept when the build folder is also the
    // "../lib" beside the program.
    paths.removeDuplicates();
    return paths;
}

OpenedCoreLibrary CoreLibraryLocator::open()
{
    QString notes;
    for (const QString& path : candidatePaths()) {
        // Only existing files are handed to the loader, which would otherwise try other
        // spellings of the name and report those.
        if (!QFileInfo(path).isFile()) {
            notes += QStringLiteral(" (after trying %1 but it does not exist)").arg(path);
            continue;
        }
        auto library = std::make_unique<QLibrary>(path);
        if (library->load()) {
            return {std::move(library), describe(path) + notes};
        }
        // The error text is copied into the notes now, because the QLibrary is destroyed at the
        // end of this round.
        notes +=
            QStringLiteral(" (after trying %1 but has error %2)").arg(path, library->errorString());
    }
    const QString chosen = qEnvironmentVariable(kFolderVariable);
    throw CoreLibraryError(QStringLiteral("The native core %1 could not be loaded%2%3")
                               .arg(QString::fromLatin1(kLibraryFileName),
                                    chosen.isEmpty()
                                        ? QString()
                                        : QStringLiteral(" from %1=%2")
                                              .arg(QString::fromLatin1(kFolderVariable), chosen),
                                    notes));
}

} // namespace mirt::core_bridge
