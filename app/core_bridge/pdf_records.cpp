/*
 * Carries the PDF render options and the render answer over the wire in both directions, and
 * prints them for logs. No field name is written, so the order of the statements is the format:
 * write emits exactly what read takes, and a field moved, added or dropped in one has to change in
 * the other and in the core. Optional sizes go through the two helpers below, optional texts and
 * the text list through record_wire. The text and QDebug functions are apart from the format and
 * may leave fields out.
 */
#include "core_bridge/pdf_records.h"

#include "core_bridge/record_wire_values.h"

namespace mirt::core_bridge {

namespace {

using vesko::wire::Reader;
using vesko::wire::Writer;

// Absent comes back as nullopt, which stays distinct from a present size of 0.
std::optional<uint16_t> readOptionalMm(Reader& r)
{
    return r.readOption([](Reader& in) { return in.readU16(); });
}

// The element width has to match the readU16 in readOptionalMm: a page width of 210 travels as a
// 16-bit number, and another width here would shift every field read after it.
void writeOptionalMm(Writer& w, const std::optional<uint16_t>& value)
{
    w.writeOption(value, [](Writer& out, uint16_t mm) { out.writeU16(mm); });
}

} // namespace

QString pagePresetBridgeText(PagePresetBridge preset)
{
    // Without a default label, a compiler can warn when a preset is added to the enum but not
    // here.
    switch (preset) {
    case PagePresetBridge::phonePortrait: return QStringLiteral("PagePresetBridge.phonePortrait");
    case PagePresetBridge::a5: return QStringLiteral("PagePresetBridge.a5");
    case PagePresetBridge::a4: return QStringLiteral("PagePresetBridge.a4");
    case PagePresetBridge::custom: return QStringLiteral("PagePresetBridge.custom");
    }
    // Reached only by a number outside the four enumerators, which the int32_t behind the enum can
    // hold; the function still has to return a text then.
    return QStringLiteral("PagePresetBridge.?");
}

PdfRenderOptionsBridge PdfRenderOptionsBridge::read(Reader& r)
{
    PdfRenderOptionsBridge options;
    // The 4 equals the number of presets, numbered 0 to 3, so a preset added to the enum has to be
    // counted here as well.
    options.pagePreset = r.readEnum<PagePresetBridge>(4);
    // Width, height and margin have the same shape on the wire. Exchanging two of these lines
    // would still decode, but with the sizes in the wrong fields.
    options.pageWidthMm = readOptionalMm(r);
    options.pageHeightMm = readOptionalMm(r);
    options.marginMm = readOptionalMm(r);
    options.headingNumbering = r.readBool();
    options.pageFooter = r.readBool();
    options.codeLineNumbers = r.readBool();
    options.language = record_wire::readOptionalText(r);
    options.previewFont = record_wire::readOptionalText(r);
    options.extraTexts = record_wire::readTextList(r);
    options.extraSwitch1 = r.readBool();
    options.extraSwitch2 = r.readBool();
    options.brand = record_wire::readOptionalText(r);
    return options;
}

void PdfRenderOptionsBridge::write(Writer& w) const
{
    w.writeEnum(pagePreset);
    writeOptionalMm(w, pageWidthMm);
    writeOptionalMm(w, pageHeightMm);
    writeOptionalMm(w, marginMm);
    w.writeBool(headingNumbering);
    w.writeBool(pageFooter);
    w.writeBool(codeLineNumbers);
    record_wire::writeOptionalText(w, language);
    record_wire::writeOptionalText(w, previewFont);
    // The star passes the list inside the CoreList, because writeTextList takes a plain range of
    // texts; writeRecordList, in contrast, dereferences its list itself.
    record_wire::writeTextList(w, *extraTexts);
    w.writeBool(extraSwitch1);
    w.writeBool(extraSwitch2);
    record_wire::writeOptionalText(w, brand);
}

PdfRenderResultBridge PdfRenderResultBridge::read(Reader& r)
{
    PdfRenderResultBridge result;
    result.path = r.readText();
    result.extraText = record_wire::readOptionalText(r);
    return result;
}

void PdfRenderResultBridge::write(Writer& w) const
{
    w.writeText(path);
    record_wire::writeOptionalText(w, extraText);
}

QDebug operator<<(QDebug debug, PagePresetBridge preset)
{
    QDebugStateSaver saver(debug);
    // noquote drops the quotation marks that QDebug puts around a QString, so a preset shows as
    // PagePresetBridge.a4. The saver then restores the caller's settings, so later texts on the
    // same stream are quoted as before.
    debug.noquote() << pagePresetBridgeText(preset);
    return debug;
}

QDebug operator<<(QDebug debug, const PdfRenderOptionsBridge& o)
{
    QDebugStateSaver saver(debug);
    // A size shown as 0 may be absent or a real 0, and an absent text shows as null. The fields
    // after previewFont are not printed, so options that differ only there look alike in a log.
    debug.nospace() << "PdfRenderOptionsBridge(pagePreset: " << o.pagePreset
                    << ", pageWidthMm: " << o.pageWidthMm.value_or(0)
                    << ", pageHeightMm: " << o.pageHeightMm.value_or(0)
                    << ", marginMm: " << o.marginMm.value_or(0)
                    << ", headingNumbering: " << o.headingNumbering
                    << ", pageFooter: " << o.pageFooter
                    << ", codeLineNumbers: " << o.codeLineNumbers
                    << ", language: " << o.language.value_or(QStringLiteral("null"))
                    << ", previewFont: " << o.previewFont.value_or(QStringLiteral("null")) << ")";
    return debug;
}

QDebug operator<<(QDebug debug, const PdfRenderResultBridge& result)
{
    QDebugStateSaver saver(debug);
    debug.nospace() << "PdfRenderResultBridge(path: " << result.path << ")";
    return debug;
}

} // namespace mirt::core_bridge
