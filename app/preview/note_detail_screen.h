#pragma once

#include "editor/editor_leave_intent.h"
#include "editor/editor_ui_restore_request.h"
#include "editor/note_editor_screen.h"
#include "notes/editor_ui_state.h"

#include <QPointer>
#include <QVariantMap>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

class QKeyEvent;
class QStackedWidget;
class QToolButton;

namespace mirt::editor {
class EditorStateNotifier;
class NoteEditorHeaderTitle;
class NoteEditorNotifier;
class NoteEditorSaveButton;
} // namespace mirt::editor
namespace mirt::editor_tools {
class NoteEditorSearchIndicatorNotifier;
class NoteEditorSearchIndicatorTitleBinding;
} // namespace mirt::editor_tools
namespace mirt::platform {
class ProviderContainer;
}
namespace mirt::ui_kit {
class HorizontalEdgeDrawerScaffold;
class RoutePageAppBar;
} // namespace mirt::ui_kit

namespace mirt::preview {

// The page of the route "note/:noteId" on narrow windows: the note editor under the page's own
// app bar. It owns the editor's view state and in-note search holders, loads the note (or
// starts a blank one) after its first frame, shows the search in the title while a keyword is
// set, closes an open properties drawer before the page itself, and on leaving decides whether
// the wide layout takes the note over.
class NoteDetailScreen final : public QWidget {
    Q_OBJECT
public:
    static constexpr double kHandoffMinWidth = 600;
    static inline const QString kOpenRecentNotes = QStringLiteral("editor.cmd.open_recent_notes");
    static inline const QString kToggleDrawer =
        QStringLiteral("editor.cmd.toggle_properties_drawer");

    // The note work of applying the route's id; the application's by default, fakes in tests.
    struct Operations {
        std::function<QCoro::Task<void>()> startBlankNoteSession;
        std::function<QCoro::Task<void>()> clearLastEditorSession;
        std::function<QCoro::Task<void>(QString noteId)> setLastEditor;
        std::function<void(std::optional<QString> noteId)> setOpenedNoteId;
        std::function<std::optional<QString>()> openedNoteId;
        std::function<QCoro::Task<bool>(QString noteId)> loadNote;
        // Waits for the recent-notes file work already queued, then reloads the list.
        std::function<QCoro::Task<void>()> refreshRecentNotes;
        // The saved view state of a recently opened note; none when it has none.
        std::function<std::optional<notes::EditorUiState>(QString noteId)> recentEditorState;
        std::function<void(QString name, QVariantMap data)> trackEvent;
    };

    struct Environment {
        platform::ProviderContainer& container;
        Operations operations;
        // The open note's state (title, trash state, save state); null: a page without one.
        editor::NoteEditorNotifier* noteState = nullptr;
        // The editor screen's services for this page, given the page's search holder. Empty:
        // the page shows no editor (tests of the page's own rules).
        std::function<editor::NoteEditorScreen::Environment(
            editor_tools::NoteEditorSearchIndicatorNotifier&)>
            editorEnvironment;
        // Joins the page's editor to the application's palette and note commands.
        std::function<void(editor::NoteEditorContent&, QWidget* page)> wireEditor;
        // Asks the navigator to remove this page (the leave rules already allowed it).
        std::function<void()> closePage;
        // The wide layout's hand-over counter.
        std::function<void()> tickHandoff;
        // Whether shared text is being turned into a note right now.
        std::function<bool()> isShareProcessing;
        // The application window's width; empty: this page's window.
        std::function<double()> windowWidth;
        // Where the page's commands go; empty: the application's command bus.
        std::function<void(const QString&)> dispatch;
    };

    // `noteId` none: a new note with the source "new_note".
    NoteDetailScreen(Environment environment, std::optional<QString> noteId, QString source,
                     QWidget* parent = nullptr);
    ~NoteDetailScreen() override;

    // The route handed the page another note or source; an unchanged one changes nothing.
    void setConfiguration(std::optional<QString> noteId, QString source);

