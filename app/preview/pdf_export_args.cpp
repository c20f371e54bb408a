/*
 * Builds a PDF file name from a time, zero-padded so that names sort chronologically.
 */
#include "preview/pdf_export_args.h"

namespace mirt::preview {

QString PdfExportArgs::timeStampedFileName(const QDateTime& localTime)
{
    return QStringLiteral("MirtNote_") + localTime.toString(QStringLiteral("yyyyMMdd_HHmmss"))
           + QStringLiteral(".pdf");
}

} // namespace mirt::preview
