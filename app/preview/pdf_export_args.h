#pragma once

#include <QMetaType>
#include <QString>

namespace mirt::preview {

// What the export route is opened with: the Markdown to export and the suggested file name.
struct PdfExportArgs {
    QString markdown;
    QString fileName;

    bool operator==(const PdfExportArgs&) const = default;
};

} // namespace mirt::preview

Q_DECLARE_METATYPE(mirt::preview::PdfExportArgs)
