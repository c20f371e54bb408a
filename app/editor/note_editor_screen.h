#pragma once

#include "editor/desktop_panel_layout.h"
#include "editor/note_editor_content.h"
#include "editor/note_editor_tools.h"

#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

class QLabel;
class QStackedWidget;

namespace mirt::commands {
class CommandPaletteHostNotifier;
}
namespace mirt::core_bridge {
class CoreLibApi;
}
namespace mirt::platform {
class Clock;
class NotifierBase;
class ProviderContainer;
} // namespace mirt::platform
namespace mirt::ui_kit {
class DesktopOverlayFocusRestore;
class DesktopSplitView;
} // namespace mirt::ui_kit

namespace mirt::editor {

class EditorStateNotifier;
class NoteEditorNotifier;
class NoteEditorSideSheet;
class NoteEditorTitleBar;

// The wide layout's note editor: the title bar over one of four states (loading, a load error,
// the empty state, the editor), the editor split from the properties panel as far as the panel
// policy lets it be inline. It follows the opened note (a failed load goes back to the
// previous one, with one toast per note every 3 seconds), turns the shell's properties and
// preview toggle requests into inline panels or side sheets, and opens and closes the command
// palette. Keeps one editor content view for its whole life.
class NoteEditorScreen final : public QWidget {
    Q_OBJECT
public:
    static constexpr int kWideMinWidth = 600;
    static constexpr double kMainMinWidth = 450;
    static inline const QString kMainAreaId = QStringLiteral("panel_editor_main");
    static inline const QString kPropertiesAreaId = QStringLiteral("panel_editor_properties");

    enum class ViewState { loading, error, empty, editing };
    enum class SheetKind { preview, properties };

    // The palette overlay of the command system: shows it over `context`, calls `onOpened`
    // just before it shows, and completes when it has closed. `requestEditorFocus` is what the
    // overlay calls to give the focus back to the editor.
    using ShowCommandPalette = std::function<QCoro::Task<void>(
        QWidget* context, std::function<void()> onOpened, std::function<void()> requestEditorFocus)>;

    // What the application hands the screen: the note, the shell's layout and toggle requests,
    // and the panels and overlay of layers above the editor.
    struct Environment {
        platform::ProviderContainer& container;
        platform::Clock& clock;
        NoteEditorNotifier& noteState;
        core_bridge::CoreLibApi* core = nullptr;
        NoteEditorToolsFactory toolsFactory;
        // The desktop formatting row (see NoteEditorContent::Services).
        std::function<QWidget*(commands::EditorCommandManager&, std::function<void(const QString&)>,
                               QWidget*)>
            buildDesktopToolbar;
        // Narrow windows on touch screens: the keyboard accessory under the body (the editor
        // tools'). Empty: none.
        std::function<QWidget*(NoteEditorContent&, QWidget*)> buildTouchAccessory;
        // The shell's persisted layout, the notifier that tells its changes, and its setters.
        std::function<DesktopPanelLayout()> panelLayout;
        platform::NotifierBase* panelLayoutChanges = nullptr;
        std::function<void(bool)> setPropertiesOpen;
        std::function<void(bool)> setPreviewOpen;
        std::function<void(double)> setPropertiesWidth;
        // Counters of the shell: each change is one request.
        platform::NotifierBase* propertiesToggleRequests = nullptr;
        platform::NotifierBase* previewToggleRequests = nullptr;
        platform::NotifierBase* handoffRestoreTicks = nullptr;
        // A divider drag of the split begins and ends (web views ignore the pointer meanwhile).
        std::function<void()> onSplitDragStarted;
        std::function<void()> onSplitDragEnded;
        // Passed on to the content view.
        std::function<bool()> isPreviewSyncEnabled;
        std::function<void(double)> requestPreviewPanel;
        std::function<void(const QString&)> openNoteRoute;
        // The properties panel and the preview; empty: a plain page stands in.
        std::function<QWidget*(EditorStateNotifier&)> buildPropertiesPanel;
        std::function<QWidget*()> buildPreviewPanel;
        // A palette owner that opens, closes and restores focus itself; when given it takes the
        // toggle and `showCommandPalette` is not used.
        std::function<void()> togglePalette;
        // Empty (and no `togglePalette`): the palette cannot open.
        ShowCommandPalette showCommandPalette;
        std::function<void()> closeCommandPalette;
        // Where commands go; empty: the application's command bus.
        std::function<void(const QString&)> dispatch;
        // The title bar's in-note search indicator over the open editor, made as a child of the
        // parent given; it reports whether it takes the title's place. Empty or null: none.
        std::function<QWidget*(NoteEditorContentController&, std::function<void(bool)> onActiveChanged,
                               QWidget* parent)>
            buildSearchTitle;
        // The narrow note page's properties drawer toggle; empty: none.
        std::function<void()> toggleDrawer;
    };

