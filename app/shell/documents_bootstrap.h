#pragma once
// Installation of the application's resource files into the documents root. The files are
// compiled into the application under ":/assets/..." and copied into the root's "cache"
// whenever the installed version differs from the running one, marked by a file named
// "<version>-<build>.version" in the root.

#include "shell/app_package_info.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <qcoro/qcorotask.h>

class QLoggingCategory;

namespace mirt::shell {

// One rule of the installation: assets copied, in order, into one folder of the root.
struct CopyTarget {
    // Keys of application assets ("assets/fonts/PTSerif-Bold.ttf"); each is copied into the
    // folder under its last segment.
    QStringList assetKeys;
    // Relative to the documents root; empty for the root itself.
    QString targetDirectory;
    // Leave a destination that exists alone instead of overwriting it.
    bool skipIfExists = false;
};

// The resource table: fonts, command definitions and Markdown highlight themes.
[[nodiscard]] const QList<CopyTarget>& bootstrapResourceTable();

// The path of an application asset among the compiled-in resources.
[[nodiscard]] QString applicationAssetPath(const QString& assetKey);

// What the version check found.
struct VersionCheckResult {
    QString expectedVersionFileName;
    QString expectedVersionFilePath;
    // The installed resources are out of date and have just been removed.
    bool shouldResetBootstrapFiles = false;
};

// Compares the root's marker files with the running version. When they differ, removes
// "cache" and every marker file (folders named like markers are left alone) so that the
// resources can be installed anew. Never throws; failures are logged.
[[nodiscard]] VersionCheckResult
checkAndResetBootstrapFilesIfNeeded(const QString& documentsRoot, const AppPackageInfo& info,
                                    const QLoggingCategory& logger);

// Destinations of `targets` whose asset the application has but whose installed file is
// missing from the root.
[[nodiscard]] QStringList missingInstalledResources(const QList<CopyTarget>& targets,
                                                    const QString& documentsRoot);

// Copies the assets of each target in order. Never throws: a failed file is logged and the
// next one follows.
void copyPredefinedAssetsToDocumentsDirectory(const QList<CopyTarget>& targets,
                                              const QString& documentsRoot,
                                              const QLoggingCategory& logger);

// Installs the resource files when the installed version changed, or when an installed file
// has gone missing while the marker stayed. The copying runs off the GUI thread. Fails only
// when the application's version cannot be read.
[[nodiscard]] QCoro::Task<void> bootstrapDocumentsFiles(QString documentsRoot,
                                                        const QLoggingCategory& logger);
[[nodiscard]] QCoro::Task<void>
bootstrapDocumentsFiles(QString documentsRoot, const QLoggingCategory& logger, AppPackageInfo info);

} // namespace mirt::shell
