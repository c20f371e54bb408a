#include "driver_operations.h"

#include "driver_markdown_values.h"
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
    {"noteMaskAsPinned",
     [](Api& api, const Args& args, const Emit&) -> Result {
         co_await api.noteMaskAsPinned(args.text("noteId"), args.boolean("pinned"));
         co_return Json(nullptr);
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
