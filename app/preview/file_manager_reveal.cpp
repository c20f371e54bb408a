#include "preview/file_manager_reveal.h"

#include "platform/user_launcher.h"
#include "preview/pdf_state_error.h"

#include <QFileInfo>
#include <QProcess>
#include <QUrl>
#include <qcoro/qcoroprocess.h>

namespace mirt::preview {

namespace {

QCoro::Task<FileManagerReveal::CommandResult> runRevealCommand(QString program,
                                                               QStringList arguments)
{
    QProcess process;
    process.setProgram(program);
    process.setArguments(arguments);
    process.setStandardInputFile(QProcess::nullDevice());
    platform::UserLauncher::prepare(process);
    co_await qCoro(process).start();
    if (process.state() == QProcess::NotRunning) {
        co_return FileManagerReveal::CommandResult{-1, process.errorString()};
    }
    co_await qCoro(process).waitForFinished(10000);
    co_return FileManagerReveal::CommandResult{
        process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
        QString::fromLocal8Bit(process.readAllStandardError())};
}

} // namespace

QCoro::Task<void> FileManagerReveal::reveal(QString path, CommandRunner run, FolderOpener open)
{
    const QFileInfo info(path);
    if (!info.exists()) {
        throw PdfStateError(QStringLiteral("File not found: ") + path);
    }
    if (!run) {
        run = runRevealCommand;
    }
    if (!open) {
        open = [](const QString& folder) {
            return platform::UserLauncher::openWithDesktop(QUrl::fromLocalFile(folder));
        };
    }
    const QString uri = QUrl::fromLocalFile(info.absoluteFilePath()).toString(QUrl::FullyEncoded);
    const CommandResult result = co_await run(
        QStringLiteral("dbus-send"),
        {QStringLiteral("--session"), QStringLiteral("--print-reply"),
         QStringLiteral("--dest=org.freedesktop.FileManager1"), QStringLiteral("--type=method_call"),
         QStringLiteral("/org/freedesktop/FileManager1"),
         QStringLiteral("org.freedesktop.FileManager1.ShowItems"),
         QStringLiteral("array:string:") + uri, QStringLiteral("string:")});
    if (result.exitCode == 0) {
        co_return;
    }
    if (open(info.absolutePath())) {
        co_return;
    }
    const QString error = result.standardError.trimmed();
    throw PdfStateError(error.isEmpty() ? QStringLiteral("dbus-send failed (%1)").arg(result.exitCode)
                                        : error);
}

} // namespace mirt::preview
