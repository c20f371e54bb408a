#pragma once
// The application's interface to the native core: one method per core operation, named as the
// operation. The real implementation is CoreLibApiImpl; tests substitute a fake through
// CoreLib::setApiForTesting and override only what they use. Every method is called on the GUI
// thread; asynchronous ones answer a task, synchronous ones the value, streams an EventStream.
// Failures: CoreCallException / CoreFaultException / CoreTextError / CoreProtocolError (from
// vesko/wire/errors.h) as the operation's error style says, CoreLibStateError before init.
//
// Adding an operation (its row already in vesko/wire/operations.h):
//   1. here, in its family's block, the method with a default body (fakes override it):
//        virtual QCoro::Task<NoteCount> noteCount() { return
//        detail::notProvided<NoteCount>("noteCount"); }
//   2. in core_lib_api_impl.h:    QCoro::Task<NoteCount> noteCount() override;
//   3. in core_lib_api_impl.cpp:  the body, arguments in wire order:
//        return m_wire.callAsync(Op::noteCount, {}, [](Reader& r) { return NoteCount::read(r); });
//      (sync: m_wire.callSync(...); stream: m_wire.callStream<Event>(...); a function argument:
//       w.writeFunctionHandle(m_wire.registerFunction<In, Out>(fn, readIn, writeOut)))
//   4. records it needs: app/core_bridge/<record>.h with static read(Reader&) / write(Writer&),
//      list and map fields as CoreList<T> / CoreTextInt64Map (core_shared.h: identity equality);
//   5. an entry in tools/vesko_call/driver_operations.cpp.

#include "core_bridge/core_lib_state_error.h"
#include "core_bridge/deploy_event.h"
#include "core_bridge/deploy_records.h"
#include "core_bridge/markdown_records.h"
#include "core_bridge/export_event.h"
#include "core_bridge/note_records.h"
#include "core_bridge/pdf_records.h"
#include "core_bridge/exchange_records.h"
#include "core_bridge/publish_records.h"
#include "core_bridge/space_tag_records.h"
#include "core_bridge/script_command_records.h"
#include "core_bridge/share_result.h"

#include "platform/event_stream.h"

#include <QString>
#include <cstdint>
#include <qcoro/qcorotask.h>
#include <utility>

namespace mirt::core_bridge {

namespace detail {

[[noreturn]] void throwNotProvided(const char* operation);

// The answer of an operation that an implementation does not provide (a partial fake).
template <class T> QCoro::Task<T> notProvided(const char* operation)
{
    throwNotProvided(operation);
    co_return T{};
}
template <> inline QCoro::Task<void> notProvided<void>(const char* operation)
{
    throwNotProvided(operation);
    co_return;
}

} // namespace detail

// One method per core operation; see the notes above.
class CoreLibApi {
public:
    virtual ~CoreLibApi() = default;

    // Library (top level).
    virtual QCoro::Task<void> initLibrary(QString /*documentsPath*/)
    {
        return detail::notProvided<void>("initLibrary");
    }
    virtual QCoro::Task<QString> getTimeZone()
    {
        return detail::notProvided<QString>("getTimeZone");
    }
    virtual QCoro::Task<uint32_t> rebuildSearchIndex()
    {
        return detail::notProvided<uint32_t>("rebuildSearchIndex");
    }
    virtual QCoro::Task<bool> searchIndexRebuildInProgress()
    {
        return detail::notProvided<bool>("searchIndexRebuildInProgress");
    }
    virtual QCoro::Task<QString> localApiStart()
    {
        return detail::notProvided<QString>("localApiStart");
    }

