#pragma once

#include "editor/preview_sync/editor_viewport_sync_notifier.h"

#include <QJsonValue>
#include <QString>
#include <QVariant>
#include <QVariantMap>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

namespace mirt::editor {
class EditorPreviewSyncU16TopNotifier;
class EditorViewportSyncNotifier;
class PreviewDroveEditorAtNotifier;
class PreviewPanelOpenedTickNotifier;
class PreviewToEditorScrollNotifier;
} // namespace mirt::editor
namespace mirt::platform {
class Clock;
}

namespace mirt::preview {

// The preview's side of keeping an editor-attached preview and its editor at the same reading
// position. The editor's published position goes to the page; the page's reports become
// requests to the editor. After the preview moved the editor, the editor's top offset is
// ignored for 120 ms and its anchor for 400 ms, so a movement does not come back as an echo;
// the line the preview last asked for is not sent back however late the editor reports it.
class NotePreviewScrollSync final {
public:
    static constexpr std::chrono::milliseconds kTopOffsetHoldBack{120};
    static constexpr std::chrono::milliseconds kAnchorHoldBack{400};
    static constexpr int kSettleFrames = 3;

    struct Services {
        platform::Clock& clock;
        // Mounted, not closed, and the sync test passes.
        std::function<bool()> isSyncEnabled;
        std::function<bool()> isMounted;
        std::function<bool()> hasPage;
        std::function<QString()> currentText;
        // A live-preview wait is running (a newer fragment will run the pending sync again).
        std::function<bool()> isLiveTimerRunning;
        // Each may answer null once the state container is gone.
        std::function<editor::EditorViewportSyncNotifier*()> viewportPayload;
        std::function<editor::EditorPreviewSyncU16TopNotifier*()> u16Top;
        std::function<editor::PreviewToEditorScrollNotifier*()> toEditor;
        std::function<editor::PreviewDroveEditorAtNotifier*()> droveEditorAt;
        std::function<editor::PreviewPanelOpenedTickNotifier*()> openedTick;
        // Page calls; each may raise.
        std::function<QCoro::Task<QVariant>(QString script)> evaluate;
        std::function<QCoro::Task<void>(QString functionBody)> runAsync;
        // Completes after up to `count` frames.
        std::function<QCoro::Task<void>(int count)> waitFrames;
    };

    explicit NotePreviewScrollSync(Services services);
    ~NotePreviewScrollSync();

    // 1-based line of a UTF-16 offset (clamped to the text).
    [[nodiscard]] static int logicalLine1FromUtf16Offset(const QString& text, int offset);
    // Offset of the start of a 1-based line; the text length past the last line.
    [[nodiscard]] static int utf16OffsetForLogicalLine1(const QString& text, int line);
    // True, 1, or a text equal to "true" in any letter case.
    [[nodiscard]] static bool isTruthy(const QVariant& value);

    // The page's reports (the "previewScrollAnchor" and "previewScrollKnot" handlers); ignored
    // while the page waits to be synced to the editor, so that the editor leads at opening.
    void onScrollAnchor(const QJsonValue& firstArgument);
    void onScrollKnot(const QJsonValue& firstArgument);
    // Marks that the preview moves the editor now.
    void markDroveEditor();

    // The editor published a new viewport payload or top offset.
    void onViewportPayloadChanged();
    void onTopOffsetChanged();

    QCoro::Task<void> pushAnchorToPage(editor::EditorViewportSyncPayload payload);
    QCoro::Task<void> applyTopOffsetToPage(int offset);

    // The page will be synced to the editor once it holds content; until then it moves nothing.
    void setPending()
    {
        m_pending = true;
        m_requestedLine.reset();
    }
    [[nodiscard]] bool isPending() const { return m_pending; }
    QCoro::Task<void> runPending();

private:
    [[nodiscard]] bool droveWithin(std::chrono::milliseconds window) const;
    void requestEditorOffset(editor::PreviewToEditorScrollNotifier& toEditor, int offset);
    [[nodiscard]] bool isRequestedLine(int offset) const;
    QCoro::Task<void> applyInitialSync();
    [[nodiscard]] bool canSync() const;

    Services m_services;
    bool m_pending = false;
    // The last payload seen lay at an edge (its top offsets were held back meanwhile).
    bool m_lastPayloadAtEdge = false;
    // The 1-based line the preview last put at the editor's top, until the editor reports
    // another position.
    std::optional<int> m_requestedLine;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

} // namespace mirt::preview
