/*
 * Writes the last editor session as JSON text and reads it back strictly. fromJsonText starts from
 * a default session and gives up at the first member of a wrong type, so a caller gets a full
 * session or none.
 */
#include "editor/last_editor_session.h"

#include <nlohmann/json.hpp>

namespace mirt::editor {

QString LastEditorSession::toJsonText() const
{
    nlohmann::ordered_json json = nlohmann::ordered_json::object();
    json["noteId"] = noteId ? nlohmann::ordered_json(noteId->toStdString()) : nullptr;
    json["resumeOnLaunch"] = resumeOnLaunch;
    return QString::fromStdString(json.dump());
}

std::optional<LastEditorSession> LastEditorSession::fromJsonText(const QString& text)
{
    if (text.trimmed().isEmpty()) {
        return std::nullopt;
    }
    const nlohmann::json json = nlohmann::json::parse(text.toStdString(), nullptr, false);
    // Invalid JSON gives a discarded value, which is no object either, so this one test covers
    // both cases.
    if (!json.is_object()) {
        return std::nullopt;
    }
    LastEditorSession session;
    // A missing noteId is accepted and means the same as null, whereas resumeOnLaunch must be
    // present.
    if (const auto id = json.find("noteId"); id != json.end()) {
        if (id->is_string()) {
            session.noteId = QString::fromStdString(id->get<std::string>());
        } else if (!id->is_null()) {
            return std::nullopt;
        }
    }
    const auto resume = json.find("resumeOnLaunch");
    if (resume == json.end() || !resume->is_boolean()) {
        return std::nullopt;
    }
    session.resumeOnLaunch = resume->get<bool>();
    return session;
}

QString LastEditorSession::toString() const
{
    // Both values go in through one arg call, so a %2 inside the note id is not replaced.
    return QStringLiteral("LastEditorSession(noteId: %1, resumeOnLaunch: %2)")
        .arg(noteId.value_or(QStringLiteral("null")),
             resumeOnLaunch ? QStringLiteral("true") : QStringLiteral("false"));
}

QDebug operator<<(QDebug debug, const LastEditorSession& session)
{
    // Restores the caller's quoting and spacing settings on return, which noquote would otherwise
    // change for good.
    QDebugStateSaver saver(debug);
    debug.noquote() << session.toString();
    return debug;
}

} // namespace mirt::editor
