#pragma once
// The content store under "<documents root>/uploads/": each file once, named by its SHA-256
// ("uploads/ab/cd/<64 digits>.<extension>"), never overwritten. Hashing and moving run on a
// worker thread so a large file never stalls the window.

#include <QLoggingCategory>
#include <QString>
#include <functional>
#include <optional>
#include <qcoro/qcorotask.h>

namespace mirt::editor_tools {

class VeskoAssetStorageHelper final {
public:
    using ErrorCallback = std::function<void(const QString&)>;

    // `documentsRoot` answers the documents root (created with its parents when missing).
    VeskoAssetStorageHelper(std::function<QString()> documentsRoot,
                            const QLoggingCategory& (*logger)());

    // The digest of the whole file as 64 lower-case hex digits, read in pieces. Throws
    // std::runtime_error when the file cannot be read.
    static QCoro::Task<QString> calculateSha256(QString file);
    // Moves `file` into the store (renamed; copied only across file systems) or, when that
    // content is stored already, deletes it. The stored path, or none after a failure (the
    // file is then deleted and `onUserSaveError` hears the error's text).
    QCoro::Task<std::optional<QString>> saveToFinalLocation(QString file, QString digest,
                                                            QString extension,
                                                            ErrorCallback onUserSaveError = {});
    [[nodiscard]] static QString buildVeskoAssetUrl(const QString& digest,
                                                    const QString& extension);

    [[nodiscard]] QString documentsRoot() const { return m_documentsRoot(); }

private:
    std::function<QString()> m_documentsRoot;
    const QLoggingCategory& (*m_logger)();
};

} // namespace mirt::editor_tools
