#pragma once

#include <QDateTime>
#include <QString>

namespace mirt::editor {

// The suggested name of an exported PDF: "MirtNote_" yyyyMMdd "_" HHmmss ".pdf" of a local time.
[[nodiscard]] QString pdfExportFileName(const QDateTime& localTime);

} // namespace mirt::editor