    // Notes.
    virtual QCoro::Task<NoteListOut> noteList(NoteListArgs /*args*/)
    {
        return detail::notProvided<NoteListOut>("noteList");
    }
    // `query`: the search text, present and not empty whenever the note list searches.
    virtual QCoro::Task<NoteListOut> noteSearch(NoteListArgs /*args*/,
                                                std::optional<QString> /*query*/)
    {
        return detail::notProvided<NoteListOut>("noteSearch");
    }
    virtual QCoro::Task<NoteListOut> noteListDeleted(std::optional<QString> /*cursor*/)
    {
        return detail::notProvided<NoteListOut>("noteListDeleted");
    }
    virtual QCoro::Task<NoteCreateOut> noteCreate(NoteCreateArgs /*args*/)
    {
        return detail::notProvided<NoteCreateOut>("noteCreate");
    }
    virtual QCoro::Task<NoteUpdateOut> noteUpdate(NoteUpdateArgs /*args*/)
    {
        return detail::notProvided<NoteUpdateOut>("noteUpdate");
    }
    // A missing note fails with a message containing "note not found".
    virtual QCoro::Task<NoteDetail> noteDetailWithDevice(QString /*noteId*/,
                                                         QString /*deviceName*/)
    {
        return detail::notProvided<NoteDetail>("noteDetailWithDevice");
    }
    virtual QCoro::Task<void> noteDelete(QStringList /*noteIds*/)
    {
        return detail::notProvided<void>("noteDelete");
    }
    // Only notes in the trash; the core refuses any other.
    virtual QCoro::Task<void> noteDeletePermanent(QStringList /*noteIds*/)
    {
        return detail::notProvided<void>("noteDeletePermanent");
    }
    virtual QCoro::Task<void> noteRestoreDelete(QStringList /*noteIds*/)
    {
        return detail::notProvided<void>("noteRestoreDelete");
    }
    virtual QCoro::Task<void> noteMaskAsPinned(QString /*noteId*/, bool /*pinned*/)
    {
        return detail::notProvided<void>("noteMaskAsPinned");
    }
    virtual QCoro::Task<NoteCount> noteCount()
    {
        return detail::notProvided<NoteCount>("noteCount");
    }

    // Spaces.
    virtual QCoro::Task<SpaceListOut> spaceList()
    {
        return detail::notProvided<SpaceListOut>("spaceList");
    }
    virtual QCoro::Task<SpaceCreateOut> spaceCreate(QString /*name*/)
    {
        return detail::notProvided<SpaceCreateOut>("spaceCreate");
    }
    virtual QCoro::Task<void> spaceUpdate(QString /*id*/, QString /*name*/)
    {
        return detail::notProvided<void>("spaceUpdate");
    }
    virtual QCoro::Task<void> spaceDelete(QString /*id*/)
    {
        return detail::notProvided<void>("spaceDelete");
    }
    // prevId: the space now directly before the moved one (absent when first); nextId: the
    // one directly after it (absent when last).
    virtual QCoro::Task<void> spaceUpdateOrder(QString /*movedId*/,
                                               std::optional<QString> /*prevId*/,
                                               std::optional<QString> /*nextId*/)
    {
        return detail::notProvided<void>("spaceUpdateOrder");
    }

    // Tags. spaceId: absent for all notes, "" for the inbox, "trash", else a space id.
    virtual QCoro::Task<TagListWithNoteCountOut>
    tagListWithNoteCount(std::optional<QString> /*parentId*/, std::optional<QString> /*spaceId*/,
                         bool /*isDeleted*/)
    {
        return detail::notProvided<TagListWithNoteCountOut>("tagListWithNoteCount");
    }
    virtual QCoro::Task<TagFlatListOut> tagFlatListWithNoteCount(std::optional<QString> /*spaceId*/,
                                                                 bool /*isDeleted*/,
                                                                 uint32_t /*page*/)
    {
        return detail::notProvided<TagFlatListOut>("tagFlatListWithNoteCount");
    }

