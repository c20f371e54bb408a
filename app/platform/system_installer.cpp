/*
 * Hands a package file to xdg-open and judges the outcome in a coroutine. The path and the opener
 * are checked first, then the process is started and awaited for up to kHandOverMs. An exit within
 * that time is judged by its code, while a process still running counts as success.
 */
#include "platform/system_installer.h"

#include "platform/logging.h"
#include "platform/user_launcher.h"

#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <qcoro/qcorosignal.h>

namespace mirt::platform {

MIRT_LOGGING_CATEGORY(lcInstaller, "mirt.platform.installer")

QCoro::Task<bool> SystemInstaller::install(QString packagePath)
{
    const QFileInfo info(packagePath);
    // isFile() follows links, so a link to a regular file would pass without the second test.
    if (!info.isFile() || info.isSymLink()) {
        qCWarning(lcInstaller) << "Installer package does not exist:" << packagePath;
        co_return false;
    }
    const QString opener = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
    if (opener.isEmpty()) {
        qCWarning(lcInstaller) << "打开本地安装包失败:" << packagePath << "no xdg-open";
        co_return false;
    }
    // Not owned by this call: a process still running after the hand-over time lives on
    // (destroying it would kill it) and deletes itself once it ends.
    auto* process = new QProcess;
    process->setProgram(opener);
    // An absolute path starts with a slash, so a file name beginning with a dash cannot be taken
    // for an option.
    process->setArguments({info.absoluteFilePath()});
    process->setStandardInputFile(QProcess::nullDevice());
    UserLauncher::prepare(*process);
    process->start();
    if (!process->waitForStarted(kHandOverMs)) {
        qCWarning(lcInstaller) << "打开本地安装包失败:" << packagePath << process->errorString();
        process->deleteLater();
        co_return false;
    }
    // A process that has already ended will not emit finished again; awaiting it would time out
    // and count as success.
    if (process->state() != QProcess::NotRunning) {
        const auto ended = co_await qCoro(process, &QProcess::finished,
                                          std::chrono::milliseconds(kHandOverMs));
        if (!ended) {
            QObject::connect(process, &QProcess::finished, process, &QObject::deleteLater);
            co_return true;
        }
    }
    process->deleteLater();
    // exitCode() is valid only after a normal exit, so the exit status is tested first.
    if (process->exitStatus() != QProcess::NormalExit || process->exitCode() != 0) {
        qCWarning(lcInstaller) << "打开本地安装包失败:" << packagePath << "exit"
                               << process->exitCode()
                               << QString::fromLocal8Bit(process->readAllStandardError()).trimmed();
        co_return false;
    }
    co_return true;
}

} // namespace mirt::platform