    struct Inputs {
        // The host's editor view state; none: the screen's own.
        EditorStateNotifier* editorStateProvider = nullptr;
        // Shown at the end of the title bar while the navigation panel has no room.
        QString narrowWindowNotice;
        // Set by the narrow note page, which loads the note itself and shows its own app bar:
        // the screen then neither follows the opened-note id nor shows its title bar.
        bool isRoutePage = false;
        // The route page's note id (none: a new note) and its latest restore request.
        std::optional<QString> routeNoteId;
        std::optional<EditorUiRestoreRequest> uiRestoreRequest;
    };

    NoteEditorScreen(Environment environment, Inputs inputs, QWidget* parent = nullptr);
    ~NoteEditorScreen() override;

    void setNarrowWindowNotice(const QString& notice);
    // The route page's newest restore request (each carries a higher token).
    void setUiRestoreRequest(std::optional<EditorUiRestoreRequest> request);

    [[nodiscard]] ViewState viewState() const { return m_viewState; }
    [[nodiscard]] NoteEditorTitleBar* titleBar() const { return m_titleBar; }
    [[nodiscard]] NoteEditorContent* content() const { return m_content; }
    [[nodiscard]] ui_kit::DesktopSplitView* split() const { return m_split; }
    [[nodiscard]] EditorStateNotifier& editorState() const;
    [[nodiscard]] std::optional<SheetKind> activeSheetKind() const { return m_activeSheetKind; }
    [[nodiscard]] NoteEditorSideSheet* activeSheet() const;
    [[nodiscard]] bool isCommandPaletteOpen() const { return m_isCommandPaletteOpen; }
    [[nodiscard]] bool isOpeningCommandPalette() const { return m_isOpeningCommandPalette; }
    [[nodiscard]] const std::optional<QString>& effectiveNoteId() const { return m_effectiveNoteId; }

    // The palette toggle (the title bar's button and the application's palette command).
    void toggleCommandPalette();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void onWindowMetricsChanged();
    [[nodiscard]] double windowWidth() const;
    [[nodiscard]] bool isWide() const { return windowWidth() >= kWideMinWidth; }
    [[nodiscard]] DesktopPanelLayout layout() const;
    void dispatch(const QString& commandId);
    void rebuild();
    void syncSplit();
    void onOpenedNoteIdChanged();
    QCoro::Task<void> followOpenedNote(std::optional<QString> previous, QString next);
    void onPropertiesToggle();
    void onPreviewToggle();
    // A sheet of the panel closes, an open inline panel closes; else the panel opens inline
    // where the window has room for it, in a sheet where not.
    void togglePanel(SheetKind kind);
    void onHandoffTick();
    QCoro::Task<void> showAdaptiveSheet(QWidget* content, SheetKind kind);
    void requestDismissActiveSheet();
    QCoro::Task<void> openCommandPalette();
    void closeCommandPalette();
    [[nodiscard]] QWidget* buildStatePage(const QString& objectName, bool withIcon);

    Environment m_env;
    Inputs m_inputs;
    std::unique_ptr<EditorStateNotifier> m_fallbackEditorState;
    NoteEditorTitleBar* m_titleBar;
    QStackedWidget* m_body;
    QWidget* m_loadingPage;
    QWidget* m_errorPage;
    QLabel* m_errorText = nullptr;
    QWidget* m_emptyPage;
    ui_kit::DesktopSplitView* m_split;
    NoteEditorContent* m_content = nullptr;
    ViewState m_viewState = ViewState::editing;
    std::optional<QString> m_openedNoteId;
    std::optional<QString> m_effectiveNoteId;
    std::optional<SheetKind> m_activeSheetKind;
    QPointer<NoteEditorSideSheet> m_sheet;
    bool m_isDismissingSheet = false;
    int m_lastMetricsWidth = -1;
    QPointer<QWidget> m_watchedWindow;
    bool m_isCommandPaletteOpen = false;
    bool m_isOpeningCommandPalette = false;
    std::unique_ptr<ui_kit::DesktopOverlayFocusRestore> m_paletteFocusRestore;
    // Held by the state container, which may go first.
    QPointer<commands::CommandPaletteHostNotifier> m_paletteHost;
    std::shared_ptr<const std::function<void()>> m_boundTogglePalette;
    bool m_wasBlankSession = true;
    bool m_startsBlankNote = false;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

} // namespace mirt::editor
