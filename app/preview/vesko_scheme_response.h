#pragma once

#include <QByteArray>
#include <QString>

namespace mirt::preview {

// One answer of the "vesko://" scheme.
struct VeskoSchemeResponse {
    QByteArray bytes;
    QString contentType;
    QString contentEncoding = QStringLiteral("utf-8");
};

} // namespace mirt::preview
