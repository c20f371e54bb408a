#pragma once
// What a stage of the smoke suite's program reported on its output: the value of the last line
// "E2E-REPORT <key> <JSON value>", or undefined.

#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonValue>

namespace mirt::bench {

inline QJsonValue stageReport(const QByteArray& output, const QByteArray& key)
{
    const QByteArray marker = "E2E-REPORT " + key + ' ';
    const qsizetype at = output.lastIndexOf(marker);
    if (at < 0)
        return QJsonValue::Undefined;
    const qsizetype start = at + marker.size();
    const qsizetype end = output.indexOf('\n', start);
    return QJsonDocument::fromJson("[" + output.mid(start, end < 0 ? -1 : end - start) + "]")
        .array()
        .first();
}

} // namespace mirt::bench
