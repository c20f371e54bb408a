#pragma once

#include <QDebug>
#include <QString>
#include <optional>

namespace mirt::editor {

// The note to reopen at the next launch, as the preference "last_editor_session_v1" holds it.
struct LastEditorSession {
    // None when no note was open.
    std::optional<QString> noteId;
    // Always true when this application writes it.
    bool resumeOnLaunch = true;

    bool operator==(const LastEditorSession&) const = default;

    // {"noteId": string or null, "resumeOnLaunch": bool}, compact, in that order.
    [[nodiscard]] QString toJsonText() const;
    // None for a blank value, invalid JSON, another JSON type, a "noteId" that is neither a
    // string nor null, or a missing or non-boolean "resumeOnLaunch".
    [[nodiscard]] static std::optional<LastEditorSession> fromJsonText(const QString& text);
    // "LastEditorSession(noteId: …, resumeOnLaunch: …)".
    [[nodiscard]] QString toString() const;
};

QDebug operator<<(QDebug debug, const LastEditorSession& session);

} // namespace mirt::editor
