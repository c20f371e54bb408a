/*
 * Finds the application's folders, creates them when needed and returns absolute paths. An
 * environment variable takes precedence over the platform's documents folder; a folder that cannot
 * be found or created ends in an exception, not an empty path.
 */
#include "shell/documents_directory.h"

#include <QDir>
#include <QStandardPaths>
#include <stdexcept>

namespace mirt::shell {

namespace {
QString ensureFolder(const QString& path, const char* what)
{
    if (path.isEmpty()) {
        throw std::runtime_error(std::string("cannot find the ") + what + " folder");
    }
    if (!QDir().mkpath(path)) {
        throw std::runtime_error(std::string("cannot create the ") + what +
                                 " folder: " + path.toStdString());
    }
    return QDir(path).absolutePath();
}
} // namespace

QString appDocumentsDirectory()
{
    // Trimmed, so a variable holding only blanks counts as unset.
    const QString overridden = qEnvironmentVariable(kDocumentsRootVariable).trimmed();
    if (!overridden.isEmpty()) {
        return ensureFolder(overridden, "documents root");
    }
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    // Tested before the suffix is added: an empty location would otherwise become "/MirtNote",
    // which passes the empty test in ensureFolder.
    if (documents.isEmpty()) {
        throw std::runtime_error("cannot find the documents folder");
    }
    return ensureFolder(documents + QStringLiteral("/MirtNote"), "documents root");
}

QCoro::Task<QString> getAppDocumentsDirectory()
{
    co_return appDocumentsDirectory();
}

QString appSupportDirectory()
{
    return ensureFolder(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation),
                        "application support");
}

} // namespace mirt::shell
