/*
 * Asks the user for a file to save, a file to open or a folder, through QFileDialog and without
 * blocking the event loop. Each public coroutine passes a function that sets up the dialog to
 * runDialog(), which opens it, awaits resultOf() and returns the chosen path or nothing. Saving
 * also writes the requested bytes to that path.
 */
#include "ui_kit/native_file_dialogs.h"

#include <QFileDialog>
#include <QFuture>
#include <QPromise>
#include <QStandardPaths>
#include <functional>
#include <memory>
#include <qcoro/qcorofuture.h>

namespace mirt::ui_kit {

namespace {

// The dialog's result, or rejected when the dialog is destroyed first (with the window that
// owns it): whatever awaits the dialog then hears a cancel instead of waiting forever.
QCoro::Task<int> resultOf(QDialog* dialog)
{
    // Shared by both handlers below, so it lives as long as either connection or this coroutine
    // needs it.
    auto promise = std::make_shared<QPromise<int>>();
    promise->start();
    const QFuture<int> answered = promise->future();
    const auto answer = [promise](int result) {
        // A dialog that has finished is destroyed later and answers a second time; only the first
        // answer counts.
        if (promise->future().isFinished())
            return;
        promise->addResult(result);
        promise->finish();
    };
    QObject::connect(dialog, &QDialog::finished, answer);
    QObject::connect(dialog, &QObject::destroyed, [answer] { answer(QDialog::Rejected); });
    co_return co_await answered;
}

// Shows a configured dialog and answers its first selected path, or none when cancelled.
QCoro::Task<std::optional<QString>> runDialog(QPointer<QWidget> window,
                                              std::function<void(QFileDialog&)> configure)
{
    // Owned here, unless the window takes it down first.
    QPointer<QFileDialog> dialog = new QFileDialog(window.data());
    dialog->setWindowModality(window ? Qt::WindowModal : Qt::ApplicationModal);
    // Set before configure() runs, so that a directory chosen there replaces this default.
    dialog->setDirectory(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation));
    configure(*dialog);
    dialog->open();
    const int result = co_await resultOf(dialog.data());
    // The dialog was destroyed while awaited, so there is nothing left to read or delete.
    if (!dialog)
        co_return std::nullopt;
    // From here every return deletes the dialog; the selected paths are copied out before that.
    const std::unique_ptr<QFileDialog> owned(dialog.data());
    const QStringList chosen = dialog->selectedFiles();
    if (result != QDialog::Accepted || chosen.isEmpty() || chosen.first().isEmpty()) {
        co_return std::nullopt;
    }
    co_return chosen.first();
}

QString filterFor(const QStringList& extensions)
{
    const QString patterns = platform::FileDialogs::nameFilter(extensions);
    // ";;" separates filters, so "*.zip" becomes "*.zip;;*" and the user can also list every file.
    // No patterns give an empty string, which tells saveFile() to set no filter.
    return patterns.isEmpty() ? QString() : patterns + QStringLiteral(";;*");
}

} // namespace

QCoro::Task<std::optional<QString>> NativeFileDialogs::saveFile(platform::SaveFileRequest request)
{
    // Capturing `request` by reference is sound because it is a by-value parameter, kept in the
    // coroutine's frame across the wait.
    const std::optional<QString> path =
        co_await runDialog(m_window, [&request](QFileDialog& dialog) {
            dialog.setAcceptMode(QFileDialog::AcceptSave);
            dialog.setFileMode(QFileDialog::AnyFile);
            dialog.setWindowTitle(request.title);
            if (!request.directory.isEmpty())
                dialog.setDirectory(request.directory);
            const QString filter = filterFor(request.extensions);
            if (!filter.isEmpty()) {
                // With several patterns the first supplies the suffix: "*.zip *.tar" gives "zip".
                dialog.setNameFilter(filter);
                // "*.zip" → "zip": added when the user types a name without one.
                dialog.setDefaultSuffix(platform::FileDialogs::nameFilter(request.extensions)
                                            .section(QLatin1Char(' '), 0, 0)
                                            .mid(2));
            }
            dialog.selectFile(request.suggestedName);
        });
    // A cancelled dialog has no path, so nothing is written.
    if (path) {
        writeFile(*path, request.bytes);
    }
    co_return path;
}

QCoro::Task<std::optional<QString>> NativeFileDialogs::openFile(QString title,
                                                                QStringList extensions)
{
    co_return co_await runDialog(m_window, [&](QFileDialog& dialog) {
        dialog.setAcceptMode(QFileDialog::AcceptOpen);
        dialog.setFileMode(QFileDialog::ExistingFile);
        dialog.setWindowTitle(title);
        // Used without the extra "*" entry that saving adds, so only the given patterns are
        // offered.
        const QString filter = platform::FileDialogs::nameFilter(extensions);
        if (!filter.isEmpty()) {
            dialog.setNameFilter(filter);
        }
    });
}

QCoro::Task<std::optional<QString>> NativeFileDialogs::chooseFolder(QString title)
{
    co_return co_await runDialog(m_window, [&](QFileDialog& dialog) {
        dialog.setAcceptMode(QFileDialog::AcceptOpen);
        dialog.setFileMode(QFileDialog::Directory);
        dialog.setOption(QFileDialog::ShowDirsOnly);
        dialog.setWindowTitle(title);
    });
}

} // namespace mirt::ui_kit
