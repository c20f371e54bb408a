/*
 * Turns a DeployEvent into wire fields and back, into debug text and into a hash. On the wire an
 * event is an int32 tag followed by the fields of that one variant, and read relies on the tag
 * alone to know which fields come next. write, toString and hash go through when, which calls one
 * handler out of twelve. Two orders meet here: the cases in read follow the tags, while the
 * handlers follow the variants' names. A new variant therefore needs a case in read, a place in
 * when and a handler in each of its three callers.
 */
#include "core_bridge/deploy_event.h"

#include "vesko/wire/errors.h"
#include "vesko/wire/reader.h"
#include "vesko/wire/writer.h"

#include <QHash>

namespace mirt::core_bridge {

using vesko::wire::Reader;
using vesko::wire::Writer;

// Builds the variant the tag stands for and lets DeployEvent's converting constructor wrap it. The
// case numbers must equal the positions in Variant, because write sends the index as the tag: an
// uploading event goes out as 7 and has to come back through case 7. Nothing is caught here, so an
// exception from the reader reaches the caller.
DeployEvent DeployEvent::read(Reader& r)
{
    const int32_t tag = r.readI32();
    switch (tag) {
    case 0:
        return DeployEventStarted{r.readText()};
    case 1:
        return DeployEventExportStarted{r.readText()};
    case 2: {
        DeployEventExporting e;
        // Four numbers of the same width follow each other, so a swap of two of these lines would
        // still decode and only show as wrong counts.
        e.downloaded = r.readU64();
        e.pending = r.readU64();
        e.discovered = r.readU64();
        e.failedCount = r.readU64();
        return e;
    }
    case 3: {
        DeployEventExportDone e;
        e.pages = r.readU64();
        e.durationMs = r.readU64();
        e.logPath = r.readText();
        return e;
    }
    case 4: {
        DeployEventExportFailed e;
        e.message = r.readText();
        e.logPath = r.readText();
        e.failedCount = r.readU64();
        return e;
    }
    case 5:
        return DeployEventPreparing{};
    case 6:
        return DeployEventPreparingDone{r.readU64()};
    case 7: {
        DeployEventUploading e;
        e.bytesSent = r.readU64();
        e.totalBytes = r.readU64();
        // Taken as sent, not worked out from the two byte counts; it is 32 bits wide while they
        // are 64.
        e.percent = r.readU32();
        return e;
    }
    case 8:
        return DeployEventDeploying{};
    case 9: {
        DeployEventDone e;
        e.deployUrl = r.readText();
        e.durationMs = r.readU64();
        return e;
    }
    case 10:
        return DeployEventError{r.readText()};
    case 11: {
        DeployEventRetrying e;
        e.attempt = r.readU32();
        e.attempts = r.readU32();
        const uint32_t reason = r.readU32();
        // The cast below would accept any 32-bit number, so the range is checked first: 3 (failed)
        // passes, 4 throws. The bound names the last enumerator and has to move when one is added
        // after it.
        if (reason > static_cast<uint32_t>(DeployRetryReason::failed)) {
            throw vesko::wire::WireFormatError("unknown deploy retry reason " +
                                               std::to_string(reason));
        }
        e.reason = static_cast<DeployRetryReason>(reason);
        e.detail = r.readText();
        return e;
    }
    default:
        // Nothing tells how long the fields of an unknown variant are, so reading cannot step over
        // them and go on. The tag is signed, so -1 ends here just as 12 does.
        throw vesko::wire::WireFormatError("unknown DeployEvent tag " + std::to_string(tag));
    }
}

void DeployEvent::write(Writer& w) const
{
    w.writeUnionTag(tag());
    // A handler's place in the list decides which variant it serves. error, exportStarted and
    // started each take a single text, so handlers put in the wrong place can still compile.
    // deploying and preparing have no fields, and their empty handlers leave the tag as the whole
    // event.
    when([] {}, [&](const QString& url, uint64_t ms) { w.writeText(url); w.writeU64(ms); },
         [&](const QString& message) { w.writeText(message); },
         [&](uint64_t pages, uint64_t ms, const QString& logPath) {
             w.writeU64(pages);
             w.writeU64(ms);
             w.writeText(logPath);
         },
         [&](const QString& message, const QString& logPath, uint64_t failed) {
             w.writeText(message);
             w.writeText(logPath);
             w.writeU64(failed);
         },
         [&](const QString& logPath) { w.writeText(logPath); },
         [&](uint64_t downloaded, uint64_t pending, uint64_t discovered, uint64_t failed) {
             w.writeU64(downloaded);
             w.writeU64(pending);
             w.writeU64(discovered);
             w.writeU64(failed);
         },
         [] {}, [&](uint64_t total) { w.writeU64(total); },
         [&](const DeployEventRetrying& e) {
             w.writeU32(e.attempt);
             w.writeU32(e.attempts);
             // The enumerator's number is part of the wire format, so renumbering
             // DeployRetryReason changes what the other side reads.
             w.writeU32(static_cast<uint32_t>(e.reason));
             w.writeText(e.detail);
         },
         [&](const QString& logId) { w.writeText(logId); },
         [&](uint64_t sent, uint64_t total, uint32_t percent) {
             w.writeU64(sent);
             w.writeU64(total);
             w.writeU32(percent);
         });
}

QString DeployEvent::toString() const
{
    // when deduces its result type from its return statements, which must agree, so each handler
    // here has to return a QString.
    return when(
        [] { return QStringLiteral("DeployEvent.deploying()"); },
        [](const QString& url, uint64_t ms) {
            return QStringLiteral("DeployEvent.done(deployUrl: %1, durationMs: %2)").arg(url).arg(ms);
        },
        [](const QString& message) {
            return QStringLiteral("DeployEvent.error(message: %1)").arg(message);
        },
        [](uint64_t pages, uint64_t ms, const QString& logPath) {
            // The numbers go in before the path, so a "%1" inside logPath is not taken for a
            // placeholder by a later arg.
            return QStringLiteral("DeployEvent.exportDone(pages: %1, durationMs: %2, logPath: %3)")
                .arg(pages)
                .arg(ms)
                .arg(logPath);
        },
        [](const QString& message, const QString& logPath, uint64_t failed) {
            return QStringLiteral(
                       "DeployEvent.exportFailed(message: %1, logPath: %2, failedCount: %3)")
                .arg(message, logPath)
                .arg(failed);
        },
        [](const QString& logPath) {
            return QStringLiteral("DeployEvent.exportStarted(logPath: %1)").arg(logPath);
        },
        [](uint64_t downloaded, uint64_t pending, uint64_t discovered, uint64_t failed) {
            return QStringLiteral("DeployEvent.exporting(downloaded: %1, pending: %2, "
                                  "discovered: %3, failedCount: %4)")
                .arg(downloaded)
                .arg(pending)
                .arg(discovered)
                .arg(failed);
        },
        [] { return QStringLiteral("DeployEvent.preparing()"); },
        [](uint64_t total) {
            return QStringLiteral("DeployEvent.preparingDone(totalBytes: %1)").arg(total);
        },
        [](const DeployEventRetrying& e) {
            // The reason is shown as its number, so unreachable reads "reason: 2". detail is
            // filled in last, for the same reason as logPath in exportDone.
            return QStringLiteral("DeployEvent.retrying(attempt: %1, attempts: %2, reason: %3, "
                                  "detail: %4)")
                .arg(e.attempt)
                .arg(e.attempts)
                .arg(static_cast<uint32_t>(e.reason))
                .arg(e.detail);
        },
        [](const QString& logId) {
            return QStringLiteral("DeployEvent.started(logId: %1)").arg(logId);
        },
        [](uint64_t sent, uint64_t total, uint32_t percent) {
            return QStringLiteral("DeployEvent.uploading(bytesSent: %1, totalBytes: %2, "
                                  "percent: %3)")
                .arg(sent)
                .arg(total)
                .arg(percent);
        });
}

size_t DeployEvent::hash() const
{
    // The seed keeps variants with the same fields apart: started begins with 1, exportStarted
    // with 2 and error with 11, so one text held by each of them is mixed from a different start.
    // Variants without fields hash the seed alone. Whatever is mixed in below must also count in
    // operator==, or equal events could hash differently.
    const size_t seed = m_value.index() + 1;
    return when(
        [&] { return qHash(seed); },
        [&](const QString& url, uint64_t ms) { return qHashMulti(seed, url, ms); },
        [&](const QString& message) { return qHashMulti(seed, message); },
        [&](uint64_t pages, uint64_t ms, const QString& logPath) {
            return qHashMulti(seed, pages, ms, logPath);
        },
        [&](const QString& message, const QString& logPath, uint64_t failed) {
            return qHashMulti(seed, message, logPath, failed);
        },
        [&](const QString& logPath) { return qHashMulti(seed, logPath); },
        [&](uint64_t downloaded, uint64_t pending, uint64_t discovered, uint64_t failed) {
            return qHashMulti(seed, downloaded, pending, discovered, failed);
        },
        [&] { return qHash(seed); },
        [&](uint64_t total) { return qHashMulti(seed, total); },
        [&](const DeployEventRetrying& e) {
            return qHashMulti(seed, e.attempt, e.attempts, static_cast<uint32_t>(e.reason),
                              e.detail);
        },
        [&](const QString& logId) { return qHashMulti(seed, logId); },
        [&](uint64_t sent, uint64_t total, uint32_t percent) {
            return qHashMulti(seed, sent, total, percent);
        });
}

QDebug operator<<(QDebug debug, const DeployEvent& event)
{
    // Restores the caller's stream settings on return; without it, noquote would also apply to
    // whatever is streamed after the event.
    QDebugStateSaver saver(debug);
    debug.noquote() << event.toString();
    return debug;
}

} // namespace mirt::core_bridge
