// The publish operations: the preview server, its logs, site exports and their output.

#include "abi/operation_registry.h"
#include "abi/stream_sink.h"
#include "publish/publish_service.h"
#include "store/library.h"
#include "store/notes_store.h"

using vesko::publish::ExportEvent;
using vesko::publish::PublishService;
using vesko::store::Library;
using vesko::wire::Reader;
using vesko::wire::Writer;

namespace {

std::optional<std::string> readThemePackagePath(Reader& in)
{
    return in.readOption([](Reader& r) { return r.readUtf8(); });
}

void writeOptionalPath(Writer& out, const std::optional<std::string>& path)
{
    out.writeOption(path, [](Writer& w, const std::string& p) { w.writeUtf8(p); });
}

std::int32_t readSiteId(Reader& in)
{
    return static_cast<std::int32_t>(in.readU32());
}

void writeExportEvent(Writer& out, const ExportEvent& event)
{
    switch (event.kind) {
    case ExportEvent::Kind::Started:
        out.writeUnionTag(0);
        out.writeUtf8(event.sessionTag);
        out.writeUtf8(event.logPath);
        break;
    case ExportEvent::Kind::Progress:
        out.writeUnionTag(1);
        out.writeU32(event.downloaded);
        out.writeU32(event.pending);
        out.writeU32(event.discovered);
        out.writeU32(event.failedCount);
        break;
    case ExportEvent::Kind::Done:
        out.writeUnionTag(2);
        out.writeU32(event.pages);
        // The report's extra count is the number of pages that failed; its extra number the
        // bytes written.
        out.writeU32(event.failedCount);
        out.writeUtf8(event.output);
        out.writeU64(event.bytes);
        out.writeUtf8(event.logPath);
        break;
    case ExportEvent::Kind::Failed:
        out.writeUnionTag(3);
        out.writeUtf8(event.message);
        out.writeUtf8(event.logPath);
        out.writeU32(event.failedCount);
        break;
    }
}

} // namespace

VESKO_CORE_OPERATIONS(publish)
{
    using vesko::wire::Op;

    ops.add(Op::publishPreviewUrl, [](Reader& in, Writer& out) {
        const std::int32_t siteId = readSiteId(in);
        const auto themePackagePath = readThemePackagePath(in);
        out.writeUtf8(
            PublishService::instance().previewUrl(Library::store(), siteId, themePackagePath));
    });

    ops.add(Op::publishPreviewRestart, [](Reader& in, Writer& out) {
        out.writeUtf8(PublishService::instance().previewRestart(Library::store(), readSiteId(in)));
    });

    ops.add(Op::publishPreviewColdRestart, [](Reader& in, Writer& out) {
        const std::int32_t siteId = readSiteId(in);
        const auto themePackagePath = readThemePackagePath(in);
        out.writeUtf8(PublishService::instance().previewColdRestart(Library::store(), siteId,
                                                                    themePackagePath));
    });

    ops.add(Op::publishPreviewStop,
            [](Reader&, Writer&) { PublishService::instance().previewStop(); });

    ops.add(Op::publishPreviewLogPath, [](Reader&, Writer& out) {
        writeOptionalPath(out, PublishService::instance().previewLogPath());
    });

    ops.add(Op::publishExportLogPath, [](Reader&, Writer& out) {
        writeOptionalPath(out, PublishService::instance().exportLogPath());
    });

    ops.add(Op::publishDistHasArtifacts, [](Reader& in, Writer& out) {
        const std::int32_t siteId = readSiteId(in);
        out.writeBool(PublishService::instance().distHasArtifacts(
            Library::store()->documentsRoot(), siteId));
    });

    ops.add(Op::publishExportDistZipBytes, [](Reader& in, Writer& out) {
        const std::int32_t siteId = readSiteId(in);
        const auto bytes = PublishService::instance().distZipBytes(
            Library::store()->documentsRoot(), siteId);
        out.writeBytes(std::span<const std::uint8_t>(bytes));
    });

    ops.add(Op::publishExportCancel, [](Reader& in, Writer&) {
        PublishService::instance().exportCancel(readSiteId(in));
    });

    ops.addStream(Op::publishExportSiteStream, [](Reader& in, vesko::core::StreamSink& sink) {
        const std::int32_t siteId = readSiteId(in);
        const std::string outputFolder = in.readUtf8();
        const bool cleanFirst = in.readBool();
        PublishService::instance().exportSite(
            Library::store(), siteId, outputFolder, cleanFirst, [&sink](const ExportEvent& event) {
                if (sink.stopRequested()) {
                    return false;
                }
                return sink.send([&event](Writer& out) { writeExportEvent(out, event); });
            });
    });
}
