/*
 * Converts note, space and tag records to JSON and reads the list-shaped arguments of their
 * operations. The record converters share a few small helpers, so text, optional values and text
 * lists come out alike everywhere. An absent optional becomes null and its key stays, which gives
 * each kind of record a fixed set of keys. On the way in, absent optional arguments stay without a
 * value and are not replaced by empty ones.
 */
#include "driver_note_values.h"

#include <limits>
#include <string>

namespace vesko_call {

namespace cb = mirt::core_bridge;

namespace {

// Keeps an absent text apart from an empty one: the first becomes null, the second "".
Json optionalJson(const std::optional<QString>& text)
{
    return text ? toJson(*text) : Json(nullptr);
}

// The same rule for numbers, so a count of 0 is printed as 0 and only a missing count as null.
Json optionalJson(const std::optional<int64_t>& number)
{
    return number ? Json(*number) : Json(nullptr);
}

// Starts from an explicit array, so an empty list is printed as [] and not as null.
Json textsJson(const cb::CoreList<QString>& texts)
{
    Json array = Json::array();
    for (const QString& text : *texts) {
        array.push_back(toJson(text));
    }
    return array;
}

// One entry of a note page. The snippet, the deletion time and the space may be missing and are
// then null.
Json noteItemJson(const cb::NoteItem& item)
{
    return Json{{"id", toJson(item.id)},
                {"title", toJson(item.title)},
                {"summary", toJson(item.summary)},
                {"snippet", optionalJson(item.snippet)},
                {"createdAt", toJson(item.createdAt)},
                {"updatedAt", toJson(item.updatedAt)},
                {"deletedAt", optionalJson(item.deletedAt)},
                {"spaceId", optionalJson(item.spaceId)},
                {"spaceName", optionalJson(item.spaceName)},
                {"pinned", item.pinned},
                {"tags", textsJson(item.tags)}};
}

} // namespace

QStringList textList(const DriverArguments& args, const char* name)
{
    const Json& value = args.raw(name);
    // Builds the exception without throwing it, so both checks below give the same message and the
    // throw stays visible where it happens.
    const auto refuse = [name] {
        return ArgumentError(std::string("argument \"") + name + "\" must be an array of strings");
    };
    if (!value.is_array()) {
        throw refuse();
    }
    QStringList texts;
    // An empty array gives an empty list. One item that is not a string refuses the whole
    // argument, so no partial list is returned.
    for (const Json& item : value) {
        if (!item.is_string()) {
            throw refuse();
        }
        texts << QString::fromStdString(item.get<std::string>());
    }
    return texts;
}

std::optional<QStringList> optionalTextList(const DriverArguments& args, const char* name)
{
    // Absent and null give no value, while [] gives an empty list, so a caller can tell the two
    // apart.
    return args.has(name) ? std::optional<QStringList>(textList(args, name)) : std::nullopt;
}

uint32_t unsigned32(const DriverArguments& args, const char* name)
{
    const int64_t value = args.integer(name);
    // The value is still 64 bits wide here and the limit is widened to match, so nothing wraps: 0
    // and 4294967295 pass, -1 and 4294967296 are refused.
    if (value < 0 || value > std::numeric_limits<uint32_t>::max()) {
        throw ArgumentError(std::string("argument \"") + name + "\" must be between 0 and " +
                            std::to_string(std::numeric_limits<uint32_t>::max()));
    }
    return static_cast<uint32_t>(value);
}

cb::NoteListArgs noteListArgs(const DriverArguments& args)
{
    // None of the four keys is required, and missing ones are passed on without a value.
    // Designated initializers have to follow the order in which the struct declares its fields.
    return cb::NoteListArgs{.filter = args.optionalText("filter"),
                            .tags = optionalTextList(args, "tags"),
                            .cursor = args.optionalText("cursor"),
                            .tag = args.optionalText("tag")};
}

Json toJson(const cb::NoteListOut& page)
{
    Json items = Json::array();
    for (const cb::NoteItem& item : *page.items) {
        items.push_back(noteItemJson(item));
    }
    // The outer braces hold pairs that begin with a string, which the JSON library reads as an
    // object and not as nested arrays.
    return Json{{"items", items},
                {"extraCount", page.extraCount ? Json(*page.extraCount) : Json(nullptr)}};
}

// The historyId written here is the kind of value noteUpdate asks for as parentHistoryId.
Json toJson(const cb::NoteDetail& detail)
{
    return Json{{"title", toJson(detail.title)},
                {"content", toJson(detail.content)},
                {"createdAt", toJson(detail.createdAt)},
                {"updatedAt", toJson(detail.updatedAt)},
                {"deletedAt", optionalJson(detail.deletedAt)},
                {"spaceId", optionalJson(detail.spaceId)},
                {"spaceName", optionalJson(detail.spaceName)},
                {"tags", textsJson(detail.tags)},
                {"historyId", toJson(detail.historyId)},
                {"branch", optionalJson(detail.branch)},
                {"meta", toJson(detail.meta)}};
}

Json toJson(const cb::NoteCreateOut& created)
{
    return Json{{"noteId", toJson(created.noteId)},
                {"historyId", toJson(created.historyId)},
                {"time", toJson(created.time)},
                {"title", toJson(created.title)},
                {"summary", toJson(created.summary)}};
}

// Carries a new historyId, so a further update can build on this one without reading the note
// again.
Json toJson(const cb::NoteUpdateOut& updated)
{
    return Json{{"historyId", toJson(updated.historyId)},
                {"updatedAt", toJson(updated.updatedAt)},
                {"branch", optionalJson(updated.branch)},
                {"title", toJson(updated.title)},
                {"summary", toJson(updated.summary)}};
}

Json toJson(const cb::NoteCount& count)
{
    // An array of pairs keeps the core's order and a possible repeated key.
    Json counts = Json::array();
    for (const auto& [key, value] : *count.counts) {
        // A key "a" with the count 3 becomes ["a", 3]. An object would not do, since it holds each
        // key once.
        counts.push_back(Json::array({toJson(key), value}));
    }
    return Json{{"counts", counts}};
}

Json toJson(const cb::SpaceListOut& spaces)
{
    Json items = Json::array();
    for (const cb::SpaceItem& space : *spaces.items) {
        items.push_back(Json{{"id", toJson(space.id)}, {"name", toJson(space.name)}});
    }
    return Json{{"items", items}};
}

Json toJson(const cb::SpaceCreateOut& created)
{
    // A single pair in double braces still makes an object, such as {"id": "S"}.
    return Json{{"id", toJson(created.id)}};
}

Json toJson(const cb::TagListWithNoteCountOut& level)
{
    Json items = Json::array();
    for (const cb::TagListItem& tag : *level.items) {
        // The count is optional and becomes null when the core gives none, which is different from
        // 0.
        items.push_back(Json{{"id", toJson(tag.id)},
                             {"fullPath", toJson(tag.fullPath)},
                             {"hasChildren", tag.hasChildren},
                             {"noteCount", optionalJson(tag.noteCount)}});
    }
    return Json{{"items", items}};
}

// One page of tags as a flat list. Each tag carries its parentId and fullPath, so the tree can be
// rebuilt from the entries.
Json toJson(const cb::TagFlatListOut& page)
{
    Json items = Json::array();
    for (const cb::TagFlatListItem& tag : *page.items) {
        items.push_back(Json{{"id", toJson(tag.id)},
                             {"parentId", toJson(tag.parentId)},
                             {"name", toJson(tag.name)},
                             {"fullPath", toJson(tag.fullPath)},
                             {"extraFlag", tag.extraFlag},
                             {"noteCount", optionalJson(tag.noteCount)}});
    }
    // The paging values stand beside the items; hasMore tells whether another page can be asked
    // for.
    return Json{{"items", items},
                {"extraNumber1", page.extraNumber1},
                {"page", page.page},
                {"extraNumber2", page.extraNumber2},
                {"hasMore", page.hasMore}};
}

} // namespace vesko_call
