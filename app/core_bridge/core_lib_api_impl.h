/*
 * Turns calls on the CoreLibApi interface into operations sent over a CoreLibWire. A method picks
 * an Op, packs its arguments into an encoder and names a decoder for the reply; the wire does the
 * exchange. The return type shows the form of the call: a QCoro::Task for one later reply, an
 * EventStream for a series of events, a plain value or void for a call that is over when the
 * method returns. The wire reference is the only state, so results and paths are not remembered
 * between calls.
 */
#pragma once

#include "core_bridge/core_lib_api.h"
#include "core_bridge/core_lib_wire.h"

namespace mirt::core_bridge {

// The real core interface: each method writes its arguments in wire order and decodes the
// reply through CoreLibWire.
class CoreLibApiImpl final : public CoreLibApi {
public:
    // The wire is borrowed, not owned, so it has to outlive this object.
    explicit CoreLibApiImpl(CoreLibWire& wire) : m_wire(wire) {}

    // The path is not kept here. Methods that need it, such as importNotes and resolveImagePath,
    // take it again as an argument.
    QCoro::Task<void> initLibrary(QString documentsPath) override;
    QCoro::Task<QString> getTimeZone() override;
    QCoro::Task<uint32_t> rebuildSearchIndex() override;
    // A separate operation from rebuildSearchIndex; it answers with a bool of its own and needs no
    // Task from that call.
    QCoro::Task<bool> searchIndexRebuildInProgress() override;
    QCoro::Task<QString> localApiStart() override;

    QCoro::Task<NoteListOut> noteList(NoteListArgs args) override;
    // Takes the same argument record as noteList and returns the same result type, so a caller can
    // handle both lists with one piece of code.
    QCoro::Task<NoteListOut> noteSearch(NoteListArgs args, std::optional<QString> query) override;
    QCoro::Task<NoteListOut> noteListDeleted(std::optional<QString> cursor) override;
    QCoro::Task<NoteCreateOut> noteCreate(NoteCreateArgs args) override;
    QCoro::Task<NoteUpdateOut> noteUpdate(NoteUpdateArgs args) override;
    QCoro::Task<NoteDetail> noteDetailWithDevice(QString noteId, QString deviceName) override;
    // This method and the next two take a list, so a single note is passed as a list of one id.
    QCoro::Task<void> noteDelete(QStringList noteIds) override;
    QCoro::Task<void> noteDeletePermanent(QStringList noteIds) override;
    QCoro::Task<void> noteRestoreDelete(QStringList noteIds) override;
    QCoro::Task<void> noteMaskAsPinned(QString noteId, bool pinned) override;
    QCoro::Task<NoteCount> noteCount() override;

    QCoro::Task<SpaceListOut> spaceList() override;
    QCoro::Task<SpaceCreateOut> spaceCreate(QString name) override;
    QCoro::Task<void> spaceUpdate(QString id, QString name) override;
    QCoro::Task<void> spaceDelete(QString id) override;
    QCoro::Task<void> spaceUpdateOrder(QString movedId, std::optional<QString> prevId,
                                       std::optional<QString> nextId) override;

    QCoro::Task<TagListWithNoteCountOut> tagListWithNoteCount(std::optional<QString> parentId,
                                                              std::optional<QString> spaceId,
                                                              bool isDeleted) override;
    // Pages are chosen by number here, while noteListDeleted takes an optional text cursor.
    QCoro::Task<TagFlatListOut> tagFlatListWithNoteCount(std::optional<QString> spaceId,
                                                         bool isDeleted, uint32_t page) override;

