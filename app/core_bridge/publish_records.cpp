/*
 * Reads and writes the publish records field by field, each write in the order of its read. The
 * three site records share the run title, spaceId, theme, contentTagRoot but differ around it:
 * item and detail put an id in front, payload and detail end with configJson, and the item ends
 * with two 64-bit numbers. The bytes of one therefore cannot be read as another, and a change to
 * the shared run has to be made in all three. The site list leaves each element to
 * PublishSiteListItem.
 */
#include "core_bridge/publish_records.h"

#include "core_bridge/record_wire_values.h"

namespace mirt::core_bridge {

using vesko::wire::Reader;
using vesko::wire::Writer;
using namespace record_wire;

PublishSitePayload PublishSitePayload::read(Reader& r)
{
    PublishSitePayload payload;
    payload.title = r.readText();
    payload.spaceId = r.readText();
    payload.theme = r.readText();
    payload.contentTagRoot = readOptionalText(r);
    payload.configJson = r.readText();
    return payload;
}

void PublishSitePayload::write(Writer& w) const
{
    w.writeText(title);
    w.writeText(spaceId);
    w.writeText(theme);
    writeOptionalText(w, contentTagRoot);
    w.writeText(configJson);
}

PublishSiteListItem PublishSiteListItem::read(Reader& r)
{
    PublishSiteListItem item;
    item.id = r.readI32();
    item.title = r.readText();
    item.spaceId = r.readText();
    item.theme = r.readText();
    item.contentTagRoot = readOptionalText(r);
    // Nothing follows these numbers within the item, but in a list the next item does, so they
    // have to be read even if no one uses them.
    item.extraNumber1 = r.readI64();
    item.extraNumber2 = r.readI64();
    return item;
}

void PublishSiteListItem::write(Writer& w) const
{
    w.writeI32(id);
    w.writeText(title);
    w.writeText(spaceId);
    w.writeText(theme);
    writeOptionalText(w, contentTagRoot);
    w.writeI64(extraNumber1);
    w.writeI64(extraNumber2);
}

PublishSiteDetail PublishSiteDetail::read(Reader& r)
{
    PublishSiteDetail detail;
    detail.id = r.readI32();
    detail.title = r.readText();
    detail.spaceId = r.readText();
    detail.theme = r.readText();
    detail.contentTagRoot = readOptionalText(r);
    detail.configJson = r.readText();
    return detail;
}

void PublishSiteDetail::write(Writer& w) const
{
    w.writeI32(id);
    w.writeText(title);
    w.writeText(spaceId);
    w.writeText(theme);
    writeOptionalText(w, contentTagRoot);
    w.writeText(configJson);
}

PublishSiteListOut PublishSiteListOut::read(Reader& r)
{
    // The braces fill the fields in declaration order; items has to stay the first field for this
    // to hold.
    return PublishSiteListOut{readRecordList<PublishSiteListItem>(r)};
}

void PublishSiteListOut::write(Writer& w) const
{
    writeRecordList(w, items);
}

PublishExportReport PublishExportReport::read(Reader& r)
{
    PublishExportReport report;
    // Both counts are 32 bits wide, so exchanging them here alone would decode without an error
    // and swap their values.
    report.pages = r.readU32();
    report.extraCount = r.readU32();
    report.output = r.readText();
    report.extraNumber = r.readU64();
    return report;
}

void PublishExportReport::write(Writer& w) const
{
    w.writeU32(pages);
    w.writeU32(extraCount);
    w.writeText(output);
    w.writeU64(extraNumber);
}

QString PublishExportReport::toString() const
{
    // Each arg call fills the lowest-numbered marker left, so the calls have to stay in marker
    // order.
    return QStringLiteral("PublishExportReport(pages: %1, extraCount: %2, output: %3, "
                          "extraNumber: %4)")
        .arg(pages)
        .arg(extraCount)
        .arg(output)
        .arg(extraNumber);
}

QDebug operator<<(QDebug debug, const PublishSiteListItem& item)
{
    QDebugStateSaver saver(debug);
    // nospace keeps QDebug from adding a space after each piece. The two 64-bit numbers are left
    // out.
    debug.nospace() << "PublishSiteListItem(" << item.id << ", " << item.title << ", "
                    << item.spaceId << ", " << item.theme << ", "
                    << item.contentTagRoot.value_or(QStringLiteral("<none>")) << ")";
    return debug;
}

} // namespace mirt::core_bridge
