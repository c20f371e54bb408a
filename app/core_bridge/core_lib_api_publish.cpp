// CoreLibApiImpl: the publish site, preview and export operations (publish_records.h,
// export_event.h). Site ids go out as u32, in wire order before any other argument.

#include "core_bridge/core_lib_api_impl.h"
#include "core_bridge/record_wire_values.h"

namespace mirt::core_bridge {

namespace {

using vesko::wire::Op;
using vesko::wire::Reader;
using vesko::wire::Writer;

// Decoder for the operations that give the caller no value, such as publishSiteDelete and
// publishPreviewStop.
const auto publishReadUnit = [](Reader&) {};
const auto publishReadText = [](Reader& r) { return r.readText(); };
// Keeps an absent path apart from a present one, so the caller of the two log path methods has to
// check the optional before using it.
const auto publishReadOptionalText = [](Reader& r) { return record_wire::readOptionalText(r); };

// Encoder for the operations whose sole argument is the site id. The id is captured by value
// because the lambda outlives this function.
auto publishWriteSiteId(uint32_t siteId)
{
    return [siteId](Writer& w) { w.writeU32(siteId); };
}

// Shared by publishPreviewUrl and publishPreviewColdRestart, so both send the site first and the
// theme second. An absent theme is not skipped: it goes through writeOptionalText and so keeps its
// place in the message.
auto publishWriteSiteAndTheme(uint32_t siteId, std::optional<QString> themePackagePath)
{
    return [siteId, themePackagePath](Writer& w) {
        w.writeU32(siteId);
        record_wire::writeOptionalText(w, themePackagePath);
    };
}

} // namespace

QCoro::Task<PublishSiteListOut> CoreLibApiImpl::publishSiteList()
{
    return m_wire.callAsync(Op::publishSiteList, {},
                            [](Reader& r) { return PublishSiteListOut::read(r); });
}

QCoro::Task<PublishSiteDetail> CoreLibApiImpl::publishSiteGet(uint32_t siteId)
{
    // Returns the PublishSiteDetail record, while create and update below answer with the
    // PublishSiteListItem.
    return m_wire.callAsync(Op::publishSiteGet, publishWriteSiteId(siteId),
                            [](Reader& r) { return PublishSiteDetail::read(r); });
}

QCoro::Task<PublishSiteListItem> CoreLibApiImpl::publishSiteCreate(PublishSitePayload payload)
{
    // The captured payload is const inside the lambda, so PublishSitePayload::write has to be a
    // const method.
    return m_wire.callAsync(
        Op::publishSiteCreate, [payload](Writer& w) { payload.write(w); },
        [](Reader& r) { return PublishSiteListItem::read(r); });
}

QCoro::Task<PublishSiteListItem> CoreLibApiImpl::publishSiteUpdate(uint32_t siteId,
                                                                   PublishSitePayload payload)
{
    // The id is written ahead of the payload. The payload part is the same as in
    // publishSiteCreate, so a change to PublishSitePayload::write alters both messages.
    return m_wire.callAsync(
        Op::publishSiteUpdate,
        [siteId, payload](Writer& w) {
            w.writeU32(siteId);
            payload.write(w);
        },
        [](Reader& r) { return PublishSiteListItem::read(r); });
}

QCoro::Task<void> CoreLibApiImpl::publishSiteDelete(uint32_t siteId)
{
    return m_wire.callAsync(Op::publishSiteDelete, publishWriteSiteId(siteId), publishReadUnit);
}

QCoro::Task<QString> CoreLibApiImpl::publishPreviewUrl(uint32_t siteId,
                                                       std::optional<QString> themePackagePath)
{
    // The theme path is moved into the helper to save a copy, so the parameter must not be read
    // after this point.
    return m_wire.callAsync(Op::publishPreviewUrl,
                            publishWriteSiteAndTheme(siteId, std::move(themePackagePath)),
                            publishReadText);
}

QCoro::Task<QString> CoreLibApiImpl::publishPreviewRestart(uint32_t siteId)
{
    // Sends the site id alone. The cold restart writes a theme as well, so swapping just the Op
    // between the two would not match the arguments.
    return m_wire.callAsync(Op::publishPreviewRestart, publishWriteSiteId(siteId),
                            publishReadText);
}

QCoro::Task<QString>
CoreLibApiImpl::publishPreviewColdRestart(uint32_t siteId, std::optional<QString> themePackagePath)
{
    return m_wire.callAsync(Op::publishPreviewColdRestart,
                            publishWriteSiteAndTheme(siteId, std::move(themePackagePath)),
                            publishReadText);
}

QCoro::Task<void> CoreLibApiImpl::publishPreviewStop()
{
    // The message names no site, so a caller cannot choose which site's preview to stop.
    return m_wire.callAsync(Op::publishPreviewStop, {}, publishReadUnit);
}

QCoro::Task<std::optional<QString>> CoreLibApiImpl::publishPreviewLogPath()
{
    // Neither this nor publishExportLogPath takes a site id; each asks for one path, which may be
    // absent.
    return m_wire.callAsync(Op::publishPreviewLogPath, {}, publishReadOptionalText);
}

QCoro::Task<std::optional<QString>> CoreLibApiImpl::publishExportLogPath()
{
    return m_wire.callAsync(Op::publishExportLogPath, {}, publishReadOptionalText);
}

QCoro::Task<bool> CoreLibApiImpl::publishDistHasArtifacts(uint32_t siteId)
{
    return m_wire.callAsync(Op::publishDistHasArtifacts, publishWriteSiteId(siteId),
                            [](Reader& r) { return r.readBool(); });
}

QCoro::Task<QByteArray> CoreLibApiImpl::publishExportDistZipBytes(uint32_t siteId)
{
    // readBytes gives the archive as raw bytes in a single reply, not as a path or a stream of
    // parts.
    return m_wire.callAsync(Op::publishExportDistZipBytes, publishWriteSiteId(siteId),
                            [](Reader& r) { return r.readBytes(); });
}

QCoro::Task<void> CoreLibApiImpl::publishExportCancel(uint32_t siteId)
{
    // The Task ends with the reply to this operation, not with an event of the export stream, so a
    // caller still has to follow the stream to see how the export ends.
    return m_wire.callAsync(Op::publishExportCancel, publishWriteSiteId(siteId), publishReadUnit);
}

// The site is the caller's only choice. The two values written after it are fixed in the encoder,
// so offering them to callers would mean changing the signature in CoreLibApi as well.
platform::EventStream<ExportEvent> CoreLibApiImpl::publishExportSiteStream(uint32_t siteId)
{
    // After the site: the output folder ("" is the site's own) and "replace the earlier output".
    return m_wire.callStream<ExportEvent>(
        Op::publishExportSiteStream,
        [siteId](Writer& w) {
            w.writeU32(siteId);
            w.writeText(QString());
            w.writeBool(true);
        },
        [](Reader& r) { return ExportEvent::read(r); });
}

} // namespace mirt::core_bridge
