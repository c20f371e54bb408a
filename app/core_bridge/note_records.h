#pragma once
// The records of the library and note operations, as they cross the wire. Equality is field by
// field, but list and map fields compare by identity (core_shared.h).

#include "core_bridge/core_shared.h"
#include "vesko/wire/reader.h"
#include "vesko/wire/writer.h"

#include <QDebug>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <optional>

namespace mirt::core_bridge {

// One row of a note page.
struct NoteItem {
    QString id;
    QString title;
    // The list summary; search answers mark hits in it with <b>…</b>.
    QString summary;
    // The text around a search hit; shown when the summary is empty.
    std::optional<QString> snippet;
    QString createdAt;
    QString updatedAt;
    // Set for a note in the trash.
    std::optional<QString> deletedAt;
    // Absent for a note in the inbox.
    std::optional<QString> spaceId;
    std::optional<QString> spaceName;
    // 1 or more: pinned.
    int16_t pinned = 0;
    // Full tag paths.
    CoreList<QString> tags;

    [[nodiscard]] bool isPinned() const noexcept { return pinned >= 1; }

    [[nodiscard]] static NoteItem read(vesko::wire::Reader& r);
    void write(vesko::wire::Writer& w) const;
    bool operator==(const NoteItem&) const = default;
};

// One page of notes in the core's order.
struct NoteListOut {
    CoreList<NoteItem> items;
    std::optional<uint64_t> extraCount;

    [[nodiscard]] static NoteListOut read(vesko::wire::Reader& r);
    void write(vesko::wire::Writer& w) const;
    bool operator==(const NoteListOut&) const = default;
};

// One note as the editor opens it.
struct NoteDetail {
    QString title;
    QString content;
    QString createdAt;
    QString updatedAt;
    std::optional<QString> deletedAt;
    std::optional<QString> spaceId;
    std::optional<QString> spaceName;
    CoreList<QString> tags;
    // The current version: an update names it as the version it builds on.
    QString historyId;
    std::optional<QString> branch;
    // The front matter, a JSON object as text.
    QString meta;

    [[nodiscard]] static NoteDetail read(vesko::wire::Reader& r);
    void write(vesko::wire::Writer& w) const;
    bool operator==(const NoteDetail&) const = default;
};

struct NoteCreateOut {
    QString noteId;
    QString historyId;
    // Both the creation and the change time of the new note.
    QString time;
    QString title;
    QString summary;

    [[nodiscard]] static NoteCreateOut read(vesko::wire::Reader& r);
    void write(vesko::wire::Writer& w) const;
    bool operator==(const NoteCreateOut&) const = default;
};

struct NoteUpdateOut {
    QString historyId;
    QString updatedAt;
    // Absent: the caller keeps the branch it sent.
    std::optional<QString> branch;
    // The title the core derived from the content.
    QString title;
    QString summary;

    [[nodiscard]] static NoteUpdateOut read(vesko::wire::Reader& r);
    void write(vesko::wire::Writer& w) const;
    bool operator==(const NoteUpdateOut&) const = default;
};

// Notes per space id, in the core's order; the inbox stands under "inbox" (any case) or "".
struct NoteCount {
    CoreTextInt64Map counts;

    [[nodiscard]] static NoteCount read(vesko::wire::Reader& r);
    void write(vesko::wire::Writer& w) const;
    bool operator==(const NoteCount&) const = default;
};

// The arguments that noteList and noteSearch share.
struct NoteListArgs {
    // The filter's space id unchanged, or "all" when the filter names none.
    std::optional<QString> filter;
    // The selected tag's full path as a one-element list; absent without a tag.
    std::optional<QStringList> tags;
    // Absent for the first page; else a decimal offset or the id of the last note received.
    std::optional<QString> cursor;
    // The selected tag's full path; absent without a tag.
    std::optional<QString> tag;
};

struct NoteCreateArgs {
    QString title;
    QString content;
    // Absent for the inbox.
    std::optional<QString> spaceId;
    QStringList tags;
    QString meta;
    QString deviceName;
};

struct NoteUpdateArgs {
    QString noteId;
    QString content;
    // Absent for the inbox.
    std::optional<QString> spaceId;
    QStringList tags;
    QString meta;
    QString deviceName;
    // The historyId of the version the edit started from.
    QString parentHistoryId;
    std::optional<QString> branch;
};

// The argument encodings of the note operations, in wire order (the wrappers use them).
namespace note_arguments {
void writeNoteList(vesko::wire::Writer& w, const NoteListArgs& args);
void writeNoteSearch(vesko::wire::Writer& w, const NoteListArgs& args,
                     const std::optional<QString>& query);
void writeNoteListDeleted(vesko::wire::Writer& w, const std::optional<QString>& cursor);
void writeNoteCreate(vesko::wire::Writer& w, const NoteCreateArgs& args);
// The title always crosses empty: the core derives it from the content.
void writeNoteUpdate(vesko::wire::Writer& w, const NoteUpdateArgs& args);
// Between the id and the device name: an option of bool, always present and true.
void writeNoteDetailWithDevice(vesko::wire::Writer& w, const QString& noteId,
                               const QString& deviceName);
void writeNoteIds(vesko::wire::Writer& w, const QStringList& noteIds);
} // namespace note_arguments

QDebug operator<<(QDebug debug, const NoteItem& item);
QDebug operator<<(QDebug debug, const NoteDetail& detail);

} // namespace mirt::core_bridge
