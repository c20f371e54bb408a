/*
 * Converts the editor's position in a note to and from JSON, and hashes and prints it. toJson()
 * writes absent values as null and fromJson() reads null like a missing member, so an absent value
 * comes back absent. Members that fromJson() does not know are ignored.
 */
#include "notes/editor_ui_state.h"

#include "notes/json_number.h"

#include <QHash>
#include <nlohmann/json.hpp>
#include <stdexcept>

namespace mirt::notes {

namespace {

using Json = nlohmann::ordered_json;

template <class T> Json orNull(const std::optional<T>& value)
{
    return value ? Json(*value) : Json(nullptr);
}

// The member when present and not null.
const Json* memberOf(const Json& object, const char* name)
{
    const auto it = object.find(name);
    return it == object.end() || it->is_null() ? nullptr : &*it;
}

} // namespace

Json EditorUiState::toJson() const
{
    // ordered_json keeps insertion order, so the order of these assignments is the order in the
    // text.
    Json json = Json::object();
    json["topLineIndex"] = orNull(topLineIndex);
    json["topLinePixelOffset"] = topLinePixelOffset;
    json["cursorOffset"] = orNull(cursorOffset);
    json["isKeyboardVisible"] = orNull(isKeyboardVisible);
    return json;
}

EditorUiState EditorUiState::fromJson(const Json& json)
{
    if (!json.is_object()) {
        throw std::invalid_argument("editorState is not an object");
    }
    EditorUiState state;
    if (const Json* value = memberOf(json, "topLineIndex")) {
        // A stored 12.9 becomes 12; a quoted "12" throws.
        state.topLineIndex = json_number::toInt64(*value, "topLineIndex");
    }
    if (const Json* value = memberOf(json, "topLinePixelOffset")) {
        // Checked first, so that a wrong type throws std::invalid_argument rather than the JSON
        // library's own type error.
        if (!value->is_number()) {
            throw std::invalid_argument("\"topLinePixelOffset\" is not a number");
        }
        state.topLinePixelOffset = value->get<double>();
    }
    if (const Json* value = memberOf(json, "cursorOffset")) {
        state.cursorOffset = json_number::toInt64(*value, "cursorOffset");
    }
    if (const Json* value = memberOf(json, "isKeyboardVisible")) {
        if (!value->is_boolean()) {
            throw std::invalid_argument("\"isKeyboardVisible\" is not a boolean");
        }
        state.isKeyboardVisible = value->get<bool>();
    }
    return state;
}

size_t qHash(const EditorUiState& state, size_t seed) noexcept
{
    const auto optionalHash = [](const auto& value) {
        // A present value gives an odd number and an absent one 0, so a caret at offset 0 and no
        // caret feed different numbers into the combined hash.
        return value ? ::qHash(*value) * 2 + 1 : size_t{0};
    };
    return qHashMulti(seed, optionalHash(state.topLineIndex), state.topLinePixelOffset,
                      optionalHash(state.cursorOffset), optionalHash(state.isKeyboardVisible));
}

QDebug operator<<(QDebug debug, const EditorUiState& state)
{
    // Puts the caller's stream settings back on return, since nospace() changes them.
    const QDebugStateSaver saver(debug);
    const auto text = [](const auto& value) {
        return value ? QVariant::fromValue(*value).toString() : QStringLiteral("null");
    };
    debug.nospace() << "EditorUiState(topLineIndex: " << text(state.topLineIndex)
                    << ", topLinePixelOffset: " << state.topLinePixelOffset
                    << ", cursorOffset: " << text(state.cursorOffset)
                    << ", isKeyboardVisible: " << text(state.isKeyboardVisible) << ')';
    return debug;
}

} // namespace mirt::notes
