#pragma once

#include <QDateTime>
#include <QMetaType>
#include <QString>

namespace mirt::preview {

// What the export route is opened with: the Markdown to export and the suggested file name.
struct PdfExportArgs {
    QString markdown;
    QString fileName;

    // "MirtNote_" yyyyMMdd "_" HHmmss ".pdf" of the given local time.
    [[nodiscard]] static QString timeStampedFileName(const QDateTime& localTime);
    bool operator==(const PdfExportArgs&) const = default;
};

} // namespace mirt::preview

Q_DECLARE_METATYPE(mirt::preview::PdfExportArgs)
