#pragma once

#include "core_bridge/markdown_records.h"
#include "core_bridge/share_result.h"
#include "notes/note_preview_args.h"
#include "preview/pdf_export_args.h"
#include "ui_kit/app_theme.h"

#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

class QToolButton;

namespace mirt::core_bridge {
class CoreLibApi;
}
namespace mirt::platform {
class Clock;
class FrameScheduler;
class NotifierBase;
class ProviderContainer;
} // namespace mirt::platform
namespace mirt::ui_kit {
class HorizontalEdgeDrawerScaffold;
class ModalOverlay;
class WebViewPopupMenuDismissCoordinator;
} // namespace mirt::ui_kit

namespace mirt::preview {

class NotePreviewLiveUpdater;
class NotePreviewOutline;
class NotePreviewScrollSync;
class PreviewOutlineNotifier;
class PreviewWebContent;
class PreviewWebPage;

// One note's Markdown shown in the shared preview web view, with its outline in a right edge
// drawer, a Back-to-top button and the More Actions menu. A routed preview shows a fixed text
// as a whole page; the panel beside the editor and the floating preview load the live shell
// once, then take the editor's text 300 ms after each change and keep their reading position
// in step with the editor.
class NotePreviewScreen final : public QWidget {
    Q_OBJECT
public:
    static constexpr int kWideMinWidth = 600;
    enum class MoreAction {
        exportPdf,
        screenshot,
        pavrinShare,
        pavrinUpdate,
        pavrinView,
        pavrinCopyLink,
        pavrinDelete
    };

    struct Services {
        platform::ProviderContainer& container;
        // Absent: the container's clock.
        platform::Clock* clock = nullptr;
        // Absent: the process's core.
        std::function<core_bridge::CoreLibApi&()> core;
        // The content hash of the editor's analysis of its current text (none before it has
        // analysed it); empty: live fragments are not checked against it.
        std::function<std::optional<uint64_t>()> latestContentHash;
        // The wide layout's preview panel is open, and the notifier of its changes.
        std::function<bool()> isDesktopPreviewOpen;
        platform::NotifierBase* desktopLayoutChanges = nullptr;
        // Leaves a routed preview; empty: no back button.
        std::function<void()> goBack;
        std::function<void(const PdfExportArgs&)> openPdfExport;
        // The full-page screenshot of this screen (NotePreviewScreenshot::run); it shows its own
        // messages. Empty: the entry is shown disabled.
        std::function<QCoro::Task<void>(NotePreviewScreen&)> captureScreenshot;
        // The documents root the core opened (sharing sends it; the site name is read there).
        std::function<QString()> documentsRoot;
        // Opens a web address in the in-app browser; empty: share addresses are not opened.
        std::function<void(const QString&)> openWebBrowser;
        // A preview of a note still without an id (a new one) takes the id the editor gives it
        // on its first save, read here each time `editorNoteChanges` changes. Empty: the id
        // stays as given.
        std::function<std::optional<QString>()> editorNoteId;
        platform::NotifierBase* editorNoteChanges = nullptr;
    };

    NotePreviewScreen(notes::NotePreviewArgs args, Services services, QWidget* parent = nullptr);
    ~NotePreviewScreen() override;

    [[nodiscard]] const notes::NotePreviewArgs& args() const { return m_args; }

    [[nodiscard]] PreviewOutlineNotifier& outline() const { return *m_outline; }
    [[nodiscard]] PreviewWebContent* webContent() const { return m_content; }
    [[nodiscard]] NotePreviewLiveUpdater& liveUpdater() const { return *m_live; }
    [[nodiscard]] NotePreviewScrollSync& scrollSync() const { return *m_sync; }
    [[nodiscard]] ui_kit::HorizontalEdgeDrawerScaffold* drawer() const { return m_scaffold; }
    [[nodiscard]] QToolButton* moreButton() const { return m_more; }
    [[nodiscard]] QToolButton* outlineButton() const { return m_outlineButton; }
    [[nodiscard]] QToolButton* backToTopButton() const { return m_backToTop; }
    [[nodiscard]] bool isCapturingScreenshot() const { return m_capturing; }
    // Closed by its host (a put-away floating preview stays alive but closed).
    [[nodiscard]] bool isClosed() const { return m_closed; }
    // The note as the screen shows it now: the editor's for an attached preview, else the
    // arguments'.
    [[nodiscard]] QString currentMarkdown() const;
    [[nodiscard]] QString currentTitle() const;
    // The brightness the page was last built for.
    [[nodiscard]] ui_kit::AppBrightness brightness() const { return m_brightness; }
    // The page in use: the screen's own, else the pool's.
    [[nodiscard]] PreviewWebPage* controller() const;
    // The sync test of this screen.
    [[nodiscard]] bool isScrollSyncEnabled() const;

