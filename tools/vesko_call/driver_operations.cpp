#include "driver_operations.h"

#include "driver_markdown_values.h"
#include "driver_note_values.h"

#include <algorithm>

namespace vesko_call {

namespace {

const std::vector<DriverOperation> kOperations = {
    // Library.
    {"initLibrary",
     [](Api& api, const Args& args, const Emit&) -> Result {
         co_await api.initLibrary(args.text("documentsPath"));
         co_return Json(nullptr);
     }},
    {"getTimeZone",
     [](Api& api, const Args&, const Emit&) -> Result {
         co_return toJson(co_await api.getTimeZone());
     }},
    {"rebuildSearchIndex",
     [](Api& api, const Args&, const Emit&) -> Result {
         co_return Json(co_await api.rebuildSearchIndex());
     }},
    {"searchIndexRebuildInProgress",
     [](Api& api, const Args&, const Emit&) -> Result {
         co_return Json(co_await api.searchIndexRebuildInProgress());
     }},
    {"localApiStart",
     [](Api& api, const Args&, const Emit&) -> Result {
         co_return toJson(co_await api.localApiStart());
     }},

    // Notes.
    {"noteList",
     [](Api& api, const Args& args, const Emit&) -> Result {
         co_return toJson(co_await api.noteList(noteListArgs(args)));
     }},
    {"noteSearch",
     [](Api& api, const Args& args, const Emit&) -> Result {
         co_return toJson(co_await api.noteSearch(noteListArgs(args), args.optionalText("query")));
     }},
    {"noteListDeleted",
     [](Api& api, const Args& args, const Emit&) -> Result {
         co_return toJson(co_await api.noteListDeleted(args.optionalText("cursor")));
     }},
    {"noteCreate",
     [](Api& api, const Args& args, const Emit&) -> Result {
         co_return toJson(co_await api.noteCreate(mirt::core_bridge::NoteCreateArgs{
             .title = args.optionalText("title").value_or(QString()),
             .content = args.text("content"),
             .spaceId = args.optionalText("spaceId"),
             .tags = optionalTextList(args, "tags").value_or(QStringList()),
             .meta = args.optionalText("meta").value_or(QStringLiteral("{}")),
             .deviceName = args.optionalText("deviceName").value_or(QStringLiteral("vesko-call")),
         }));
     }},
    {"noteUpdate",
     [](Api& api, const Args& args, const Emit&) -> Result {
         co_return toJson(co_await api.noteUpdate(mirt::core_bridge::NoteUpdateArgs{
             .noteId = args.text("noteId"),
             .content = args.text("content"),
             .spaceId = args.optionalText("spaceId"),
             .tags = optionalTextList(args, "tags").value_or(QStringList()),
             .meta = args.optionalText("meta").value_or(QStringLiteral("{}")),
             .deviceName = args.optionalText("deviceName").value_or(QStringLiteral("vesko-call")),
             .parentHistoryId = args.text("parentHistoryId"),
             .branch = args.optionalText("branch"),
         }));
     }},
    {"noteDetailWithDevice",
     [](Api& api, const Args& args, const Emit&) -> Result {
         co_return toJson(co_await api.noteDetailWithDevice(
             args.text("noteId"),
             args.optionalText("deviceName").value_or(QStringLiteral("vesko-call"))));
     }},
    {"noteDelete",
     [](Api& api, const Args& args, const Emit&) -> Result {
         co_await api.noteDelete(textList(args, "noteIds"));
         co_return Json(nullptr);
     }},
    {"noteDeletePermanent",
     [](Api& api, const Args& args, const Emit&) -> Result {
         co_await api.noteDeletePermanent(textList(args, "noteIds"));
         co_return Json(nullptr);
     }},
    {"noteRestoreDelete",
     [](Api& api, const Args& args, const Emit&) -> Result {
         co_await api.noteRestoreDelete(textList(args, "noteIds"));
         co_return Json(nullptr);
     }},
    {"noteMaskAsPinned",
     [](Api& api, const Args& args, const Emit&) -> Result {
         co_await api.noteMaskAsPinned(args.text("noteId"), args.boolean("pinned"));
         co_return Json(nullptr);
     }},
    {"noteCount",
     [](Api& api, const Args&, const Emit&) -> Result {
         co_return toJson(co_await api.noteCount());
     }},

    // Spaces.
    {"spaceList",
     [](Api& api, const Args&, const Emit&) -> Result {
         co_return toJson(co_await api.spaceList());
     }},
    {"spaceCreate",
     [](Api& api, const Args& args, const Emit&) -> Result {
         co_return toJson(co_await api.spaceCreate(args.text("name")));
     }},
    {"spaceUpdate",
     [](Api& api, const Args& args, const Emit&) -> Result {
         co_await api.spaceUpdate(args.text("id"), args.text("name"));
         co_return Json(nullptr);
     }},
    {"spaceDelete",
     [](Api& api, const Args& args, const Emit&) -> Result {
         co_await api.spaceDelete(args.text("id"));
         co_return Json(nullptr);
     }},
    {"spaceUpdateOrder",
     [](Api& api, const Args& args, const Emit&) -> Result {
         co_await api.spaceUpdateOrder(args.text("movedId"), args.optionalText("prevId"),
                                       args.optionalText("nextId"));
         co_return Json(nullptr);
     }},

    // Tags.
    {"tagListWithNoteCount",
     [](Api& api, const Args& args, const Emit&) -> Result {
         co_return toJson(co_await api.tagListWithNoteCount(
             args.optionalText("parentId"), args.optionalText("spaceId"),
             args.has("isDeleted") && args.boolean("isDeleted")));
     }},
    {"tagFlatListWithNoteCount",
     [](Api& api, const Args& args, const Emit&) -> Result {
         co_return toJson(co_await api.tagFlatListWithNoteCount(
             args.optionalText("spaceId"), args.has("isDeleted") && args.boolean("isDeleted"),
             args.has("page") ? unsigned32(args, "page") : 1));
     }},

    // Markdown. The highlight operations take the note text as "text" and write it into the
    // shared buffer first, as the editor does; cursor context and parent range also take
    // "contentHash" instead of "text".
    {"markdownToHtml",
     [](Api& api, const Args& args, const Emit&) -> Result {
         co_return toJson(co_await api.markdownToHtml(args.text("markdown")));
     }},
    {"tryBuildMarkdownPreviewFragment",
     [](Api& api, const Args& args, const Emit&) -> Result {
         if (args.has("text")) {
             (void)highlightFromArguments(api, args);
         }
         co_return toJson(api.tryBuildMarkdownPreviewFragment());
     }},
    {"getSharedBufferPtr",
     [](Api& api, const Args&, const Emit&) -> Result { co_return Json(api.getSharedBufferPtr()); }},
    {"parseMarkdownHighlightBySharedBuffer",
     [](Api& api, const Args& args, const Emit&) -> Result {
         co_return toJson(highlightFromArguments(api, args));
     }},
    {"getCursorContext",
     [](Api& api, const Args& args, const Emit&) -> Result {
         const uint64_t hash = contentHashFromArguments(api, args);
         co_return toJson(api.getCursorContext(hash, static_cast<uint32_t>(args.integer("start")),
                                               static_cast<uint32_t>(args.integer("end"))));
     }},
    {"expandToParentRangeU16",
     [](Api& api, const Args& args, const Emit&) -> Result {
         const uint64_t hash = contentHashFromArguments(api, args);
         const auto [base, extent] =
             api.expandToParentRangeU16(hash, static_cast<uint32_t>(args.integer("start")),
                                        static_cast<uint32_t>(args.integer("end")));
         co_return Json{{"base", base}, {"extent", extent}};
     }},
};

} // namespace

const std::vector<DriverOperation>& driverOperations()
{
    return kOperations;
}

const DriverOperation* findDriverOperation(std::string_view name)
{
    const auto it = std::find_if(kOperations.begin(), kOperations.end(),
                                 [name](const DriverOperation& op) { return op.name == name; });
    return it == kOperations.end() ? nullptr : &*it;
}

} // namespace vesko_call
