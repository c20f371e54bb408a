#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <optional>
#include <qcoro/qcorotask.h>
#include <stdexcept>

namespace mirt::platform {

// Raised when the chosen file could not be written; what() is the text to show.
class FileDialogError final : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// What the save dialog writes and how it asks. Extensions are given without a dot ("zip").
struct SaveFileRequest {
    QByteArray bytes;
    QString title;
    QString suggestedName;
    QStringList extensions;
    // The folder the dialog opens in; empty: the platform's choice.
    QString directory;
};

// The system's file choosers. Every call answers none when the user cancels.
class FileDialogs {
public:
    virtual ~FileDialogs() = default;

    // Asks for a destination, writes the bytes there atomically and answers its path.
    [[nodiscard]] virtual QCoro::Task<std::optional<QString>> saveFile(SaveFileRequest request) = 0;
    // One existing file with one of the extensions (any file when none are given).
    [[nodiscard]] virtual QCoro::Task<std::optional<QString>> openFile(QString title,
                                                                       QStringList extensions) = 0;
    [[nodiscard]] virtual QCoro::Task<std::optional<QString>> chooseFolder(QString title) = 0;

    // Writes through QSaveFile: the file is replaced whole or left as it was. Raises
    // FileDialogError.
    static void writeFile(const QString& path, const QByteArray& bytes);
    // A dialog filter such as "*.zip *.tar" for the extensions; empty for none.
    [[nodiscard]] static QString nameFilter(const QStringList& extensions);
};

} // namespace mirt::platform
