/*
 * Encodes the options and results of notes export and import, and gives some of them a debug form.
 * Options are mostly optional values, where absent and empty are different things and must stay so
 * on the wire. The two results end in fields that a reply may lack, so their read methods look for
 * the end of the data before taking them, while their write methods send the full form. Field
 * order is the whole contract between each read and its write.
 */
#include "core_bridge/exchange_records.h"

#include "core_bridge/record_wire_values.h"

namespace mirt::core_bridge {

namespace {

using vesko::wire::Reader;
using vesko::wire::Writer;

std::optional<CoreList<QString>> readOptionalTextList(Reader& r)
{
    return r.readOption([](Reader& in) { return record_wire::readTextList(in); });
}

// An absent list and a present list without entries are different values here. The inner function
// gets the CoreList and dereferences it, since writeTextList takes the texts themselves.
void writeOptionalTextList(Writer& w, const std::optional<CoreList<QString>>& list)
{
    w.writeOption(list, [](Writer& out, const CoreList<QString>& texts) {
        record_wire::writeTextList(out, *texts);
    });
}

} // namespace

QString importNoteIdConflictText(ImportNoteIdConflict conflict)
{
    switch (conflict) {
    case ImportNoteIdConflict::overwrite: return QStringLiteral("ImportNoteIdConflict.overwrite");
    case ImportNoteIdConflict::skip: return QStringLiteral("ImportNoteIdConflict.skip");
    case ImportNoteIdConflict::newCopy: return QStringLiteral("ImportNoteIdConflict.newCopy");
    }
    // Reached only by a number outside the enum, such as 3 cast to it. The switch has no default,
    // so compilers that warn about unhandled enumerators can point out a new one.
    return QStringLiteral("ImportNoteIdConflict.?");
}

ExportNotesOptions ExportNotesOptions::read(Reader& r)
{
    ExportNotesOptions options;
    // Both dates are optional texts and are not parsed here; swapping the two lines would still
    // decode but would exchange the ends of the range.
    options.dateFrom = record_wire::readOptionalText(r);
    options.dateTo = record_wire::readOptionalText(r);
    options.tags = readOptionalTextList(r);
    options.tagPathRoot = record_wire::readOptionalText(r);
    options.byDir = record_wire::readOptionalText(r);
    return options;
}

void ExportNotesOptions::write(Writer& w) const
{
    record_wire::writeOptionalText(w, dateFrom);
    record_wire::writeOptionalText(w, dateTo);
    writeOptionalTextList(w, tags);
    record_wire::writeOptionalText(w, tagPathRoot);
    record_wire::writeOptionalText(w, byDir);
}

ImportNotesOptions ImportNotesOptions::read(Reader& r)
{
    ImportNotesOptions options;
    options.tagPathRoot = record_wire::readOptionalText(r);
    // The 3 matches the number of enumerators, 0 to 2, and has to change along with the enum.
    options.conflict = r.readEnum<ImportNoteIdConflict>(3);
    options.appendTags = readOptionalTextList(r);
    options.defaultDir = record_wire::readOptionalText(r);
    options.forceDir = r.readOption([](Reader& in) { return in.readBool(); });
    return options;
}

// Leaves the record itself unchanged: with forceDir true and no defaultDir, the flag goes out as
// absent, so reading the bytes back gives a record that differs from this one. An empty defaultDir
// is still present and lets the flag through.
void ImportNotesOptions::write(Writer& w) const
{
    record_wire::writeOptionalText(w, tagPathRoot);
    w.writeEnum(conflict);
    writeOptionalTextList(w, appendTags);
    record_wire::writeOptionalText(w, defaultDir);
    // Without a default space there is nothing to force into.
    w.writeOption(defaultDir ? forceDir : std::nullopt,
                  [](Writer& out, bool value) { out.writeBool(value); });
}

ExportMissingPicture ExportMissingPicture::read(Reader& r)
{
    ExportMissingPicture picture;
    picture.noteTitle = r.readText();
    picture.reference = r.readText();
    return picture;
}

void ExportMissingPicture::write(Writer& w) const
{
    w.writeText(noteTitle);
    w.writeText(reference);
}

ExportNotesResult ExportNotesResult::read(Reader& r)
{
    ExportNotesResult result;
    result.path = r.readText();
    // A reply that stops after the path keeps the defaults, a count of 0 and no pictures. This
    // works only while the record is the last thing in the data: anything behind it would be read
    // as the count. The two fields come together or not at all.
    if (!r.atEnd()) {
        result.missingPictureCount = r.readU64();
        result.missingPictures = record_wire::readRecordList<ExportMissingPicture>(r);
    }
    return result;
}

void ExportNotesResult::write(Writer& w) const
{
    w.writeText(path);
    w.writeU64(missingPictureCount);
    record_wire::writeRecordList(w, missingPictures);
}

ImportNotesResult ImportNotesResult::read(Reader& r)
{
    ImportNotesResult result;
    result.addedCount = r.readU64();
    result.skippedCount = r.readU64();
    result.overwrittenCount = r.readU64();
    result.copyCount = r.readU64();
    // Same rule as in ExportNotesResult: four counts and then the end is a complete reply, but a
    // fifth number must be followed by the list of names.
    if (!r.atEnd()) {
        result.invalidUtf8FileCount = r.readU64();
        result.invalidUtf8FileNames = record_wire::readTextList(r);
    }
    return result;
}

void ImportNotesResult::write(Writer& w) const
{
    w.writeU64(addedCount);
    w.writeU64(skippedCount);
    w.writeU64(overwrittenCount);
    w.writeU64(copyCount);
    w.writeU64(invalidUtf8FileCount);
    record_wire::writeTextList(w, *invalidUtf8FileNames);
}

QDebug operator<<(QDebug debug, ImportNoteIdConflict conflict)
{
    QDebugStateSaver saver(debug);
    debug.noquote() << importNoteIdConflictText(conflict);
    return debug;
}

QDebug operator<<(QDebug debug, const ImportNotesResult& result)
{
    QDebugStateSaver saver(debug);
    debug.nospace() << "ImportNotesResult(addedCount: " << result.addedCount
                    << ", skippedCount: " << result.skippedCount
                    << ", overwrittenCount: " << result.overwrittenCount
                    << ", copyCount: " << result.copyCount
                    << ", invalidUtf8FileCount: " << result.invalidUtf8FileCount
                    << ", invalidUtf8FileNames: " << *result.invalidUtf8FileNames << ")";
    return debug;
}

QDebug operator<<(QDebug debug, const ExportNotesResult& result)
{
    QDebugStateSaver saver(debug);
    // nospace stays in force for the loop below, so entries follow each other without a separator,
    // as in ("a", "b")("c", "d").
    debug.nospace() << "ExportNotesResult(path: " << result.path
                    << ", missingPictureCount: " << result.missingPictureCount
                    << ", missingPictures: [";
    for (const ExportMissingPicture& picture : *result.missingPictures)
        debug << "(" << picture.noteTitle << ", " << picture.reference << ")";
    debug << "])";
    return debug;
}

} // namespace mirt::core_bridge
