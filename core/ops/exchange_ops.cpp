// exportNotes and importNotes: whole sets of notes out to a zip archive and back in.

#include "abi/operation_registry.h"
#include "exchange/notes_exporter.h"
#include "exchange/notes_importer.h"
#include "store/library.h"

#include <filesystem>

using vesko::wire::Reader;
using vesko::wire::Writer;
namespace ex = vesko::exchange;

namespace {

// Moves whole sets of notes between a library and an archive. Both handlers decode their arguments
// first, then open the library on the root named in the request, and only then hand its store to
// the exporter or importer. The options block may be missing as a whole, in which case default
// options apply. Replies keep their oldest fields in front and grow only at the end, so new fields
// must not be put between existing ones.
std::string readExchangeText(Reader& in)
{
    return in.readUtf8();
}

std::optional<std::string> readExchangeOptionalText(Reader& in)
{
    return in.readOption(readExchangeText);
}

// Two cases stay apart: no list at all gives an empty option, while a list without entries gives
// an option holding an empty vector.
std::optional<std::vector<std::string>> readExchangeOptionalList(Reader& in)
{
    return in.readOption([](Reader& r) { return r.readList(readExchangeText); });
}

ex::ExportNotesOptions readExportOptions(Reader& in)
{
    // Fields are filled in wire order; swapping two of the optional texts would still compile and
    // decode, but put each value in the wrong field.
    ex::ExportNotesOptions options;
    options.dateFrom = readExchangeOptionalText(in);
    options.dateTo = readExchangeOptionalText(in);
    options.tags = readExchangeOptionalList(in);
    options.tagPathRoot = readExchangeOptionalText(in);
    options.byDir = readExchangeOptionalText(in);
    return options;
}

ex::ImportNotesOptions readImportOptions(Reader& in)
{
    ex::ImportNotesOptions options;
    options.tagPathRoot = readExchangeOptionalText(in);
    // The conflict choice is the one import option that is always on the wire; the others may be
    // absent.
    options.conflict = in.readEnum<ex::ImportNoteIdConflict>(3);
    options.appendTags = readExchangeOptionalList(in);
    options.defaultDir = readExchangeOptionalText(in);
    // Three states reach the importer: absent, true and false.
    options.forceDir = in.readOption([](Reader& r) { return r.readBool(); });
    return options;
}

} // namespace

VESKO_CORE_OPERATIONS(exchange)
{
    using vesko::wire::Op;
    ops.add(Op::exportNotes, [](Reader& in, Writer& out) {
        const std::string root = in.readUtf8();
        const auto options = in.readOption(readExportOptions).value_or(ex::ExportNotesOptions{});
        // Must come before the store is dereferenced below, as the export works on the library
        // opened here.
        vesko::store::Library::open(std::filesystem::path(root));
        const auto result =
            ex::NotesExporter::exportNotes(*vesko::store::Library::store(), options);
        out.writeUtf8(result.archive.string());
        // Added after the path: a reply that ends after it is still read as one.
        out.writeU64(result.missingPictureCount);
        // The list carries its own length, and the count before it is a separate field of the
        // result, so neither is derived from the other here.
        out.writeList(result.missingPictures, [](Writer& w, const ex::MissingPicture& picture) {
            w.writeUtf8(picture.noteTitle);
            w.writeUtf8(picture.reference);
        });
    });
    ops.add(Op::importNotes, [](Reader& in, Writer& out) {
        const std::string root = in.readUtf8();
        const std::string source = in.readUtf8();
        const auto options = in.readOption(readImportOptions).value_or(ex::ImportNotesOptions{});
        vesko::store::Library::open(std::filesystem::path(root));
        const auto result = ex::NotesImporter::importNotes(*vesko::store::Library::store(),
                                                           std::filesystem::path(source), options);
        out.writeU64(result.addedCount);
        out.writeU64(result.skippedCount);
        out.writeU64(result.overwrittenCount);
        out.writeU64(result.copyCount);
        // Added after the counts: a reply that ends after them is still read as one.
        out.writeU64(result.invalidUtf8FileCount);
        out.writeList(result.invalidUtf8FileNames,
                      [](Writer& w, const std::string& name) { w.writeUtf8(name); });
    });
}
