#pragma once

#include "notes/note_list_editor_link.h"
#include "notes/note_list_view.h"
#include "shell/desktop_layout_state.h"
#include "shell/desktop_list_tab_bar.h"
#include "shell/home_narrow_app_bar.h"
#include "shell/home_navigation_drawer.h"
#include "shell/navigation_sheet.h"
#include "shell/home_launch_sequence.h"
#include "spaces/filter_state.h"
#include "ui_kit/start_drawer_host.h"

#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

class QStackedLayout;
class QStackedWidget;

namespace mirt::editor_tools {
class NoteEditorSearchIndicatorNotifier;
}
namespace mirt::platform {
class FrameScheduler;
class ProviderContainer;
} // namespace mirt::platform

namespace mirt::shell {

class HomeLaunchEditor;
class PrivacyPolicyConsentGate;
class WideNoteEditorHost;

struct HomeScreenOptions {
    // Builds the navigation sidebar; `onNavigate` runs after the user chose where to go.
    using SidebarFactory = std::function<QWidget*(std::function<void()> onNavigate)>;
    // Builds the wide layout (600 px and more).
    using WideLayoutFactory = std::function<QWidget*()>;

    // Builds the wide layout's editor area; the real note editor when empty.
    using WideEditorFactory = std::function<QWidget*()>;

    SidebarFactory buildSidebar;
    WideLayoutFactory buildWideLayout;
    WideEditorFactory buildWideEditor;
    // The note editor as the launch sees it; the real one when empty.
    std::shared_ptr<HomeLaunchEditor> launchEditor;
    // Steps of the launch sequence to replace (tests); empty ones take the real service.
    HomeLaunchSequence::Services launch;
};

// The screen of the root route: the narrow layout (app bar, drawer with the navigation
// sidebar, the note list or the publish list, the list tab bar) below 600 px, the wide layout
// from 600 px, chosen at every build. It runs the launch sequence once after its first frame,
// keeps the note list with the filter and the publish list with the list tab, owns the
// navigation sheet of the wide layout and reports its width to the layout hand-off
// coordinator once per frame.
class HomeScreen final : public QWidget, public ui_kit::StartDrawerHost {
    Q_OBJECT
public:
    static constexpr double kWideWidth = 600;

    explicit HomeScreen(platform::ProviderContainer& container, HomeScreenOptions options = {},
                        QWidget* parent = nullptr);
    ~HomeScreen() override;

    [[nodiscard]] bool isWideLayout() const { return m_wideShown; }
    [[nodiscard]] QWidget* narrowLayout() const { return m_narrow; }
    [[nodiscard]] QWidget* wideLayout() const { return m_wide; }
    [[nodiscard]] HomeNarrowAppBar* narrowAppBar() const { return m_appBar; }
    [[nodiscard]] HomeNavigationDrawer* drawer() const { return m_drawer; }
    [[nodiscard]] notes::NoteListView* noteListView() const { return m_noteList; }
    [[nodiscard]] DesktopListTabBar* listTabBar() const { return m_tabBar; }
    [[nodiscard]] QStackedWidget* narrowBody() const { return m_body; }
    [[nodiscard]] platform::FrameScheduler& frameScheduler() const { return *m_frame; }
    [[nodiscard]] HomeLaunchSequence& launchSequence() { return m_launch; }
    [[nodiscard]] editor_tools::NoteEditorSearchIndicatorNotifier& searchIndicator() const
    {
        return *m_searchIndicator;
    }
    // Automatic closing of panels may run (the window is ready and has drawn once).
    [[nodiscard]] bool autoCloseEnabled() const { return m_autoCloseEnabled; }
    [[nodiscard]] std::optional<double> lastScreenWidth() const { return m_lastScreenWidth; }

    // The navigation sheet (wide windows without room for the inline panel).
    QCoro::Task<void> showNavigationSheet(QWidget* context);
    void requestDismissNavigationSheet();
    [[nodiscard]] bool isNavigationSheetOpen() const { return m_isNavigationSheetOpen; }
    [[nodiscard]] NavigationSheet* navigationSheet() const { return m_navigationSheet; }
    // The navigation toggle of the wide layout: the inline panel when it fits, else the sheet.
    void toggleNavigation();
    // What "new note" does here: nothing in the trash, a blank note wide, "/note/new" narrow.
    void createNote();
    // The window's width changed (also called by the window's resize).
    void onWindowMetricsChanged(double windowWidth);

    // StartDrawerHost: the narrow layout's drawer.
    [[nodiscard]] bool hasStartDrawer() const override;
    void closeStartDrawer() override;
    void openStartDrawer();

protected:
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void connectHolders();
    void build();
    void showNarrow();
    void showWide();
    [[nodiscard]] QWidget* buildNarrowLayout();
    [[nodiscard]] QWidget* buildWideLayout();
    [[nodiscard]] notes::NoteListView* buildNoteListView();
    [[nodiscard]] notes::NoteListEditorLink noteListEditorLink() const;
    [[nodiscard]] QWidget* buildSidebar(std::function<void()> onNavigate);
    void syncNarrowBody();
    [[nodiscard]] double windowWidth() const;
    void onListTabChanged();
    void onFilterChanged();
    QCoro::Task<void> awaitWindowReady();

    platform::ProviderContainer& m_container;
    HomeScreenOptions m_options;
    std::unique_ptr<editor_tools::NoteEditorSearchIndicatorNotifier> m_searchIndicator;
    std::shared_ptr<HomeLaunchEditor> m_launchEditor;
    std::unique_ptr<PrivacyPolicyConsentGate> m_consentGate;
    platform::FrameScheduler* m_frame;
    HomeLaunchSequence m_launch;
    QStackedLayout* m_stack;
    QPointer<QWidget> m_narrow;
    QPointer<QWidget> m_wide;
    QPointer<WideNoteEditorHost> m_wideEditor;
    QPointer<HomeNarrowAppBar> m_appBar;
    QPointer<HomeNavigationDrawer> m_drawer;
    QPointer<QStackedWidget> m_body;
    QPointer<notes::NoteListView> m_noteList;
    QPointer<DesktopListTabBar> m_tabBar;
    QPointer<QWidget> m_watchedWindow;
    QPointer<NavigationSheet> m_navigationSheet;
    std::function<void()> m_closeNavigationSheet;
    std::optional<double> m_lastScreenWidth;
    double m_buildWidth = 0;
    DesktopListTab m_lastListTab = DesktopListTab::notes;
    spaces::FilterState m_lastFilter;
    bool m_wideShown = false;
    bool m_layoutChosen = false;
    bool m_isNavigationSheetOpen = false;
    bool m_navigationSheetCloseRequested = false;
    bool m_autoCloseEnabled = false;
    bool m_firstLoadScheduled = false;
    bool m_shownOnce = false;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

} // namespace mirt::shell
