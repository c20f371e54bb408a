/*
 * Maps operation names to coroutines that read typed arguments, make their core API calls and
 * return the result as JSON. Each table entry holds the name, the accepted parameters with help
 * texts, an example argument object and the function to run. findDriverOperation picks an entry by
 * name, and driverOperations gives access to the whole table. Operations whose call yields nothing
 * return JSON null; the two streaming ones pass their events to a printer first. Bad arguments
 * surface as ArgumentError from the readers.
 */
#include "driver_operations.h"

#include "driver_deploy_values.h"
#include "driver_markdown_values.h"
#include "driver_note_values.h"
#include "driver_publish_values.h"

#include <algorithm>

namespace vesko_call {

namespace {

// A parameter written without its third value is optional, because required defaults to false. The
// functions capture nothing and take the API, the arguments and the printer by reference, so the
// caller has to keep all three alive until the returned coroutine has finished. A new operation
// needs its keys both in the parameter list and in the function: the list is what check compares
// with, the function is what reads the values.
const std::vector<DriverOperation> kOperations = {
    // Library.
    {"initLibrary",
     {{"documentsPath", ParameterType::text, true, "the documents root to open"}},
     R"({"documentsPath":"/tmp/notes"})",
     false,
     [](Api& api, const Args& args, const Emit&) -> Result {
         // The path is read before the call is made, so a missing one throws before the library is
         // touched.
         co_await api.initLibrary(args.text("documentsPath"));
         // The call has no value to give, so null stands for "finished".
         co_return Json(nullptr);
     }},
    {"getTimeZone",
     {},
     "",
     false,
     [](Api& api, const Args&, const Emit&) -> Result {
         co_return toJson(co_await api.getTimeZone());
     }},
    {"rebuildSearchIndex",
     {},
     "",
     true,
     [](Api& api, const Args&, const Emit&) -> Result {
         // The result goes straight into Json, which works for types the JSON library converts
         // itself. QString and the core's records need a toJson overload instead.
         co_return Json(co_await api.rebuildSearchIndex());
     }},
    {"searchIndexRebuildInProgress",
     {},
     "",
     true,
     [](Api& api, const Args&, const Emit&) -> Result {
         co_return Json(co_await api.searchIndexRebuildInProgress());
     }},
    {"localApiStart",
     {},
     "",
     true,
     [](Api& api, const Args&, const Emit&) -> Result {
         co_return toJson(co_await api.localApiStart());
     }},

    // Notes.
    {"noteList",
     {{"filter", ParameterType::text, false, "a space id, or \"all\""},
      {"tags", ParameterType::textList, false, "tag paths such as \"work/plan\""},
      {"cursor", ParameterType::text, false, "where the previous page ended, from its result"},
      {"tag", ParameterType::text, false, "the selected tag's full path"}},
     R"({"filter":"all"})",
     true,
     [](Api& api, const Args& args, const Emit&) -> Result {
         // Every key is optional, so {} is a valid argument object; what an absent filter means is
         // left to the core.
         co_return toJson(co_await api.noteList(noteListArgs(args)));
     }},
    {"noteSearch",
     {{"filter", ParameterType::text, false, "a space id, or \"all\""},
      {"tags", ParameterType::textList, false, "tag paths such as \"work/plan\""},
      {"cursor", ParameterType::text, false, "where the previous page ended, from its result"},
      {"tag", ParameterType::text, false, "the selected tag's full path"},
      {"query", ParameterType::text, false, "the search text"}},
     R"({"filter":"all","query":"meeting"})",
     true,
     [](Api& api, const Args& args, const Emit&) -> Result {
         // The four list keys are read by the same function as for noteList. The query travels
         // separately and stays without a value when absent, so the core can tell that from an
         // empty search text.
         co_return toJson(co_await api.noteSearch(noteListArgs(args), args.optionalText("query")));
     }},
    {"noteListDeleted",
     {{"cursor", ParameterType::text, false, "where the previous page ended, from its result"}},
     R"({})",
     true,
     [](Api& api, const Args& args, const Emit&) -> Result {
         // Reads the cursor directly and not through noteListArgs, which would also read filter,
         // tags and tag, keys this operation does not list.
         co_return toJson(co_await api.noteListDeleted(args.optionalText("cursor")));
     }},
    {"noteCreate",
     {{"title", ParameterType::text},
      {"content", ParameterType::text, true},
      {"spaceId", ParameterType::text},
      {"tags", ParameterType::textList, false, "tag paths such as \"work/plan\""},
      {"meta", ParameterType::text, false, "the front matter as a JSON text; \"{}\" when absent"},
      {"deviceName", ParameterType::text, false,
       "the device the change is recorded for; \"vesko-call\" when absent"}},
     R"({"content":"# Plan\n\nFirst step","tags":["work/plan"]})",
     true,
     [](Api& api, const Args& args, const Emit&) -> Result {
         // Most defaults are filled in here: an empty title, no tags, "{}" as meta and
         // "vesko-call" as the device. Only spaceId is passed on without a value when absent. For
         // the example above, the core gets the content and one tag, and the rest from these
         // defaults.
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
     {{"noteId", ParameterType::text, true},
      {"content", ParameterType::text, true},
      {"spaceId", ParameterType::text},
      {"tags", ParameterType::textList, false, "tag paths such as \"work/plan\""},
      {"meta", ParameterType::text, false, "the front matter as a JSON text; \"{}\" when absent"},
      {"deviceName", ParameterType::text, false,
       "the device the change is recorded for; \"vesko-call\" when absent"},
      {"parentHistoryId", ParameterType::text, true,
       "the history id the change builds on, from noteDetailWithDevice"},
      {"branch", ParameterType::text, false, "the history branch"}},
     R"({"noteId":"N","content":"# Plan v2","parentHistoryId":"H"})",
     true,
     [](Api& api, const Args& args, const Emit&) -> Result {
         // Absent tags are sent as an empty list and absent meta as "{}", so the core cannot tell
         // an omitted key from an empty one. To hand over a note's present tags and meta, pass
         // them along with the new content. parentHistoryId has no default, since the change must
         // name the history entry it builds on, while spaceId and branch stay unset when absent.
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
     {{"noteId", ParameterType::text, true},
      {"deviceName", ParameterType::text, false,
       "the device the change is recorded for; \"vesko-call\" when absent"}},
     R"({"noteId":"N"})",
     true,
     [](Api& api, const Args& args, const Emit&) -> Result {
         // Usually run before noteUpdate, which needs a history id from here. The device falls
         // back to the same name as in noteCreate and noteUpdate, so calls without the key all
         // speak for one device.
         co_return toJson(co_await api.noteDetailWithDevice(
             args.text("noteId"),
             args.optionalText("deviceName").value_or(QStringLiteral("vesko-call"))));
     }},
    {"noteDelete",
     {{"noteIds", ParameterType::textList, true}},
     R"({"noteIds":["N"]})",
     true,
     [](Api& api, const Args& args, const Emit&) -> Result {
         // textList refuses a wrong shape before the core is called, so a list with one bad item
         // deletes nothing. An empty list is well formed and is passed on as it is.
         co_await api.noteDelete(textList(args, "noteIds"));
         co_return Json(nullptr);
     }},
    {"noteDeletePermanent",
     {{"noteIds", ParameterType::textList, true}},
     R"({"noteIds":["N"]})",
     true,
     [](Api& api, const Args& args, const Emit&) -> Result {
         // Takes the same argument object as noteDelete and noteRestoreDelete. Only the
         // operation's name tells the three apart, so a copied command line needs a second look
         // before it is run.
         co_await api.noteDeletePermanent(textList(args, "noteIds"));
         co_return Json(nullptr);
     }},
    {"noteRestoreDelete",
     {{"noteIds", ParameterType::textList, true}},
     R"({"noteIds":["N"]})",
     true,
     [](Api& api, const Args& args, const Emit&) -> Result {
         co_await api.noteRestoreDelete(textList(args, "noteIds"));
         co_return Json(nullptr);
     }},
    {"noteMaskAsPinned",
     {{"noteId", ParameterType::text, true}, {"pinned", ParameterType::boolean, true}},
     R"({"noteId":"N","pinned":true})",
     true,
     [](Api& api, const Args& args, const Emit&) -> Result {
         // The wanted state is passed outright and not toggled, so pinned has no default and
         // leaving it out is an error.
         co_await api.noteMaskAsPinned(args.text("noteId"), args.boolean("pinned"));
         co_return Json(nullptr);
     }},
    {"noteCount",
     {},
     "",
     true,
     [](Api& api, const Args&, const Emit&) -> Result {
         co_return toJson(co_await api.noteCount());
     }},

    // Spaces.
    {"spaceList",
     {},
     "",
     true,
     [](Api& api, const Args&, const Emit&) -> Result {
         co_return toJson(co_await api.spaceList());
     }},
    {"spaceCreate",
     {{"name", ParameterType::text, true}},
     R"({"name":"Work"})",
     true,
     [](Api& api, const Args& args, const Emit&) -> Result {
         // The result holds nothing but the new id, which spaceUpdate and spaceDelete take as id
         // and the note operations as spaceId.
         co_return toJson(co_await api.spaceCreate(args.text("name")));
     }},
    {"spaceUpdate",
     {{"id", ParameterType::text, true}, {"name", ParameterType::text, true}},
     R"({"id":"S","name":"Projects"})",
     true,
     [](Api& api, const Args& args, const Emit&) -> Result {
         co_await api.spaceUpdate(args.text("id"), args.text("name"));
         co_return Json(nullptr);
     }},
    {"spaceDelete",
     {{"id", ParameterType::text, true}},
     R"({"id":"S"})",
     true,
     [](Api& api, const Args& args, const Emit&) -> Result {
         co_await api.spaceDelete(args.text("id"));
         co_return Json(nullptr);
     }},
    {"spaceUpdateOrder",
     {{"movedId", ParameterType::text, true},
      {"prevId", ParameterType::text, false, "the space that ends up before it"},
      {"nextId", ParameterType::text, false, "the space that ends up after it"}},
     R"({"movedId":"S2","prevId":"S1"})",
     true,
     [](Api& api, const Args& args, const Emit&) -> Result {
         // The new place is given by its neighbours. In the example S2 is moved with S1 before it,
         // and nextId is passed on without a value. Neither neighbour is required here, so a space
         // at either end can be described by the one it has.
         co_await api.spaceUpdateOrder(args.text("movedId"), args.optionalText("prevId"),
                                       args.optionalText("nextId"));
         co_return Json(nullptr);
     }},

    // Tags.
    {"tagListWithNoteCount",
     {{"parentId", ParameterType::text, false,
       "the tag whose children to list; the top level when absent"},
      {"spaceId", ParameterType::text},
      {"isDeleted", ParameterType::boolean, false, "the notes in the trash; false when absent"}},
     R"({"spaceId":"S"})",
     true,
     [](Api& api, const Args& args, const Emit&) -> Result {
         // The readers throw on a missing key, so has is asked first: an absent or null isDeleted
         // gives false, while the text "true" is still refused. An absent parentId stays without a
         // value, which asks for the top level.
         co_return toJson(co_await api.tagListWithNoteCount(
             args.optionalText("parentId"), args.optionalText("spaceId"),
             args.has("isDeleted") && args.boolean("isDeleted")));
     }},
    {"tagFlatListWithNoteCount",
     {{"spaceId", ParameterType::text},
      {"isDeleted", ParameterType::boolean, false, "the notes in the trash; false when absent"},
      {"page", ParameterType::integer, false, "1 when absent"}},
     R"({"page":1})",
     true,
     [](Api& api, const Args& args, const Emit&) -> Result {
         // Pages count from 1 by default. A given page has to fit 32 unsigned bits, so -1 is
         // refused here, while 0 passes and is left to the core.
         co_return toJson(co_await api.tagFlatListWithNoteCount(
             args.optionalText("spaceId"), args.has("isDeleted") && args.boolean("isDeleted"),
             args.has("page") ? unsigned32(args, "page") : 1));
     }},

    // Publish sites, preview and export.
    {"publishSiteList",
     {},
     "",
     true,
     [](Api& api, const Args&, const Emit&) -> Result {
         co_return toJson(co_await api.publishSiteList());
     }},
    {"publishSiteGet",
     {{"siteId", ParameterType::integer, true, "a publish site id"}},
     R"({"siteId":1})",
     true,
     [](Api& api, const Args& args, const Emit&) -> Result {
         // Site ids are read with unsigned32 and not with a bare cast. A negative or oversized
         // number thus gives an error that names the range, where a cast would wrap it to the id
         // of some other site.
         co_return toJson(co_await api.publishSiteGet(unsigned32(args, "siteId")));
     }},
    {"publishSiteCreate",
     {{"title", ParameterType::text, true},
      {"spaceId", ParameterType::text, false, "\"\" (the inbox) when absent"},
      {"theme", ParameterType::text, false, "\"tarbek/paper\" when absent"},
      {"contentTagRoot", ParameterType::text, false},
      {"configJson", ParameterType::text, false, "a JSON object as text; \"{}\" when absent"}},
     R"({"title":"My site"})",
     true,
     [](Api& api, const Args& args, const Emit&) -> Result {
         // publishSitePayload gets the whole argument object and picks its own keys from it, so a
         // new site field has to be added there as well as to the parameter lists of both create
         // and update.
         co_return toJson(co_await api.publishSiteCreate(publishSitePayload(args)));
     }},
    {"publishSiteUpdate",
     {{"siteId", ParameterType::integer, true},
      {"title", ParameterType::text, true},
      {"spaceId", ParameterType::text, false},
      {"theme", ParameterType::text, false},
      {"contentTagRoot", ParameterType::text, false},
      {"configJson", ParameterType::text, false}},
     R"({"siteId":1,"title":"My site"})",
     true,
     [](Api& api, const Args& args, const Emit&) -> Result {
         // Uses the same payload function as publishSiteCreate, so optional fields left out here
         // are handled just as they are for a new site and are not looked up from the stored one
         // in this function.
         co_return toJson(co_await api.publishSiteUpdate(unsigned32(args, "siteId"),
                                                         publishSitePayload(args)));
     }},
    {"publishSiteDelete",
     {{"siteId", ParameterType::integer, true, "a publish site id"}},
     R"({"siteId":1})",
     true,
     [](Api& api, const Args& args, const Emit&) -> Result {
         co_await api.publishSiteDelete(unsigned32(args, "siteId"));
         co_return Json(nullptr);
     }},
    {"publishPreviewUrl",
     {{"siteId", ParameterType::integer, true},
      {"themePackagePath", ParameterType::text, false, "a theme archive or folder"}},
     R"({"siteId":1})",
     true,
     [](Api& api, const Args& args, const Emit&) -> Result {
         // Without themePackagePath the core gets no value, which stays different from an empty
         // path.
         co_return toJson(co_await api.publishPreviewUrl(unsigned32(args, "siteId"),
                                                         args.optionalText("themePackagePath")));
     }},
    {"publishPreviewRestart",
     {{"siteId", ParameterType::integer, true, "a publish site id"}},
     R"({"siteId":1})",
     true,
     [](Api& api, const Args& args, const Emit&) -> Result {
         // Takes the site alone. A theme package can be handed over through publishPreviewUrl or
         // publishPreviewColdRestart only.
         co_return toJson(co_await api.publishPreviewRestart(unsigned32(args, "siteId")));
     }},
    {"publishPreviewColdRestart",
     {{"siteId", ParameterType::integer, true},
      {"themePackagePath", ParameterType::text, false, "a theme archive or folder"}},
     R"({"siteId":1})",
     true,
     [](Api& api, const Args& args, const Emit&) -> Result {
         co_return toJson(co_await api.publishPreviewColdRestart(
             unsigned32(args, "siteId"), args.optionalText("themePackagePath")));
     }},
    {"publishPreviewStop",
     {},
     "",
     true,
     [](Api& api, const Args&, const Emit&) -> Result {
         // Unlike the calls that open or restart a preview, this one names no site, so it cannot
         // be aimed at a particular one.
         co_await api.publishPreviewStop();
         co_return Json(nullptr);
     }},
    {"publishPreviewLogPath",
     {},
     "",
     true,
     [](Api& api, const Args&, const Emit&) -> Result {
         co_return toJson(co_await api.publishPreviewLogPath());
     }},
    {"publishExportLogPath",
     {},
     "",
     true,
     [](Api& api, const Args&, const Emit&) -> Result {
         co_return toJson(co_await api.publishExportLogPath());
     }},
    {"publishDistHasArtifacts",
     {{"siteId", ParameterType::integer, true, "a publish site id"}},
     R"({"siteId":1})",
     true,
     [](Api& api, const Args& args, const Emit&) -> Result {
         co_return Json(co_await api.publishDistHasArtifacts(unsigned32(args, "siteId")));
     }},
    {"publishExportDistZipBytes",
     {{"siteId", ParameterType::integer, true, "a publish site id"}},
     R"({"siteId":1})",
     true,
     [](Api& api, const Args& args, const Emit&) -> Result {
         // The size only: the bytes themselves are no use on a terminal.
         const QByteArray zip = co_await api.publishExportDistZipBytes(unsigned32(args, "siteId"));
         // An archive of 2048 bytes gives {"bytes": 2048}. The archive has been loaded into memory
         // in full by then and is released when the function ends.
         co_return Json{{"bytes", zip.size()}};
     }},
    {"publishExportCancel",
     {{"siteId", ParameterType::integer, true, "a publish site id"}},
     R"({"siteId":1})",
     true,
     [](Api& api, const Args& args, const Emit&) -> Result {
         co_await api.publishExportCancel(unsigned32(args, "siteId"));
         co_return Json(nullptr);
     }},
    {"publishExportSiteStream",
     {{"siteId", ParameterType::integer, true, "a publish site id"}},
     R"({"siteId":1})",
     true,
     [](Api& api, const Args& args, const Emit& print) -> Result {
         // Awaiting forwardStream keeps the operation open until the stream has been dealt with.
         // The small function is needed because toJson is overloaded and its bare name would not
         // say which form to use; the event type in its parameter makes the choice.
         co_await forwardStream<mirt::core_bridge::ExportEvent>(
             api.publishExportSiteStream(unsigned32(args, "siteId")),
             [](const mirt::core_bridge::ExportEvent& event) { return toJson(event); }, print);
         co_return Json(nullptr);
     }},

    // Deploy. Credentials come from VESKO_CALL_DEPLOY_TOKEN (and _SECRET_ID, _SECRET_KEY).
    {"deployValidate",
     {{"platform", ParameterType::text, true, "vercel, netlify, edgeone_cn or edgeone_global"}},
     R"({"platform":"vercel"})",
     true,
     [](Api& api, const Args& args, const Emit&) -> Result {
         // Only the platform comes from the arguments. remoteSiteId and reExport are not offered
         // for this operation, so deployParams falls back to "" and false. Unset credentials do
         // not stop the call here; the core receives them as absent.
         co_return Json(co_await api.deployValidate(deployParams(args)));
     }},
    {"deployListRemoteSites",
     {{"platform", ParameterType::text, true, "vercel, netlify, edgeone_cn or edgeone_global"}},
     R"({"platform":"netlify"})",
     true,
     [](Api& api, const Args& args, const Emit&) -> Result {
         // Reads the same platform and credentials as deployValidate. The id of an entry in the
         // result is what deployRun expects as remoteSiteId.
         co_return toJson(co_await api.deployListRemoteSites(deployParams(args)));
     }},
    {"deployRun",
     {{"platform", ParameterType::text, true, "vercel, netlify, edgeone_cn or edgeone_global"},
      {"remoteSiteId", ParameterType::text, true, "the remote project's id"},
      {"reExport", ParameterType::boolean, false, "export the site again first"},
      {"siteId", ParameterType::integer, true, "a publish site id"}},
     R"({"platform":"vercel","remoteSiteId":"prj_1","siteId":1})",
     true,
     [](Api& api, const Args& args, const Emit& print) -> Result {
         // deployParams would accept a missing remoteSiteId and send "", so the requirement takes
         // effect only through the parameter list and check. Events go to the printer as for the
         // export stream, and the final null carries no result of its own.
         co_await forwardStream<mirt::core_bridge::DeployEvent>(
             api.deployRun(deployParams(args), unsigned32(args, "siteId")),
             [](const mirt::core_bridge::DeployEvent& event) { return toJson(event); }, print);
         co_return Json(nullptr);
     }},
    {"deployLogList",
     {{"siteId", ParameterType::integer, true, "a publish site id"}},
     R"({"siteId":1})",
     true,
     [](Api& api, const Args& args, const Emit&) -> Result {
         co_return toJson(co_await api.deployLogList(static_cast<int32_t>(args.integer("siteId"))));
     }},
    {"deployLogMarkInterruptedStale",
     {{"siteId", ParameterType::integer, true, "a publish site id"},
      {"registryStartMs", ParameterType::integer, true, "ms since the epoch"}},
     R"({"siteId":1,"registryStartMs":0})",
     true,
     [](Api& api, const Args& args, const Emit&) -> Result {
         // The time is read as a 64-bit number, because present times in milliseconds are far
         // above 4294967295 and unsigned32 would refuse them. The site id keeps the 32-bit check.
         co_return Json(co_await api.deployLogMarkInterruptedStale(
             unsigned32(args, "siteId"), args.integer("registryStartMs")));
     }},
    {"deployLogPrune",
     {{"siteId", ParameterType::integer, true, "a publish site id"}},
     R"({"siteId":1})",
     true,
     [](Api& api, const Args& args, const Emit&) -> Result {
         co_return Json(co_await api.deployLogPrune(unsigned32(args, "siteId")));
     }},

    // Markdown. The highlight operations take the note text as "text" and write it into the
    // shared buffer first, as the editor does; cursor context and parent range also take
    // "contentHash" instead of "text".
    {"compileTypstToPdfV2",
     {{"documentsPath", ParameterType::text, true},
      {"markdown", ParameterType::text, true},
      {"pagePreset", ParameterType::integer, false, "0 phone, 1 a5, 2 a4 (when absent), 3 custom"},
      {"pageWidthMm", ParameterType::integer, false, "custom pages only"},
      {"pageHeightMm", ParameterType::integer, false, "custom pages only"},
      {"marginMm", ParameterType::integer, false, "8..25; derived from the page when absent"},
      {"pageFooter", ParameterType::boolean, false, "false when absent"},
      {"language", ParameterType::text, false}},
     R"({"documentsPath":"/tmp/docs","markdown":"# Title"})",
     true,
     [](Api& api, const Args& args, const Emit&) -> Result {
         mirt::core_bridge::PdfRenderOptionsBridge options;
         const auto preset = args.optionalInteger("pagePreset").value_or(2);
         // Tested before the cast, since a number such as 7 would otherwise become an enum value
         // that matches no preset. Without the key the value is 2, which passes.
         if (preset < 0 || preset > 3) {
             throw vesko_call::ArgumentError("pagePreset must be 0..3");
         }
         options.pagePreset = static_cast<mirt::core_bridge::PagePresetBridge>(preset);
         // Reads an optional length in millimetres. An absent key stays without a value, so the
         // core can tell it from 0. The range is tested before narrowing to 16 bits: 65535 passes,
         // while 65536 would turn into 0.
         const auto mm = [&](const char* name) -> std::optional<uint16_t> {
             const auto value = args.optionalInteger(name);
             if (!value) return std::nullopt;
             if (*value < 0 || *value > 65535) {
                 throw vesko_call::ArgumentError(std::string(name) + " must be 0..65535");
             }
             return static_cast<uint16_t>(*value);
         };
         options.pageWidthMm = mm("pageWidthMm");
         options.pageHeightMm = mm("pageHeightMm");
         options.marginMm = mm("marginMm");
         // Absent or null means no footer; has keeps boolean from throwing on the missing key.
         options.pageFooter = args.has("pageFooter") && args.boolean("pageFooter");
         options.language = args.optionalText("language");
         const auto result = co_await api.compileTypstToPdfV2(args.text("documentsPath"),
                                                              args.text("markdown"), options);
         co_return Json{{"path", result.path.toStdString()}};
     }},
    // Sharing: the service's address is "serviceUrl" in "<documentsPath>/user/share_service.json".
    {"pavrinSharePost",
     {{"docRoot", ParameterType::text, true, "the documents root the library opened"},
      {"noteId", ParameterType::text, true}},
     R"({"docRoot":"/tmp/docs","noteId":"…"})",
     true,
     [](Api& api, const Args& args, const Emit&) -> Result {
         const auto share = co_await api.pavrinSharePost(args.text("docRoot"), args.text("noteId"));
         // The record's general field names get readable keys here: extraText is printed as
         // shareId and the two numbers as createdAt and updatedAt. pavrinShareGet repeats this
         // mapping, so a change has to be made in both places to keep their outputs alike.
         co_return Json{{"shareId", share.extraText.toStdString()},
                        {"createdAt", share.extraNumber1},
                        {"updatedAt", share.extraNumber2},
                        {"shareUrl", share.shareUrl.toStdString()}};
     }},
    {"pavrinShareGet",
     {{"noteId", ParameterType::text, true}},
     R"({"noteId":"…"})",
     true,
     [](Api& api, const Args& args, const Emit&) -> Result {
         const auto share = co_await api.pavrinShareGet(args.text("noteId"));
         // A note without a share is a normal answer, printed as null and not raised as an error.
         // The test also has to come before the accesses below, which need a value.
         if (!share) {
             co_return Json(nullptr);
         }
         co_return Json{{"shareId", share->extraText.toStdString()},
                        {"createdAt", share->extraNumber1},
                        {"updatedAt", share->extraNumber2},
                        {"shareUrl", share->shareUrl.toStdString()}};
     }},
    {"pavrinShareDelete",
     {{"noteId", ParameterType::text, true}},
     R"({"noteId":"…"})",
     true,
     [](Api& api, const Args& args, const Emit&) -> Result {
         co_await api.pavrinShareDelete(args.text("noteId"));
         co_return Json(nullptr);
     }},
    // Notes exchange: the archive lands under "<documentsPath>/cache/exports/".
    {"exportNotes",
     {{"documentsPath", ParameterType::text, true},
      {"dateFrom", ParameterType::text, false, "YYYY-MM-DD"},
      {"dateTo", ParameterType::text, false, "YYYY-MM-DD"},
      {"tags", ParameterType::textList, false},
      {"tagPathRoot", ParameterType::text, false},
      {"byDir", ParameterType::text, false, "absent all spaces, \"\" the inbox, else a space name"}},
     R"({"documentsPath":"/tmp/docs","byDir":""})",
     true,
     [](Api& api, const Args& args, const Emit&) -> Result {
         mirt::core_bridge::ExportNotesOptions options;
         options.dateFrom = args.optionalText("dateFrom");
         options.dateTo = args.optionalText("dateTo");
         // Set only when the key was given, so the options keep their own default otherwise and an
         // absent list stays different from []. The Qt list is copied into a vector because that
         // is what CoreList is built from here.
         if (const auto tags = optionalTextList(args, "tags")) {
             options.tags = mirt::core_bridge::CoreList<QString>(std::vector<QString>(tags->begin(), tags->end()));
         }
         options.tagPathRoot = args.optionalText("tagPathRoot");
         // No default is filled in, because an absent byDir and an empty one mean different
         // things; replacing the first by "" would turn an export of all spaces into one of the
         // inbox.
         options.byDir = args.optionalText("byDir");
         co_return Json{{"path", (co_await api.exportNotes(args.text("documentsPath"), options)).toStdString()}};
     }},
    {"importNotes",
     {{"documentsPath", ParameterType::text, true},
      {"sourcePath", ParameterType::text, true, "a zip archive, a folder or one Markdown file"},
      {"conflict", ParameterType::integer, false, "0 overwrite, 1 skip (when absent), 2 new copy"},
      {"tagPathRoot", ParameterType::text, false},
      {"appendTags", ParameterType::textList, false},
      {"defaultDir", ParameterType::text, false, "\"\" the inbox, else a space name"},
      {"forceDir", ParameterType::boolean, false, "only with defaultDir"}},
     R"({"documentsPath":"/tmp/docs","sourcePath":"/tmp/notes.zip"})",
     true,
     [](Api& api, const Args& args, const Emit&) -> Result {
         mirt::core_bridge::ImportNotesOptions options;
         // An absent conflict means 1, so existing notes are skipped unless the command line asks
         // for something else.
         const auto conflict = args.optionalInteger("conflict").value_or(1);
         // As with the page preset, the number is tested before the cast, so 3 gives an error and
         // not an enum value without a meaning.
         if (conflict < 0 || conflict > 2) {
             throw vesko_call::ArgumentError("conflict must be 0..2");
         }
         options.conflict = static_cast<mirt::core_bridge::ImportNoteIdConflict>(conflict);
         options.tagPathRoot = args.optionalText("tagPathRoot");
         // Handled like the tags of exportNotes: an absent list leaves the option untouched.
         if (const auto tags = optionalTextList(args, "appendTags")) {
             options.appendTags = mirt::core_bridge::CoreList<QString>(std::vector<QString>(tags->begin(), tags->end()));
         }
         options.defaultDir = args.optionalText("defaultDir");
         // Assigned only when present, so the default of the options struct holds otherwise.
         // Writing false here in every case would override it.
         if (args.has("forceDir")) {
             options.forceDir = args.boolean("forceDir");
         }
         const auto result = co_await api.importNotes(args.text("documentsPath"),
                                                      args.text("sourcePath"), options);
         // Built as an array up front, so an import without bad file names prints [] beside the
         // counts.
         Json names = Json::array();
         for (const QString& name : *result.invalidUtf8FileNames) {
             names.push_back(toJson(name));
         }
         co_return Json{{"addedCount", result.addedCount},
                        {"skippedCount", result.skippedCount},
                        {"overwrittenCount", result.overwrittenCount},
                        {"copyCount", result.copyCount},
                        {"invalidUtf8FileCount", result.invalidUtf8FileCount},
                        {"invalidUtf8FileNames", std::move(names)}};
     }},
    {"markdownToHtml",
     {{"markdown", ParameterType::text, true}},
     R"({"markdown":"# Title"})",
     false,
     [](Api& api, const Args& args, const Emit&) -> Result {
         co_return toJson(co_await api.markdownToHtml(args.text("markdown")));
     }},
    {"tryBuildMarkdownPreviewFragment",
     {{"text", ParameterType::text},
      {"selectionStart", ParameterType::integer, false, "UTF-16 offset; 0 when absent"},
      {"selectionEnd", ParameterType::integer, false, "UTF-16 offset; 0 when absent"}},
     R"({"text":"# Title"})",
     false,
     [](Api& api, const Args& args, const Emit&) -> Result {
         // The fragment call below takes no text and works on what the shared buffer holds, so a
         // given text has to be analysed first. Without the key the buffer is used as it stands.
         // The outcome of the analysis is dropped here, since the answer of this operation is the
         // fragment.
         if (args.has("text")) {
             (void)highlightFromArguments(api, args);
         }
         // Not awaited: the calls on the shared buffer return their result directly, and the
         // coroutine form is kept only so that all table entries have the same signature.
         co_return toJson(api.tryBuildMarkdownPreviewFragment());
     }},
    {"getSharedBufferPtr",
     {},
     "",
     false,
     [](Api& api, const Args&, const Emit&) -> Result {
         co_return Json(api.getSharedBufferPtr());
     }},
    {"parseMarkdownHighlightBySharedBuffer",
     {{"text", ParameterType::text, true},
      {"selectionStart", ParameterType::integer, false, "UTF-16 offset; 0 when absent"},
      {"selectionEnd", ParameterType::integer, false, "UTF-16 offset; 0 when absent"}},
     R"({"text":"# Title **bold**"})",
     false,
     [](Api& api, const Args& args, const Emit&) -> Result {
         // A failed analysis is not thrown here but printed as an object with failure and message.
         // On success the contentsHash in the output can be given as contentHash to
         // getCursorContext and expandToParentRangeU16.
         co_return toJson(highlightFromArguments(api, args));
     }},
    {"getCursorContext",
     {{"text", ParameterType::text},
      {"contentHash", ParameterType::integer, false,
       "the hash of a text analysed before, instead of \"text\""},
      {"selectionStart", ParameterType::integer, false, "UTF-16 offset; 0 when absent"},
      {"selectionEnd", ParameterType::integer, false, "UTF-16 offset; 0 when absent"},
      {"start", ParameterType::integer, true, "UTF-16 offset"},
      {"end", ParameterType::integer, true, "UTF-16 offset"}},
     R"({"text":"- [ ] task","start":3,"end":3})",
     false,
     [](Api& api, const Args& args, const Emit&) -> Result {
         // The list marks both text and contentHash as optional, yet one of them is needed: with
         // text the note is analysed now and its hash taken, without it contentHash is read and
         // its absence is an error. A failed analysis throws, so no context is asked for with a
         // hash that does not exist.
         const uint64_t hash = contentHashFromArguments(api, args);
         co_return toJson(api.getCursorContext(hash, static_cast<uint32_t>(args.integer("start")),
                                               static_cast<uint32_t>(args.integer("end"))));
     }},
    {"expandToParentRangeU16",
     {{"text", ParameterType::text},
      {"contentHash", ParameterType::integer, false,
       "the hash of a text analysed before, instead of \"text\""},
      {"selectionStart", ParameterType::integer, false, "UTF-16 offset; 0 when absent"},
      {"selectionEnd", ParameterType::integer, false, "UTF-16 offset; 0 when absent"},
      {"start", ParameterType::integer, true, "UTF-16 offset"},
      {"end", ParameterType::integer, true, "UTF-16 offset"}},
     R"({"text":"**bold** text","start":3,"end":5})",
     false,
     [](Api& api, const Args& args, const Emit&) -> Result {
         // Has to run before the range call, because the analysis it may start produces the hash
         // that the call refers to. The selection keys matter only to that analysis; start and end
         // are the range to expand.
         const uint64_t hash = contentHashFromArguments(api, args);
         const auto [base, extent] =
             api.expandToParentRangeU16(hash, static_cast<uint32_t>(args.integer("start")),
                                        static_cast<uint32_t>(args.integer("end")));
         // The two ends of the returned pair are printed by name, so their order in the pair is of
         // no concern to the reader of the output.
         co_return Json{{"base", base}, {"extent", extent}};
     }},

    // Updates.
    {"verifyOtaArtifact",
     {{"filePath", ParameterType::text, true, "the downloaded package"},
      {"sha256Hex", ParameterType::text, true, "the manifest's SHA-256 digest in hex"},
      {"signatureBase64", ParameterType::text, true, "the manifest's Ed25519 signature"}},
     R"({"filePath":"/tmp/update.bin","sha256Hex":"00","signatureBase64":"AA=="})",
     false,
     [](Api& api, const Args& args, const Emit&) -> Result {
         // Nothing is read back from the call, so a rejected package can show up only as an
         // exception. The null below is reached only when the call has returned normally.
         api.verifyOtaArtifact(args.text("filePath"), args.text("sha256Hex"),
                               args.text("signatureBase64"));
         co_return Json(nullptr);
     }},
};

} // namespace

// Returns a reference to a table that lives until the program ends, so entries can be kept by
// reference without copying them.
const std::vector<DriverOperation>& driverOperations()
{
    return kOperations;
}

// Names are compared exactly, case included, and an unknown one gives a null pointer the caller
// has to test for. The first match wins, so a second entry under the same name would never be
// found.
const DriverOperation* findDriverOperation(std::string_view name)
{
    const auto it = std::find_if(kOperations.begin(), kOperations.end(),
                                 [name](const DriverOperation& op) { return op.name == name; });
    // The end iterator is ruled out before it is dereferenced. Otherwise the result points into
    // the constant table, which is never resized, and so it stays valid.
    return it == kOperations.end() ? nullptr : &*it;
}

} // namespace vesko_call
