/*
 * Reads a log file in a worker thread and turns its bytes into lines plus the offset at which the
 * next read can start. Control goes from the coroutine to the static read, which checks size and
 * time, picks a start offset and hands the bytes to the splitter. No state is kept between calls,
 * so what is known from the last read has to come in with the request.
 */
#include "publish/logs/publish_log_file_reader.h"

#include <QFile>
#include <QFileInfo>
#include <QtConcurrent/QtConcurrentRun>
#include <qcoro/qcorofuture.h>

namespace mirt::publish {

QCoro::Task<PublishLogReadResult> PublishLogFileReader::read(PublishLogReadRequest request)
{
    // The lambda holds its own copy of the request, so the worker shares no data with the caller.
    co_return co_await QtConcurrent::run([request] { return readNow(request); });
}

PublishLogReadResult PublishLogFileReader::readNow(const PublishLogReadRequest& request)
{
    PublishLogReadResult result;
    const QFileInfo info(request.path);
    if (!info.exists() || !info.isFile())
        return result;
    result.exists = true;
    result.size = info.size();
    result.modified = info.lastModified();
    if (request.skipWhenUnchanged && request.knownSize == result.size &&
        request.knownModified == result.modified) {
        result.unchanged = true;
        return result;
    }
    // An offset is usable only if the file has not shrunk: with offset 120 and known size 150, a
    // file of 90 bytes is read from 0, one of 200 from 120.
    const bool whole = request.fromOffset <= 0 || !request.knownSize ||
                       result.size < *request.knownSize || request.fromOffset > result.size;
    result.fromOffset = whole ? 0 : request.fromOffset;
    result.lastLineOffset = result.fromOffset;
    QFile file(request.path);
    if (!file.open(QIODevice::ReadOnly)) {
        result.error = file.errorString();
        return result;
    }
    if (result.fromOffset > 0 && !file.seek(result.fromOffset)) {
        result.error = file.errorString();
        return result;
    }
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        result.error = file.errorString();
        return result;
    }
    // What the file holds now, which may be more than the size seen a moment ago.
    result.size = result.fromOffset + bytes.size();
    splitLines(bytes, result.fromOffset, result.lines, result.lastLineOffset);
    return result;
}

// The last offset is where the last line starts, even when that line is finished. "a\r\nb\n" at
// base 10 gives "a", "b" and 13, so a read from 13 returns "b" again, with whatever was added to
// it.
void PublishLogFileReader::splitLines(const QByteArray& bytes, qint64 baseOffset,
                                      QStringList& lines, qint64& lastLineOffset)
{
    lastLineOffset = baseOffset;
    const char* data = bytes.constData();
    const qsizetype size = bytes.size();
    qsizetype start = 0;
    qsizetype index = 0;
    while (index < size) {
        const char c = data[index];
        if (c != '\n' && c != '\r') {
            ++index;
            continue;
        }
        lines.append(QString::fromUtf8(data + start, index - start));
        lastLineOffset = baseOffset + start;
        index += (c == '\r' && index + 1 < size && data[index + 1] == '\n') ? 2 : 1;
        start = index;
    }
    if (start < size) {
        lines.append(QString::fromUtf8(data + start, size - start));
        lastLineOffset = baseOffset + start;
    }
}

} // namespace mirt::publish