    // Publish sites, preview and export. Site ids go out as u32.
    virtual QCoro::Task<PublishSiteListOut> publishSiteList()
    {
        return detail::notProvided<PublishSiteListOut>("publishSiteList");
    }
    // An unknown id fails with "publish site not found: <id>".
    virtual QCoro::Task<PublishSiteDetail> publishSiteGet(uint32_t /*siteId*/)
    {
        return detail::notProvided<PublishSiteDetail>("publishSiteGet");
    }
    virtual QCoro::Task<PublishSiteListItem> publishSiteCreate(PublishSitePayload /*payload*/)
    {
        return detail::notProvided<PublishSiteListItem>("publishSiteCreate");
    }
    virtual QCoro::Task<PublishSiteListItem> publishSiteUpdate(uint32_t /*siteId*/,
                                                               PublishSitePayload /*payload*/)
    {
        return detail::notProvided<PublishSiteListItem>("publishSiteUpdate");
    }
    // Also removes the site's exported output.
    virtual QCoro::Task<void> publishSiteDelete(uint32_t /*siteId*/)
    {
        return detail::notProvided<void>("publishSiteDelete");
    }
    // Starts the site's preview (stopping any other) and answers "http://127.0.0.1:<port>/".
    virtual QCoro::Task<QString> publishPreviewUrl(uint32_t /*siteId*/,
                                                   std::optional<QString> /*themePackagePath*/)
    {
        return detail::notProvided<QString>("publishPreviewUrl");
    }
    virtual QCoro::Task<QString> publishPreviewRestart(uint32_t /*siteId*/)
    {
        return detail::notProvided<QString>("publishPreviewRestart");
    }
    virtual QCoro::Task<QString>
    publishPreviewColdRestart(uint32_t /*siteId*/, std::optional<QString> /*themePackagePath*/)
    {
        return detail::notProvided<QString>("publishPreviewColdRestart");
    }
    virtual QCoro::Task<void> publishPreviewStop()
    {
        return detail::notProvided<void>("publishPreviewStop");
    }
    // Absent or "" when no preview runs; callers treat both alike.
    virtual QCoro::Task<std::optional<QString>> publishPreviewLogPath()
    {
        return detail::notProvided<std::optional<QString>>("publishPreviewLogPath");
    }
    virtual QCoro::Task<std::optional<QString>> publishExportLogPath()
    {
        return detail::notProvided<std::optional<QString>>("publishExportLogPath");
    }
    virtual QCoro::Task<bool> publishDistHasArtifacts(uint32_t /*siteId*/)
    {
        return detail::notProvided<bool>("publishDistHasArtifacts");
    }
    virtual QCoro::Task<QByteArray> publishExportDistZipBytes(uint32_t /*siteId*/)
    {
        return detail::notProvided<QByteArray>("publishExportDistZipBytes");
    }
    virtual QCoro::Task<void> publishExportCancel(uint32_t /*siteId*/)
    {
        return detail::notProvided<void>("publishExportCancel");
    }
    // Returns at once; the export reports through the stream only (started, progress, then
    // done or failed; failures of the call end the stream with CoreCallException).
    virtual platform::EventStream<ExportEvent> publishExportSiteStream(uint32_t /*siteId*/)
    {
        detail::throwNotProvided("publishExportSiteStream");
    }

