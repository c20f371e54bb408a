/*
 * Formats the given time without zone conversion; calls within the same second share a name.
 */
#include "editor/pdf_export_file_name.h"

namespace mirt::editor {

QString pdfExportFileName(const QDateTime& localTime)
{
    return QStringLiteral("MirtNote_") + localTime.toString(QStringLiteral("yyyyMMdd_HHmmss")) +
           QStringLiteral(".pdf");
}

} // namespace mirt::editor
