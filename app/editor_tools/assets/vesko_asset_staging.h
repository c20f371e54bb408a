#pragma once
// Staging copies of pictures and files before they are stored. Each batch stages in a new
// folder of its own under "<documents root>/cache/", removed with the batch, so that two
// batches running at once never overwrite each other's copies although the copies keep
// their plain names ("drop_tmp_0.pdf", "paste_clipboard.png", …).

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

namespace mirt::editor_tools {

class VeskoAssetStaging final {
public:
    // "<documents root>/cache", created with its parents when missing; empty on failure.
    static QString ensureVeskoCacheUploadDir(const QString& documentsRoot);

    // A new, empty folder under the staging folder for one batch; removed when the returned
    // object goes. Null when it cannot be made.
    static std::unique_ptr<QTemporaryDir> makeBatchFolder(const QString& documentsRoot);

    // Copies `sourcePath` to folder + "/" + baseName + "." + extension, replacing a file of
    // that name; the source stays. The extension is the source's; a source without one is
    // looked at: a picture gets its real extension, anything else "bin". None when there is
    // no file at the source or the copy fails. The copy runs on a worker thread.
    static QCoro::Task<std::optional<QString>> stageFileInCache(QString sourcePath,
                                                                QString baseName, QString folder);

    // Writes `bytes` to folder + "/paste_clipboard." + extension ("png" when the extension is
    // blank), replacing a file of that name. Empty when the write fails.
    static QString writeBytesToCacheFile(const QByteArray& bytes, const QString& extension,
                                         const QString& folder);

    // The extension for a file without one, from its content.
    [[nodiscard]] static QString extensionFromContent(const QString& path);
};

} // namespace mirt::editor_tools
