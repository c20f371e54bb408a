#pragma once

#include "editor/desktop_layout_resolution.h"

#include <QString>
#include <QWidget>
#include <functional>
#include <optional>

namespace mirt::platform {
class FrameScheduler;
} // namespace mirt::platform

namespace mirt::ui_kit {
class DesktopPanelSlide;
class DesktopSplitView;
} // namespace mirt::ui_kit

namespace mirt::shell {

class DesktopLayoutNotifier;
struct DesktopLayoutState;
class DesktopMainPreviewArea;
class PublishDesktopPreviewHost;
class WideEditorPlaceholder;
class WidePanelFocus;

// What the home screen does with its navigation sheet, which the wide layout opens when the
// window has no room for the inline navigation panel.
struct HomeNavigationSheetHooks {
    std::function<bool()> isOpen;
    // Opens the sheet (the home screen waits for it to close; the panel flag stays false).
    std::function<void()> show;
    std::function<void()> requestDismiss;
};

// The home screen at 600 logical pixels and more: the optional navigation panel, the
// workspace (note list beside the editor) and the optional preview panel, side by side in two
// resizable splits whose widths are remembered in the desktop layout.
//
// It follows the desktop layout holder by itself: every change of the layout, the width or the
// inputs below re-runs the wide build, which decides with the panel policy which panels fit,
// keeps the split areas in step (replacing them only when the set of panels changes), slides
// the navigation panel open and shut, and, once the window is ready, closes panels that no
// longer fit after the frame. Nothing runs while it is hidden (the narrow layout is shown); its
// areas, dragged widths and slide survive until it is shown again.
class HomeWideLayout final : public QWidget {
    Q_OBJECT
public:
    static inline const QString kNavigationAreaId = QStringLiteral("panel_navigation");
    static inline const QString kWorkspaceAreaId = QStringLiteral("panel_workspace");
    static inline const QString kPreviewAreaId = QStringLiteral("panel_preview");
    static inline const QString kNoteListAreaId = QStringLiteral("panel_note_list");
    static inline const QString kEditorAreaId = QStringLiteral("panel_editor_workspace");
    // Narrower than this the home screen shows its narrow layout and this one does nothing.
    static constexpr int kMinWidth = 600;

    // Takes ownership of the three contents. Without an `editor`, a WideEditorPlaceholder
    // stands in and is fed the opened note and the navigation notice.
    HomeWideLayout(DesktopLayoutNotifier& layout, QWidget* navigation, QWidget* noteList,
                   QWidget* editor = nullptr, QWidget* parent = nullptr);
    ~HomeWideLayout() override;

    void setNavigationSheetHooks(HomeNavigationSheetHooks hooks);
    // Set once the window is ready: only then are panels closed for want of room.
    void setAutoCloseEnabled(bool enabled);
    // False while a page of the narrow layout is still on top: the editor area stays empty.
    void setEditorEmbeddable(bool embeddable);
    // The note the preview (and the stand-in editor) follows.
    void setOpenedNoteId(const std::optional<QString>& noteId);

    // The navigation toggle: closes the navigation sheet when it is open, else closes the
    // panel when it is open, else opens it inline when it would fit, else opens the sheet.
    void handleNavigationToggle();

    // The wide build; runs by itself on every change, public for the home screen's own
    // rebuilds.
    void rebuild();

    // Shown in the editor's toolbar while the user wants the navigation panel but the window
    // has no room for it; empty otherwise.
    [[nodiscard]] QString navigationNotice() const { return m_navigationNotice; }
    [[nodiscard]] const editor::DesktopLayoutResolution& resolution() const { return m_resolution; }
    [[nodiscard]] bool isAutoCloseInFlight() const { return m_autoCloseInFlight; }

    [[nodiscard]] ui_kit::DesktopSplitView* mainSplit() const { return m_mainSplit; }
    [[nodiscard]] ui_kit::DesktopSplitView* workspaceSplit() const { return m_workspaceSplit; }
    [[nodiscard]] ui_kit::DesktopPanelSlide* navigationSlide() const { return m_slide; }
    [[nodiscard]] platform::FrameScheduler* frameScheduler() const { return m_frames; }
    [[nodiscard]] PublishDesktopPreviewHost* editorHost() const { return m_editorHost; }
    [[nodiscard]] DesktopMainPreviewArea* previewArea() const { return m_previewArea; }
    // The stand-in editor; null when an editor was given.
    [[nodiscard]] WideEditorPlaceholder* editorPlaceholder() const { return m_editorPlaceholder; }
    // The keyboard's path through the panels (Tab, Ctrl+Tab, F6).
    [[nodiscard]] WidePanelFocus* panelFocus() const { return m_panelFocus; }

signals:
    void navigationNoticeChanged(const QString& notice);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    // Tab goes on from one panel to the next in their order on screen.
    bool focusNextPrevChild(bool next) override;

private:
    [[nodiscard]] bool isActive() const;
    [[nodiscard]] const DesktopLayoutState& state() const;
    void runBuild();
    void enforceAutoCloseOnResize(const DesktopLayoutState& state, double width);
    void closePanelsWithoutRoom();
    void syncMainAreas(bool publishTabShown, const DesktopLayoutState& state,
                       const editor::DesktopLayoutResolution& resolution);
    void applySlideTick(double value);
    void onSlideStatus();
    void startSlideAfterFrame();
    void onMainDragEnded();
    void onWorkspaceDragEnded();
    void setNavigationNotice(const QString& notice);

    DesktopLayoutNotifier& m_layout;
    ui_kit::DesktopSplitView* m_mainSplit;
    ui_kit::DesktopSplitView* m_workspaceSplit;
    PublishDesktopPreviewHost* m_editorHost;
    DesktopMainPreviewArea* m_previewArea;
    WideEditorPlaceholder* m_editorPlaceholder = nullptr;
    ui_kit::DesktopPanelSlide* m_slide;
    WidePanelFocus* m_panelFocus = nullptr;
    platform::FrameScheduler* m_frames;
    HomeNavigationSheetHooks m_sheetHooks;
    editor::DesktopLayoutResolution m_resolution;
    QString m_navigationNotice;
    bool m_autoCloseEnabled = false;
    bool m_autoCloseInFlight = false;
    bool m_editorEmbeddable = true;
    bool m_slideStartPending = false;
    bool m_building = false;
    bool m_buildAgain = false;
    bool m_slideWasReversing = false;
};

} // namespace mirt::shell
