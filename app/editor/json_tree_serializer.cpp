/*
 * Converts a note's front matter between an ordered JSON object and its text. Neither direction
 * reports an error to the caller: input that is not an object becomes an empty one, so
 * parseMetaMap's result can be used as an object without a check.
 */
#include "editor/json_tree_serializer.h"

#include "platform/logging.h"

namespace mirt::editor {

MIRT_LOGGING_CATEGORY(lcJsonTree, "mirt.editor.meta")

QString JsonTreeSerializer::encodeMetaMap(const nlohmann::ordered_json& map)
{
    if (!map.is_object() || map.empty()) {
        return QStringLiteral("{}");
    }
    // Invalid UTF-8 cannot come from QString text; replace rather than throw all the same.
    return QString::fromStdString(map.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
}

nlohmann::ordered_json JsonTreeSerializer::parseMetaMap(const QString& text)
{
    if (text.trimmed().isEmpty()) {
        return nlohmann::ordered_json::object();
    }
    // The last argument turns exceptions off; a syntax error then gives a discarded value, which
    // has to be tested before the type.
    nlohmann::ordered_json json = nlohmann::ordered_json::parse(text.toStdString(), nullptr, false);
    if (json.is_discarded()) {
        qCWarning(lcJsonTree).noquote() << "note.meta is not valid JSON: " + text;
        return nlohmann::ordered_json::object();
    }
    if (!json.is_object()) {
        qCWarning(lcJsonTree).noquote() << "note.meta 不是 JSON 对象: " + text;
        return nlohmann::ordered_json::object();
    }
    return json;
}

} // namespace mirt::editor
