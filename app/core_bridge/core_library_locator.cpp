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

} // namespace

QString CoreLibraryLocator::developmentFolder()
{
    const QString fromEnvironment = qEnvironmentVariable(kFolderVariable);
    if (!fromEnvironment.isEmpty()) {
        return fromEnvironment;
    }
    return QDir::current().filePath(QString::fromLatin1(kDefaultDevelopmentFolder));
}

OpenedCoreLibrary CoreLibraryLocator::open()
{
    const QString fileName = QString::fromLatin1(kLibraryFileName);
    QString notes;

    const QString developmentPath = QDir(developmentFolder()).filePath(fileName);
    if (QFileInfo::exists(developmentPath)) {
        auto library = std::make_unique<QLibrary>(developmentPath);
        if (!library->load()) {
            throw CoreLibraryError(library->errorString());
        }
        return {std::move(library), describe(developmentPath)};
    }
    notes += QStringLiteral(" (after trying %1 but it does not exist)").arg(developmentPath);

    if (QCoreApplication::instance() != nullptr) {
        const QString besideProgram = QDir::cleanPath(QCoreApplication::applicationDirPath() +
                                                      QStringLiteral("/../lib/") + fileName);
        auto library = std::make_unique<QLibrary>(besideProgram);
        if (library->load()) {
            return {std::move(library), describe(besideProgram) + notes};
        }
        notes += QStringLiteral(" (after trying %1 but has error %2)")
                     .arg(besideProgram, library->errorString());
    }

    auto library = std::make_unique<QLibrary>(fileName);
    if (!library->load()) {
        throw CoreLibraryError(library->errorString() + notes);
    }
    return {std::move(library), describe(fileName) + notes};
}

} // namespace mirt::core_bridge
