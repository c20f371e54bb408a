/*
 * Converts an ExportEvent to and from the wire, to debug text and to a hash. An event is an int32
 * tag and then the fields of its variant: started is 0, progress 1, done 2 and failed 3. read
 * switches on that tag, while the other methods hand when four handlers in the order done, failed,
 * progress, started. A change to a variant's fields has to be made in read and in the handlers of
 * write, toString and hash together.
 */
#include "core_bridge/export_event.h"

#include "vesko/wire/errors.h"

#include <QHash>

namespace mirt::core_bridge {

using vesko::wire::Reader;
using vesko::wire::Writer;

ExportEvent ExportEvent::read(Reader& r)
{
    const int32_t tag = r.readI32();
    switch (tag) {
    case 0: {
        ExportEventStarted e;
        e.sessionTag = r.readText();
        e.logPath = r.readText();
        return e;
    }
    case 1: {
        ExportEventProgress e;
        // These counts are 32 bits wide, whereas the exporting variant of DeployEvent sends its
        // four as 64 bits, so the two encodings cannot stand in for each other.
        e.downloaded = r.readU32();
        e.pending = r.readU32();
        e.discovered = r.readU32();
        e.failedCount = r.readU32();
        return e;
    }
    case 2: {
        ExportEventDone e;
        // The report sits in the middle of the event, so its read has to stop exactly at its own
        // end; one byte too many or too few would spoil logPath.
        e.report = PublishExportReport::read(r);
        e.logPath = r.readText();
        return e;
    }
    case 3: {
        ExportEventFailed e;
        e.message = r.readText();
        e.logPath = r.readText();
        e.failedCount = r.readU32();
        return e;
    }
    default:
        // Any tag outside 0 to 3 ends here, negative ones included.
        throw vesko::wire::WireFormatError("unknown ExportEvent tag " + std::to_string(tag));
    }
}

void ExportEvent::write(Writer& w) const
{
    // The index is sent as it is, so the variant's alternatives must stay in the order of the
    // cases in read.
    w.writeUnionTag(static_cast<int32_t>(m_value.index()));
    when(
        [&](const PublishExportReport& report, const QString& logPath) {
            report.write(w);
            w.writeText(logPath);
        },
        [&](const QString& message, const QString& logPath, uint32_t failedCount) {
            w.writeText(message);
            w.writeText(logPath);
            w.writeU32(failedCount);
        },
        [&](uint32_t downloaded, uint32_t pending, uint32_t discovered, uint32_t failedCount) {
            w.writeU32(downloaded);
            w.writeU32(pending);
            w.writeU32(discovered);
            w.writeU32(failedCount);
        },
        [&](const QString& sessionTag, const QString& logPath) {
            w.writeText(sessionTag);
            w.writeText(logPath);
        });
}

QString ExportEvent::toString() const
{
    return when(
        [](const PublishExportReport& report, const QString& logPath) {
            // Both texts go in with one arg call, so a "%2" inside the report's text is not
            // replaced by logPath.
            return QStringLiteral("ExportEvent.done(report: %1, logPath: %2)")
                .arg(report.toString(), logPath);
        },
        [](const QString& message, const QString& logPath, uint32_t failedCount) {
            return QStringLiteral("ExportEvent.failed(message: %1, logPath: %2, failedCount: %3)")
                .arg(message, logPath)
                .arg(failedCount);
        },
        [](uint32_t downloaded, uint32_t pending, uint32_t discovered, uint32_t failedCount) {
            return QStringLiteral("ExportEvent.progress(downloaded: %1, pending: %2, "
                                  "discovered: %3, failedCount: %4)")
                .arg(downloaded)
                .arg(pending)
                .arg(discovered)
                .arg(failedCount);
        },
        [](const QString& sessionTag, const QString& logPath) {
            return QStringLiteral("ExportEvent.started(sessionTag: %1, logPath: %2)")
                .arg(sessionTag, logPath);
        });
}

size_t ExportEvent::hash() const
{
    // Gives each variant its own start, for example 3 for done, whose tag is 2.
    const size_t seed = m_value.index() + 1;
    return when(
        [&](const PublishExportReport& report, const QString& logPath) {
            // The report is mixed in field by field. Only fields that equality compares may be
            // added, or equal events could get different hashes.
            return qHashMulti(seed, report.pages, report.extraCount, report.output,
                              report.extraNumber, logPath);
        },
        [&](const QString& message, const QString& logPath, uint32_t failedCount) {
            return qHashMulti(seed, message, logPath, failedCount);
        },
        [&](uint32_t downloaded, uint32_t pending, uint32_t discovered, uint32_t failedCount) {
            return qHashMulti(seed, downloaded, pending, discovered, failedCount);
        },
        [&](const QString& sessionTag, const QString& logPath) {
            return qHashMulti(seed, sessionTag, logPath);
        });
}

QDebug operator<<(QDebug debug, const ExportEvent& event)
{
    // Keeps noquote from leaking into the caller's later output.
    QDebugStateSaver saver(debug);
    debug.noquote() << event.toString();
    return debug;
}

} // namespace mirt::core_bridge