    // Deploy. DeployParams carries the credentials; nothing here logs or keeps them.
    // Answers the number of remote projects the credentials reach.
    virtual QCoro::Task<uint32_t> deployValidate(DeployParams /*params*/)
    {
        return detail::notProvided<uint32_t>("deployValidate");
    }
    virtual QCoro::Task<CoreList<RemoteSite>> deployListRemoteSites(DeployParams /*params*/)
    {
        return detail::notProvided<CoreList<RemoteSite>>("deployListRemoteSites");
    }
    // Returns at once; the run reports through the stream only (see DeployEvent).
    virtual platform::EventStream<DeployEvent> deployRun(DeployParams /*params*/,
                                                         uint32_t /*siteId*/)
    {
        detail::throwNotProvided("deployRun");
    }
    // deployRun with the project's name as the user chose it, which the run's history entry
    // shows from the start (the platform's own name replaces it when the run succeeds).
    virtual platform::EventStream<DeployEvent>
    deployRunNamed(DeployParams params, uint32_t siteId, QString /*remoteSiteName*/)
    {
        return deployRun(std::move(params), siteId);
    }
    // Newest first. The wire allows no site id; every caller passes one.
    virtual QCoro::Task<CoreList<DeployLogEntry>> deployLogList(std::optional<int32_t> /*siteId*/)
    {
        return detail::notProvided<CoreList<DeployLogEntry>>("deployLogList");
    }
    // Unfinished entries of the site started before registryStartMs become "interrupted".
    virtual QCoro::Task<uint64_t> deployLogMarkInterruptedStale(uint32_t /*siteId*/,
                                                                int64_t /*registryStartMs*/)
    {
        return detail::notProvided<uint64_t>("deployLogMarkInterruptedStale");
    }
    // Keeps the site's newest 100 entries.
    virtual QCoro::Task<uint64_t> deployLogPrune(uint32_t /*siteId*/)
    {
        return detail::notProvided<uint64_t>("deployLogPrune");
    }
    // PDF (module typst_v2). The core writes a new file under "cache/pdf/" of documentsPath
    // and answers its path; a refused page or a failed render is a CoreCallException.
    virtual QCoro::Task<PdfRenderResultBridge>
    compileTypstToPdfV2(QString /*documentsPath*/, QString /*markdown*/,
                        PdfRenderOptionsBridge /*options*/)
    {
        return detail::notProvided<PdfRenderResultBridge>("compileTypstToPdfV2");
    }

    // Sharing (module share). Post creates the note's share or updates it; Get answers the
    // share, absent when the note has none; both and Delete fail with a CoreCallException (for
    // example "Sharing service is not configured").
    virtual QCoro::Task<ShareResult> pavrinSharePost(QString /*docRoot*/, QString /*noteId*/)
    {
        return detail::notProvided<ShareResult>("pavrinSharePost");
    }
    virtual QCoro::Task<std::optional<ShareResult>> pavrinShareGet(QString /*noteId*/)
    {
        return detail::notProvided<std::optional<ShareResult>>("pavrinShareGet");
    }
    virtual QCoro::Task<void> pavrinShareDelete(QString /*noteId*/)
    {
        return detail::notProvided<void>("pavrinShareDelete");
    }

    // Notes exchange (module exchange). exportNotes answers the path of the zip archive the
    // core wrote under "cache/exports/"; importNotes reads a zip, a folder or one Markdown file.
    virtual QCoro::Task<QString> exportNotes(QString /*documentsPath*/,
                                             std::optional<ExportNotesOptions> /*options*/ = {})
    {
        return detail::notProvided<QString>("exportNotes");
    }
    virtual QCoro::Task<ImportNotesResult>
    importNotes(QString /*documentsPath*/, QString /*sourcePath*/,
                std::optional<ImportNotesOptions> /*options*/ = {})
    {
        return detail::notProvided<ImportNotesResult>("importNotes");
    }

