/*
 * Maps a parsed request to a call on the notes store and its result to a JSON answer. handle
 * checks the query, picks the route by path and then by method, and passes single notes to detail,
 * create or update. Those read the body through bodyObject and the field helpers, which report bad
 * input by throwing StoreError. handle catches it in one place and turns it into a 400 or 404, so
 * the helpers need no error returns.
 */
#include "localapi/local_api_routes.h"

#include "store/json_nesting.h"
#include "store/notes_store.h"
#include "store/store_error.h"

#include <algorithm>
#include <nlohmann/json.hpp>

namespace vesko::localapi {

namespace {

using nlohmann::json;

// Recorded as the device when the body names none.
constexpr const char* kDefaultDevice = "local-api";

// An absent value becomes null, so the key still appears in the answer.
json optionalJson(const std::optional<std::string>& value)
{
    return value ? json(*value) : json(nullptr);
}

json noteItemJson(const store::NoteItem& item)
{
    return {{"id", item.id},
            {"title", item.title},
            {"summary", item.summary},
            {"createdAt", item.createdAt},
            {"updatedAt", item.updatedAt},
            {"deletedAt", optionalJson(item.deletedAt)},
            {"spaceId", optionalJson(item.spaceId)},
            {"spaceName", optionalJson(item.spaceName)},
            {"pinned", item.pinned > 0},
            {"tags", item.tags}};
}

json pageJson(const store::NoteListOut& page)
{
    json items = json::array();
    for (const auto& item : page.items) {
        items.push_back(noteItemJson(item));
    }
    return {{"items", items}};
}

// Compact output with UTF-8 left unescaped. The replace handler puts U+FFFD in place of ill-formed
// bytes; with the default handler dump would throw on them.
HttpResponse reply(int status, const json& body)
{
    return {status, body.dump(-1, ' ', false, json::error_handler_t::replace)};
}

// A note id as it can appear in the store: text without control characters.
bool plausibleNoteId(const std::string& id)
{
    // The limit of 256 counts bytes, not characters.
    if (id.empty() || id.size() > 256 || !isValidUtf8(id)) {
        return false;
    }
    // Without the cast, a signed char from 0x80 up would be negative and count as a control
    // character, refusing an id with "é" in it.
    return std::none_of(id.begin(), id.end(), [](char c) {
        return static_cast<unsigned char>(c) < 0x20 || c == 0x7F;
    });
}

HttpResponse error(int status, const std::string& message)
{
    return reply(status, {{"error", message}});
}

// Shared by listing and search. A missing tag or cursor stays nullopt, while a missing filter
// becomes "all".
store::NoteListQuery listQuery(const HttpRequest& request)
{
    store::NoteListQuery query;
    query.filter = request.queryValue("filter").value_or("all");
    query.tag = request.queryValue("tag");
    query.cursor = request.queryValue("cursor");
    return query;
}

// A request body keeps its members in the order they were sent: meta is stored as written.
using Body = nlohmann::ordered_json;

// The JSON body as an object; meta may come as an object or as its text.
Body bodyObject(const HttpRequest& request)
{
    // Measured before parsing: serialising a deeply nested value would exhaust the stack.
    // The body itself is one level around meta, which has the store's own limit.
    if (!store::JsonNesting::withinLimit(request.body, store::JsonNesting::kMaxDepth + 1)) {
        throw store::StoreError("the request body is nested too deeply (at most " +
                                std::to_string(store::JsonNesting::kMaxDepth + 1) + " levels)");
    }
    // With exceptions switched off, malformed text yields a discarded value, which the next check
    // refuses together with arrays and plain values.
    Body body = Body::parse(request.body, nullptr, false);
    if (body.is_discarded() || !body.is_object()) {
        throw store::StoreError("the request body must be a JSON object");
    }
    return body;
}

// A missing member and an explicit null both give the fallback; a value of another type, such as 5
// for a string, is refused by name.
template <typename T> T field(const Body& body, const char* name, T fallback)
{
    const auto it = body.find(name);
    if (it == body.end() || it->is_null()) {
        return fallback;
    }
    try {
        return it->get<T>();
    } catch (const Body::exception&) {
        throw store::StoreError(std::string("the field \"") + name + "\" has the wrong type");
    }
}

// Text is taken as it is; anything else is serialised, so {"b":1,"a":2} is stored with b still
// first.
std::string metaText(const Body& body, const std::string& fallback)
{
    const auto it = body.find("meta");
    if (it == body.end() || it->is_null()) {
        return fallback;
    }
    return it->is_string() ? it->get<std::string>() : it->dump();
}

// Unlike field, this tells null from missing: a missing spaceId keeps the fallback, and null means
// no space. On update, that is how a note is taken out of its space.
std::optional<std::string> spaceField(const Body& body, const std::optional<std::string>& fallback)
{
    const auto it = body.find("spaceId");
    if (it == body.end()) {
        return fallback;
    }
    if (it->is_null()) {
        return std::nullopt;
    }
    // Null was handled above, so the empty fallback is not reached; field is used here for its
    // type check.
    return field<std::string>(body, "spaceId", {});
}

HttpResponse detail(store::NotesStore& notes, const std::string& id)
{
    const store::NoteDetail note = notes.noteDetail(id);
    return reply(200, {{"id", id},
                       {"title", note.title},
                       {"content", note.content},
                       {"createdAt", note.createdAt},
                       {"updatedAt", note.updatedAt},
                       {"deletedAt", optionalJson(note.deletedAt)},
                       {"spaceId", optionalJson(note.spaceId)},
                       {"spaceName", optionalJson(note.spaceName)},
                       {"tags", note.tags},
                       {"historyId", note.historyId},
                       {"branch", optionalJson(note.branch)},
                       {"meta", note.meta}});
}

HttpResponse create(store::NotesStore& notes, const HttpRequest& request)
{
    const Body body = bodyObject(request);
    store::NoteCreateIn in;
    in.title = field<std::string>(body, "title", {});
    in.content = field<std::string>(body, "content", {});
    in.spaceId = spaceField(body, std::nullopt);
    in.tags = field<std::vector<std::string>>(body, "tags", {});
    in.meta = metaText(body, "{}");
    in.deviceName = field<std::string>(body, "deviceName", kDefaultDevice);
    const store::NoteCreateOut out = notes.noteCreate(in);
    return reply(201, {{"id", out.noteId},
                       {"historyId", out.historyId},
                       {"time", out.time},
                       {"title", out.title},
                       {"summary", out.summary}});
}

// Members left out keep the note's current values: {"tags":["a"]} replaces the tags and leaves
// content, space and meta alone. The current note must therefore be read before the input is
// filled.
HttpResponse update(store::NotesStore& notes, const HttpRequest& request, const std::string& id)
{
    const Body body = bodyObject(request);
    const store::NoteDetail current = notes.noteDetail(id);
    store::NoteUpdateIn in;
    in.noteId = id;
    in.content = field<std::string>(body, "content", current.content);
    in.spaceId = spaceField(body, current.spaceId);
    in.tags = field<std::vector<std::string>>(body, "tags", current.tags);
    in.meta = metaText(body, current.meta);
    in.deviceName = field<std::string>(body, "deviceName", kDefaultDevice);
    // A client may name the history entry its edit is based on; otherwise the entry just read is
    // the parent. The branch is not taken from the body.
    in.parentHistoryId = field<std::string>(body, "parentHistoryId", current.historyId);
    in.branch = current.branch;
    const store::NoteUpdateOut out = notes.noteUpdate(in);
    return reply(200, {{"id", id},
                       {"historyId", out.historyId},
                       {"updatedAt", out.updatedAt},
                       {"branch", optionalJson(out.branch)},
                       {"title", out.title},
                       {"summary", out.summary}});
}

} // namespace

HttpResponse LocalApiRoutes::handle(const HttpRequest& request, store::NotesStore& notes)
{
    const std::string prefix = "/notes/";
    // Checked ahead of every route, because query text reaches the store and may come back in a
    // JSON message.
    for (const auto& [name, value] : request.query) {
        if (!isValidUtf8(name) || !isValidUtf8(value)) {
            return error(400, "the query is not valid UTF-8");
        }
    }
    try {
        if (request.path == "/notes") {
            if (request.method == "GET") {
                return reply(200, pageJson(notes.noteList(listQuery(request))));
            }
            if (request.method == "POST") {
                return create(notes, request);
            }
            return error(405, "use GET or POST on /notes");
        }
        // Must stay ahead of the "/notes/" prefix test, which would otherwise take "search" for a
        // note id.
        if (request.path == "/notes/search") {
            if (request.method != "GET") {
                return error(405, "use GET on /notes/search");
            }
            const auto text = request.queryValue("q");
            if (!text || text->empty()) {
                return error(400, "the search text q is missing");
            }
            return reply(200, pageJson(notes.noteSearch(listQuery(request), *text)));
        }
        // Matches exactly one segment after the prefix: "/notes/a/b" falls through to the 404. The
        // path is already decoded, so an escaped slash counts as well. "/notes/" alone matches
        // with an empty id and gets a 400.
        if (request.path.rfind(prefix, 0) == 0 &&
            request.path.find('/', prefix.size()) == std::string::npos) {
            const std::string id = request.path.substr(prefix.size());
            if (!plausibleNoteId(id)) {
                return error(400, "the note id is not valid");
            }
            if (request.method == "GET") {
                return detail(notes, id);
            }
            if (request.method == "PUT") {
                return update(notes, request, id);
            }
            return error(405, "use GET or PUT on a note");
        }
        // The path is echoed only when it is short and valid UTF-8; otherwise the message leaves
        // it out.
        if (request.path.size() > 200 || !isValidUtf8(request.path)) {
            return error(404, "no such resource");
        }
        return error(404, "no such resource: " + request.path);
    } catch (const store::StoreError& refused) {
        const std::string message = refused.what();
        // The status hangs on the wording of the store's message: if "note not found" is reworded
        // there, a missing note answers 400 instead of 404. Exceptions of types unrelated to
        // StoreError pass on to the caller.
        return error(message.find("note not found") != std::string::npos ? 404 : 400, message);
    }
}

} // namespace vesko::localapi