    // The entries More Actions offers now, in order.
    [[nodiscard]] QList<MoreAction> moreActions() const;
    void openMoreMenu();
    void runMoreAction(MoreAction action);
    void exportPdf();
    // The full-page screenshot under this screen's progress dialog; a second start while one
    // runs does nothing.
    QCoro::Task<void> takeScreenshot();
    void openOutline();
    void backToTop();
    void handleOutlineItemTap(int index);
    void showErrorToast(const QString& text);

    // The note's share on the sharing service: none until the look-up at creation answers one.
    [[nodiscard]] const std::optional<core_bridge::ShareResult>& share() const { return m_share; }
    // The service's site as the user set it (the menu caption and the delete question).
    [[nodiscard]] QString shareSiteName() const;
    // Create and Update share: sends the note, then opens its address in the in-app browser.
    QCoro::Task<void> shareNote();
    void viewShare();
    void copyShareLink();
    // Asks first; afterwards the note has no share.
    QCoro::Task<void> deleteShare();
    // The progress dialog this screen shows now, or null.
    [[nodiscard]] ui_kit::ModalOverlay* loadingDialog() const;

signals:
    void shareChanged();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    [[nodiscard]] QString editorText() const;
    void onWebViewCreated(PreviewWebPage* page);
    void onLivePageReady(PreviewWebPage* page);
    void onEditorStateChanged();
    void onDesktopLayoutChanged();
    void announceFloating();
    void setFloatingActiveLater(bool active);
    void syncButtons();
    void placeBackToTop();
    QCoro::Task<QVariant> evaluate(QString script);
    QCoro::Task<void> runAsync(QString body, QVariantMap arguments = {});
    QCoro::Task<void> waitFrames(int count);
    [[nodiscard]] core_bridge::CoreLibApi& coreApi() const;
    QCoro::Task<void> loadShare();
    void adoptEditorNoteId();
    void setShare(std::optional<core_bridge::ShareResult> share);
    void showLoadingDialog(const QString& message);
    void hideLoadingDialog();
    void openWebBrowser(const QString& url);

    notes::NotePreviewArgs m_args;
    Services m_services;
    platform::Clock* m_clock;
    QPointer<platform::ProviderContainer> m_container;
    std::unique_ptr<PreviewOutlineNotifier> m_outline;
    std::unique_ptr<NotePreviewLiveUpdater> m_live;
    std::unique_ptr<NotePreviewScrollSync> m_sync;
    ui_kit::WebViewPopupMenuDismissCoordinator* m_popupMenuDismiss;
    platform::FrameScheduler* m_frames;
    ui_kit::HorizontalEdgeDrawerScaffold* m_scaffold = nullptr;
    PreviewWebContent* m_content = nullptr;
    QToolButton* m_more = nullptr;
    QToolButton* m_outlineButton = nullptr;
    QToolButton* m_backToTop = nullptr;
    QPointer<QWidget> m_openMenu;
    QPointer<PreviewWebPage> m_controller;
    QPointer<ui_kit::ModalOverlay> m_loadingDialog;
    std::optional<core_bridge::ShareResult> m_share;
    ui_kit::AppBrightness m_brightness = ui_kit::AppBrightness::light;
    QString m_lastEditorText;
    bool m_lastPreviewOpen = false;
    bool m_showBackToTop = false;
    bool m_capturing = false;
    bool m_floatingAnnounced = false;
    bool m_closed = false;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

} // namespace mirt::preview
