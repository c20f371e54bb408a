#pragma once
// JSON forms of the note, space and tag records, and the list arguments of their operations.

#include "core_bridge/note_records.h"
#include "core_bridge/space_tag_records.h"
#include "driver_arguments.h"

#include <QStringList>
#include <optional>

namespace vesko_call {

// An array of strings; ArgumentError when missing or of another shape.
[[nodiscard]] QStringList textList(const DriverArguments& args, const char* name);
[[nodiscard]] std::optional<QStringList> optionalTextList(const DriverArguments& args,
                                                          const char* name);
// A non-negative integer that fits 32 bits.
[[nodiscard]] uint32_t unsigned32(const DriverArguments& args, const char* name);

// filter, tags, cursor and tag as noteList and noteSearch take them.
[[nodiscard]] mirt::core_bridge::NoteListArgs noteListArgs(const DriverArguments& args);

[[nodiscard]] Json toJson(const mirt::core_bridge::NoteListOut& page);
[[nodiscard]] Json toJson(const mirt::core_bridge::NoteDetail& detail);
[[nodiscard]] Json toJson(const mirt::core_bridge::NoteCreateOut& created);
[[nodiscard]] Json toJson(const mirt::core_bridge::NoteUpdateOut& updated);
[[nodiscard]] Json toJson(const mirt::core_bridge::NoteCount& count);
[[nodiscard]] Json toJson(const mirt::core_bridge::SpaceListOut& spaces);
[[nodiscard]] Json toJson(const mirt::core_bridge::SpaceCreateOut& created);
[[nodiscard]] Json toJson(const mirt::core_bridge::TagListWithNoteCountOut& level);
[[nodiscard]] Json toJson(const mirt::core_bridge::TagFlatListOut& page);

} // namespace vesko_call