    QCoro::Task<QString> exportNotes(QString documentsPath,
                                     std::optional<ExportNotesOptions> options) override;
    QCoro::Task<ImportNotesResult> importNotes(QString documentsPath, QString sourcePath,
                                               std::optional<ImportNotesOptions> options) override;
    QCoro::Task<ShareResult> pavrinSharePost(QString docRoot, QString noteId) override;
    QCoro::Task<std::optional<ShareResult>> pavrinShareGet(QString noteId) override;
    QCoro::Task<void> pavrinShareDelete(QString noteId) override;
    QCoro::Task<PdfRenderResultBridge> compileTypstToPdfV2(QString documentsPath,
                                                           QString markdown,
                                                           PdfRenderOptionsBridge options) override;
    QCoro::Task<PublishSiteListOut> publishSiteList() override;
    QCoro::Task<PublishSiteDetail> publishSiteGet(uint32_t siteId) override;
    QCoro::Task<PublishSiteListItem> publishSiteCreate(PublishSitePayload payload) override;
    // The id travels beside the payload and is not part of it, so publishSiteCreate can use the
    // same payload type.
    QCoro::Task<PublishSiteListItem> publishSiteUpdate(uint32_t siteId,
                                                       PublishSitePayload payload) override;
    QCoro::Task<void> publishSiteDelete(uint32_t siteId) override;
    QCoro::Task<QString> publishPreviewUrl(uint32_t siteId,
                                           std::optional<QString> themePackagePath) override;
    // Has no theme package parameter; a caller with a theme to pass has publishPreviewUrl or
    // publishPreviewColdRestart for it.
    QCoro::Task<QString> publishPreviewRestart(uint32_t siteId) override;
    QCoro::Task<QString> publishPreviewColdRestart(uint32_t siteId,
                                                   std::optional<QString> themePackagePath) override;
    QCoro::Task<void> publishPreviewStop() override;
    QCoro::Task<std::optional<QString>> publishPreviewLogPath() override;
    QCoro::Task<std::optional<QString>> publishExportLogPath() override;
    QCoro::Task<bool> publishDistHasArtifacts(uint32_t siteId) override;
    // The whole archive arrives as one QByteArray, so a large site takes up that much memory at
    // once.
    QCoro::Task<QByteArray> publishExportDistZipBytes(uint32_t siteId) override;
    QCoro::Task<void> publishExportCancel(uint32_t siteId) override;
    // To cancel an export, publishExportCancel is called as an operation of its own; the site id
    // is what the two calls have in common.
    platform::EventStream<ExportEvent> publishExportSiteStream(uint32_t siteId) override;
    // Deploy (core_lib_api_deploy.cpp).
    QCoro::Task<uint32_t> deployValidate(DeployParams params) override;
    QCoro::Task<CoreList<RemoteSite>> deployListRemoteSites(DeployParams params) override;
    // Yields events over time, unlike deployValidate, which gives one number through a Task.
    platform::EventStream<DeployEvent> deployRun(DeployParams params, uint32_t siteId) override;
    platform::EventStream<DeployEvent> deployRunNamed(DeployParams params, uint32_t siteId,
                                                      QString remoteSiteName) override;
    // The id type is signed and optional here, unlike the uint32_t of the other deploy methods, so
    // an unsigned id is converted on the way in.
    QCoro::Task<CoreList<DeployLogEntry>> deployLogList(std::optional<int32_t> siteId) override;
    QCoro::Task<uint64_t> deployLogMarkInterruptedStale(uint32_t siteId,
                                                        int64_t registryStartMs) override;
    QCoro::Task<uint64_t> deployLogPrune(uint32_t siteId) override;

    QCoro::Task<QString> markdownToHtml(QString markdown) override;
    // Goes through callSync, so the calling thread waits for the result. The same holds for
    // verifyOtaArtifact, getSharedBufferPtr, parseMarkdownHighlightBySharedBuffer,
    // getCursorContext and expandToParentRangeU16.
    MarkdownPreviewFragmentResult tryBuildMarkdownPreviewFragment() override;
    void verifyOtaArtifact(QString filePath, QString sha256Hex, QString signatureBase64) override;

    QCoro::Task<QString> resolveImagePath(QString documentsPath, QString url,
                                          std::optional<uint32_t> width) override;
    QCoro::Task<QString> stitchWebScreenshots(QString dir, QString outputPath,
                                              float devicePixelRatio, uint32_t totalHeight,
                                              uint32_t viewportHeight) override;
    QCoro::Task<void> generateImageThumbnails(QString documentsPath, QString imagePath) override;
    QCoro::Task<QString> resizeImage(QString path) override;
    // The value is handed on as the signed 64-bit number read from the reply; turning it into a
    // pointer is left to the caller.
    int64_t getSharedBufferPtr() override;
    // The text itself is not an argument: only its length and the two selection offsets are sent.
    int32_t parseMarkdownHighlightBySharedBuffer(uint64_t byteLength, uint32_t selectionStart,
                                                 uint32_t selectionEnd) override;
    // Takes a hash in place of the text, so the message stays small however long the content is.
    CursorContext getCursorContext(uint64_t contentHash, uint32_t start, uint32_t end) override;
    std::pair<int32_t, int32_t> expandToParentRangeU16(uint64_t contentHash, uint32_t start,
                                                       uint32_t end) override;
    QCoro::Task<QList<CommandOne>> getCommands(QString documentsPath, QString language) override;
    // The callback stays on this side. It is registered with the wire first, and the message
    // carries the script and a handle for the callback.
    QCoro::Task<std::optional<QString>> runCommand(QString script,
                                                   TextCommandCallback callback) override;

private:
    // Being a reference, it is set once by the constructor and cannot be pointed at another wire
    // later.
    CoreLibWire& m_wire;
};

} // namespace mirt::core_bridge
