#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <qcoro/qcorotask.h>

namespace mirt::preview {

// Shows a file in the desktop's file manager: the freedesktop FileManager1 "ShowItems" call
// (through dbus-send, so no session bus library is linked), else the folder opened with the
// desktop's handler.
class FileManagerReveal final {
public:
    struct CommandResult {
        int exitCode = 0;
        QString standardError;
    };
    // Runs a program non-interactively and waits for it; replaced in tests.
    using CommandRunner = std::function<QCoro::Task<CommandResult>(QString program, QStringList arguments)>;
    // Opens a folder with the desktop's handler; false when it could not.
    using FolderOpener = std::function<bool(const QString& folder)>;

    // Raises PdfStateError "File not found: <path>" when the file is gone, and the command's
    // trimmed error output (or "dbus-send failed (<code>)") when neither way worked.
    static QCoro::Task<void> reveal(QString path, CommandRunner run = {}, FolderOpener open = {});
};

} // namespace mirt::preview