    // The back arrow (and the system back): closes an open properties drawer instead of the
    // page; true when the page may close.
    bool requestClose();
    // What the back arrow does: the drawer first, then the page. The back keys (Escape that
    // nothing inside takes, Alt+Left, the platform's Back) do the same.
    void goBack();
    // Alt+Left, the platform's Back chord or its Back key.
    [[nodiscard]] static bool isBackKey(const QKeyEvent& event);
    // The page has left the navigator: hands the note to the wide layout or back to the list.
    void onRoutePopConfirmed();
    // The hand-over rule: a window at least 600 wide with an opened note.
    [[nodiscard]] static bool shouldHandOver(double windowWidth,
                                             const std::optional<QString>& openedNoteId);
    // The application's note work.
    [[nodiscard]] static Operations defaultOperations(platform::ProviderContainer& container);

    [[nodiscard]] const std::optional<QString>& noteId() const { return m_noteId; }
    [[nodiscard]] const QString& source() const { return m_source; }
    [[nodiscard]] bool isLoading() const { return m_isLoading; }
    [[nodiscard]] const std::optional<editor::EditorUiRestoreRequest>& restoreRequest() const
    {
        return m_restoreRequest;
    }
    [[nodiscard]] qint64 restoreGeneration() const { return m_restoreGeneration; }
    [[nodiscard]] editor::EditorStateNotifier& editorState() const { return *m_editorState; }
    [[nodiscard]] editor_tools::NoteEditorSearchIndicatorNotifier& searchIndicator() const
    {
        return *m_searchIndicator;
    }
    [[nodiscard]] bool isSearchActive() const;
    [[nodiscard]] ui_kit::RoutePageAppBar* appBar() const { return m_appBar; }
    [[nodiscard]] editor::NoteEditorHeaderTitle* headerTitle() const { return m_headerTitle; }
    [[nodiscard]] QWidget* searchTitle() const { return m_searchTitle; }
    [[nodiscard]] QToolButton* backButton() const { return m_back; }
    [[nodiscard]] QToolButton* infoButton() const { return m_info; }
    [[nodiscard]] editor::NoteEditorSaveButton* saveButton() const { return m_save; }
    [[nodiscard]] editor::NoteEditorScreen* editor() const { return m_editor; }
    [[nodiscard]] ui_kit::HorizontalEdgeDrawerScaffold* drawer() const { return m_drawer; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void scheduleApply();
    QCoro::Task<void> applyRouteNoteId(std::optional<QString> noteId, QString source);
    void setLoading(bool loading);
    void refresh();
    void dispatch(const QString& commandId);
    void toggleDrawer();
    [[nodiscard]] double windowWidth() const;
    [[nodiscard]] std::optional<int> selectedMatchIndex() const;

    Environment m_env;
    std::optional<QString> m_noteId;
    QString m_source;
    // Held here for the page's life; the editor reads them until it goes.
    std::unique_ptr<editor::EditorStateNotifier> m_editorState;
    std::unique_ptr<editor_tools::NoteEditorSearchIndicatorNotifier> m_searchIndicator;
    bool m_isLoading = true;
    std::optional<editor::EditorUiRestoreRequest> m_restoreRequest;
    qint64 m_restoreGeneration = 0;
    bool m_drawerOpenAtLastBuild = false;
    bool m_closed = false;

    ui_kit::RoutePageAppBar* m_appBar = nullptr;
    QToolButton* m_back = nullptr;
    editor::NoteEditorHeaderTitle* m_headerTitle = nullptr;
    QWidget* m_searchTitle = nullptr;
    editor_tools::NoteEditorSearchIndicatorTitleBinding* m_searchBinding = nullptr;
    editor::NoteEditorSaveButton* m_save = nullptr;
    QToolButton* m_info = nullptr;
    QStackedWidget* m_body = nullptr;
    QWidget* m_loadingPage = nullptr;
    editor::NoteEditorScreen* m_editor = nullptr;
    ui_kit::HorizontalEdgeDrawerScaffold* m_drawer = nullptr;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

} // namespace mirt::preview
