#pragma once

#include <QString>
#include <QStringList>
#include <nlohmann/json.hpp>
#include <exception>
#include <optional>

namespace mirt::editor {

// The small rules of the note editor's state holder, free of any state.
namespace NoteEditorRules {

inline constexpr QStringView kUntitledTitle = u"无标题文档";

// None for none or the inbox, else the id unchanged.
[[nodiscard]] std::optional<QString> normalizeStoredSpaceId(const std::optional<QString>& id);
// None for none, all notes, the trash or the inbox; else the id.
[[nodiscard]] std::optional<QString>
spaceIdForNewNoteFromFilter(const std::optional<QString>& filterSpaceId);
// The failure's text mentions "note not found" in any letter case.
[[nodiscard]] bool noteEditorErrorIsNotFound(const QString& errorText);
[[nodiscard]] bool noteEditorErrorIsNotFound(const std::exception_ptr& error);

// The title of a new note taken from its text: the first heading, else the first line with
// text once Markdown marks are removed (at most 50 characters and "..."), else "无标题文档".
[[nodiscard]] QString extractTitleFromContent(const QString& content);

// Tags differ as sets of texts: their order is no change.
[[nodiscard]] bool hasTagsChanged(const QStringList& a, const QStringList& b);
// Front matter differs by its compact JSON text: another member order is a change.
[[nodiscard]] bool hasMetaChanged(const nlohmann::ordered_json& a, const nlohmann::ordered_json& b);

} // namespace NoteEditorRules

} // namespace mirt::editor
