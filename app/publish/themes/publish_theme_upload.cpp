/*
 * Takes a zip the user picks, checks it and puts it into the upload folder under its own name. The
 * copy goes to a staging file first and is renamed only when complete. Failures thrown along the
 * way meet in one catch, which logs them and gives an empty result.
 */
#include "publish/themes/publish_theme_upload.h"

#include "platform/file_dialogs.h"
#include "platform/file_modes.h"
#include "platform/localized_text.h"
#include "platform/logging.h"
#include "publish/themes/theme_install_resolver.h"
#include "publish/themes/theme_paths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <stdexcept>

MIRT_LOGGING_CATEGORY(lcThemeUpload, "mirt.publish.theme_upload")

namespace mirt::publish {

// The documents root is a function called at each pick, so it may still be unknown when this
// object is made. The dialogs object is borrowed and must outlive a pending pick.
PublishThemeUpload::PublishThemeUpload(platform::FileDialogs& dialogs,
                                       std::function<QString()> documentsRoot)
    : m_dialogs(dialogs), m_documentsRoot(std::move(documentsRoot))
{}

QCoro::Task<std::optional<QString>> PublishThemeUpload::pickAndSaveThemeZip()
{
    try {
        const std::optional<QString> picked = co_await m_dialogs.openFile(
            platform::localized("Choose theme zip", "选择主题 zip"), {QStringLiteral("zip")});
        if (!picked) {
            co_return std::nullopt;
        }
        if (picked->isEmpty()) {
            qCCritical(lcThemeUpload) << "Theme zip selection failed: empty path";
            co_return std::nullopt;
        }
        // Without a slash lastIndexOf gives -1, so mid starts at 0 and keeps the whole text.
        // "/tmp/Paper.ZIP" gives "Paper.ZIP", which passes the case-insensitive test and keeps its
        // spelling.
        const QString name = picked->mid(picked->lastIndexOf(QLatin1Char('/')) + 1);
        if (!name.endsWith(QStringLiteral(".zip"), Qt::CaseInsensitive)) {
            qCWarning(lcThemeUpload).noquote()
                << QStringLiteral("Theme zip 选择失败：非 zip 文件 ") + name;
            co_return std::nullopt;
        }
        // The preview unpacks what it is given: only a sound archive goes into the folder.
        ThemeInstallResolver::checkThemeArchive(*picked, ThemeInstallResolver::Limits{});
        // A missing function and a blank root both end as empty text and fail below.
        const QString root = m_documentsRoot ? m_documentsRoot().trimmed() : QString();
        if (root.isEmpty()) {
            throw std::runtime_error("the documents folder is not known yet");
        }
        const QString folder = ThemePaths::uploadThemesDir(root);
        if (!QDir().mkpath(folder)) {
            throw std::runtime_error("cannot create " + folder.toStdString());
        }
        const QString target = folder + QLatin1Char('/') + name;
        // Staging beside the target, as in "paper.zip.upload", keeps the rename within one folder.
        // A leftover from an interrupted copy is removed first.
        const QString staging = target + QStringLiteral(".upload");
        QFile::remove(staging);
        if (const QString failure = platform::FileModes::copyOwnerOnly(*picked, staging);
            !failure.isEmpty()) {
            throw std::runtime_error("cannot copy " + picked->toStdString() + ": " +
                                     failure.toStdString());
        }
        // QFile::rename does not overwrite, so an existing target must be removed first. The copy
        // is already complete by then, so picking the very file that is in the folder also works.
        if ((QFileInfo::exists(target) && !QFile::remove(target)) ||
            !QFile::rename(staging, target)) {
            QFile::remove(staging);
            throw std::runtime_error("cannot write " + target.toStdString());
        }
        co_return name;
    } catch (...) {
        platform::Logging::logFailure(lcThemeUpload(), QStringLiteral("Theme zip upload failed"),
                                      std::current_exception());
    }
    co_return std::nullopt;
}

} // namespace mirt::publish
