#pragma once
// The records of notes export and import (module exchange), as they cross the wire.
// Equality is field by field; list fields compare by identity (core_shared.h).

#include "core_bridge/core_shared.h"
#include "vesko/wire/reader.h"
#include "vesko/wire/writer.h"

#include <QDebug>
#include <QString>
#include <cstdint>
#include <optional>

namespace mirt::core_bridge {

// What to do with an imported note whose id exists already; crosses the wire as its number.
enum class ImportNoteIdConflict : int32_t { overwrite = 0, skip = 1, newCopy = 2 };

// "ImportNoteIdConflict.skip".
[[nodiscard]] QString importNoteIdConflictText(ImportNoteIdConflict conflict);

// The filter of an export; an absent field filters nothing. byDir: absent all spaces, ""
// the inbox, else one space's name.
struct ExportNotesOptions {
    std::optional<QString> dateFrom;
    std::optional<QString> dateTo;
    std::optional<CoreList<QString>> tags;
    std::optional<QString> tagPathRoot;
    std::optional<QString> byDir;

    [[nodiscard]] static ExportNotesOptions read(vesko::wire::Reader& r);
    void write(vesko::wire::Writer& w) const;
    bool operator==(const ExportNotesOptions&) const = default;
};

// The rules of an import. forceDir is absent whenever defaultDir is.
struct ImportNotesOptions {
    std::optional<QString> tagPathRoot;
    ImportNoteIdConflict conflict = ImportNoteIdConflict::skip;
    std::optional<CoreList<QString>> appendTags;
    std::optional<QString> defaultDir;
    std::optional<bool> forceDir;

    [[nodiscard]] static ImportNotesOptions read(vesko::wire::Reader& r);
    void write(vesko::wire::Writer& w) const;
    bool operator==(const ImportNotesOptions&) const = default;
};

// A picture a note refers to that was not stored when the note was exported.
struct ExportMissingPicture {
    QString noteTitle;
    QString reference; // "vesko://assets/<12 digits>.<ext>"

    [[nodiscard]] static ExportMissingPicture read(vesko::wire::Reader& r);
    void write(vesko::wire::Writer& w) const;
    bool operator==(const ExportMissingPicture&) const = default;
};

// The answer of an export: the archive the core wrote, and the pictures it could not put in
// (how many, and the first ones; the core names at most 20). Absent from a reply of a core
// that predates them: none.
struct ExportNotesResult {
    QString path;
    uint64_t missingPictureCount = 0;
    CoreList<ExportMissingPicture> missingPictures;

    [[nodiscard]] static ExportNotesResult read(vesko::wire::Reader& r);
    void write(vesko::wire::Writer& w) const;
    bool operator==(const ExportNotesResult&) const = default;
};

struct ImportNotesResult {
    uint64_t addedCount = 0;
    uint64_t skippedCount = 0;
    uint64_t overwrittenCount = 0;
    uint64_t copyCount = 0;
    // Files that got in with U+FFFD in place of bytes that were not UTF-8: how many, and the
    // names of the first ones (the core names at most 20), relative to the source. Absent from
    // a reply of a core that predates them: none.
    uint64_t invalidUtf8FileCount = 0;
    CoreList<QString> invalidUtf8FileNames;

    [[nodiscard]] static ImportNotesResult read(vesko::wire::Reader& r);
    void write(vesko::wire::Writer& w) const;
    bool operator==(const ImportNotesResult&) const = default;
};

QDebug operator<<(QDebug debug, ImportNoteIdConflict conflict);
QDebug operator<<(QDebug debug, const ImportNotesResult& result);
QDebug operator<<(QDebug debug, const ExportNotesResult& result);

} // namespace mirt::core_bridge
