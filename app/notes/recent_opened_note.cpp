/*
 * Turns a recently opened note into a JSON object and back, and makes it hashable and printable.
 * Reading starts from an empty note and fills it member by member; the first member that fails its
 * check throws, so a caller gets a whole note or none.
 */
#include "notes/recent_opened_note.h"

#include "notes/json_number.h"

#include <QHash>
#include <nlohmann/json.hpp>
#include <stdexcept>

namespace mirt::notes {

namespace {

using Json = nlohmann::ordered_json;

// One check covers an absent member and one of another type; an empty string passes.
QString requiredText(const Json& object, const char* name)
{
    const auto it = object.find(name);
    if (it == object.end() || !it->is_string()) {
        throw std::invalid_argument(std::string("\"") + name + "\" is missing or not a string");
    }
    return QString::fromStdString(it->get<std::string>());
}

} // namespace

Json RecentOpenedNote::toJson() const
{
    Json json = Json::object();
    json["noteId"] = noteId.toStdString();
    json["titleSnapshot"] = titleSnapshot.toStdString();
    json["openedAtMs"] = openedAtMs;
    json["editorState"] = editorState ? editorState->toJson() : Json(nullptr);
    return json;
}

RecentOpenedNote RecentOpenedNote::fromJson(const Json& json)
{
    if (!json.is_object()) {
        throw std::invalid_argument("entry is not an object");
    }
    RecentOpenedNote note;
    note.noteId = requiredText(json, "noteId");
    note.titleSnapshot = requiredText(json, "titleSnapshot");
    const auto openedAt = json.find("openedAtMs");
    if (openedAt == json.end()) {
        throw std::invalid_argument("\"openedAtMs\" is missing");
    }
    note.openedAtMs = json_number::toInt64(*openedAt, "openedAtMs");
    // An absent member and a null, which toJson writes for no view state, both leave the state
    // unset; a value that cannot be read fails the whole entry.
    if (const auto state = json.find("editorState"); state != json.end() && !state->is_null()) {
        note.editorState = EditorUiState::fromJson(*state);
    }
    return note;
}

size_t qHash(const RecentOpenedNote& note, size_t seed) noexcept
{
    // Doubling and adding one keeps a present state's hash odd: a state that hashes to 0 gives 1,
    // never the 0 of an absent state.
    return qHashMulti(seed, note.noteId, note.titleSnapshot, note.openedAtMs,
                      note.editorState ? qHash(*note.editorState) * 2 + 1 : size_t{0});
}

QDebug operator<<(QDebug debug, const RecentOpenedNote& note)
{
    // Puts the caller's stream settings back on return, since nospace() changes the stream itself.
    const QDebugStateSaver saver(debug);
    debug.nospace() << "RecentOpenedNote(noteId: " << note.noteId
                    << ", titleSnapshot: " << note.titleSnapshot
                    << ", openedAtMs: " << note.openedAtMs << ", editorState: ";
    if (note.editorState) {
        debug << *note.editorState;
    } else {
        debug << "null";
    }
    debug << ')';
    return debug;
}

} // namespace mirt::notes
