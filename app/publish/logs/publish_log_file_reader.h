#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <optional>
#include <qcoro/qcorotask.h>

namespace mirt::publish {

// One read of a log file: from `fromOffset` (the start of the last line known), or whole when
// the file is now smaller than `knownSize`. With `skipWhenUnchanged`, a file whose size and
// modification time equal the known ones is not read at all.
struct PublishLogReadRequest {
    QString path;
    qint64 fromOffset = 0;
    std::optional<qint64> knownSize;
    std::optional<QDateTime> knownModified;
    bool skipWhenUnchanged = false;
};

struct PublishLogReadResult {
    bool exists = false;
    // The size and time matched the known ones; nothing was read.
    bool unchanged = false;
    // Why the file could not be read; the lines are then empty.
    std::optional<QString> error;
    qint64 size = 0;
    QDateTime modified;
    // Where the lines start: the request's offset, or 0 when the file was read whole.
    qint64 fromOffset = 0;
    // UTF-8 text split at "\n", "\r\n" and "\r"; a final break gives no empty last line.
    QStringList lines;
    // The byte offset of the last line's start (the next read begins there).
    qint64 lastLineOffset = 0;
};

// Reads log files off the interface thread; the answer arrives on the interface thread.
// Tests derive to hold reads back.
class PublishLogFileReader {
public:
    virtual ~PublishLogFileReader() = default;

    [[nodiscard]] virtual QCoro::Task<PublishLogReadResult> read(PublishLogReadRequest request);

    // The read itself, on the calling thread.
    [[nodiscard]] static PublishLogReadResult readNow(const PublishLogReadRequest& request);
    // Splits UTF-8 bytes that begin at a line start; `baseOffset` is their offset in the file.
    static void splitLines(const QByteArray& bytes, qint64 baseOffset, QStringList& lines,
                           qint64& lastLineOffset);
};

} // namespace mirt::publish