    // Markdown. All but markdownToHtml are synchronous: they block the GUI thread.
    virtual QCoro::Task<QString> markdownToHtml(QString /*markdown*/)
    {
        return detail::notProvided<QString>("markdownToHtml");
    }
    // The fragment of the text analysed last (the one copied into the shared buffer).
    virtual MarkdownPreviewFragmentResult tryBuildMarkdownPreviewFragment()
    {
        detail::throwNotProvided("tryBuildMarkdownPreviewFragment");
    }
    // The shared highlight buffer's address; 0 when there is none.
    virtual int64_t getSharedBufferPtr() { detail::throwNotProvided("getSharedBufferPtr"); }
    // The size of the result written at the buffer's start; 0 or less: no result.
    virtual int32_t parseMarkdownHighlightBySharedBuffer(uint64_t /*byteLength*/,
                                                         uint32_t /*selectionStart*/,
                                                         uint32_t /*selectionEnd*/)
    {
        detail::throwNotProvided("parseMarkdownHighlightBySharedBuffer");
    }
    // Empty when contentHash is not the latest analysis's.
    virtual CursorContext getCursorContext(uint64_t /*contentHash*/, uint32_t /*start*/,
                                           uint32_t /*end*/)
    {
        detail::throwNotProvided("getCursorContext");
    }
    // (base, extent) of the node enclosing the selection; the smaller offset is sent first.
    // A stale contentHash fails with CoreCallException.
    virtual std::pair<int32_t, int32_t> expandToParentRangeU16(uint64_t /*contentHash*/,
                                                               uint32_t /*start*/,
                                                               uint32_t /*end*/)
    {
        detail::throwNotProvided("expandToParentRangeU16");
    }

    // Updates. Synchronous and sharing no state with other calls, so the update controller
    // runs it on a worker thread (hashing a large package would freeze the window); returns
    // when the package passes, otherwise raises CoreTextError with the core's text naming the
    // failed step. Wire order: path, digest, signature.
    virtual void verifyOtaArtifact(QString /*filePath*/, QString /*sha256Hex*/,
                                   QString /*signatureBase64*/)
    {
        detail::throwNotProvided("verifyOtaArtifact");
    }

    // Pictures (module img). The file to serve for an asset reference ("vesko://assets/" +
    // 12 hex digits + "." + extension) at a display width (absent for GIF and SVG): the
    // smallest thumbnail at least that wide, else the stored original; always a file inside
    // "uploads/" of documentsPath. Other addresses fail with CoreCallException.
    virtual QCoro::Task<QString> resolveImagePath(QString /*documentsPath*/, QString /*url*/,
                                                  std::optional<uint32_t> /*width*/)
    {
        return detail::notProvided<QString>("resolveImagePath");
    }
    // Joins the viewport shots "1.png"… in dir into the JPEG outputPath (heights in CSS
    // pixels); fails with CoreTextError carrying the core's text.
    virtual QCoro::Task<QString> stitchWebScreenshots(QString /*dir*/, QString /*outputPath*/,
                                                      float /*devicePixelRatio*/,
                                                      uint32_t /*totalHeight*/,
                                                      uint32_t /*viewportHeight*/)
    {
        return detail::notProvided<QString>("stitchWebScreenshots");
    }
    // Thumbnails 640, 1200 and 1600 px wide (those below the picture's width) of a picture
    // stored under "uploads/".
    virtual QCoro::Task<void> generateImageThumbnails(QString /*documentsPath*/,
                                                      QString /*imagePath*/)
    {
        return detail::notProvided<void>("generateImageThumbnails");
    }
    // The picture to keep for a staged picture: within 2048 on the shorter and 4096 on the
    // longer side, upright, in a format the preview shows; the input path when unchanged.
    virtual QCoro::Task<QString> resizeImage(QString /*path*/)
    {
        return detail::notProvided<QString>("resizeImage");
    }

    // Script commands. The built-in and the user's script commands with titles in the
    // language tag ("zh-CN", "en"); fails with CoreCallException (a malformed user file).
    virtual QCoro::Task<QList<CommandOne>> getCommands(QString /*documentsPath*/,
                                                       QString /*language*/)
    {
        return detail::notProvided<QList<CommandOne>>("getCommands");
    }
    // Runs a script against the editor behind `callback`; answers the script's result word.
    // Fails with CoreCallException (the script threw, or was stopped).
    virtual QCoro::Task<std::optional<QString>> runCommand(QString /*script*/,
                                                           TextCommandCallback /*callback*/)
    {
        return detail::notProvided<std::optional<QString>>("runCommand");
    }
};

} // namespace mirt::core_bridge
