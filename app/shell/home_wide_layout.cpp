/*
 * Arranges the wide window as two nested splits: the outer one holds navigation, workspace and
 * preview, the inner one the note list and the editor. A change of the layout state, the language
 * or the widget's size leads to rebuild, whose passes ask the panel policy what fits and then
 * bring areas, limits and the navigation slide in line. Finished drags and the navigation toggle
 * go the other way: they write to the layout notifier, whose signal leads back to rebuild.
 * Starting the slide and closing panels for want of room wait for the frame scheduler and check
 * their conditions again when they run.
 */
#include "shell/home_wide_layout.h"

#include "editor/desktop_panel_visibility_policy.h"
#include "platform/frame_scheduler.h"
#include "platform/localized_text.h"
#include "platform/logging.h"
#include "shell/desktop_layout_notifier.h"
#include "shell/desktop_main_preview_area.h"
#include "shell/desktop_panel_layout_from_state.h"
#include "shell/publish_desktop_preview_host.h"
#include "shell/wide_editor_placeholder.h"
#include "shell/wide_panel_focus.h"
#include "ui_kit/desktop_panel_slide.h"
#include "ui_kit/desktop_split_view.h"
#include "ui_kit/web/web_view_pointer_bypass.h"

#include <QVBoxLayout>
#include <algorithm>
#include <exception>

namespace mirt::shell {

MIRT_LOGGING_CATEGORY(lcHomeWideLayout, "mirt.shell.home_wide_layout")

namespace {

using editor::DesktopPanelVisibilityPolicy;
using ui_kit::DesktopPanelSlide;
using ui_kit::DesktopSplitArea;

// Equals the two minimums below added together, 220 for the list and 450 for the editor. Change
// one and this must follow, or the outer split could grant the workspace less than the inner one
// needs.
constexpr double kWideWorkspaceMinWidth = 670;
constexpr double kWideNoteListMinWidth = 220;
constexpr double kWideNoteListMaxWidth = 480;
constexpr double kWideEditorMinWidth = 450;
constexpr double kWideNavigationMinWidth = 180;
constexpr double kWideNavigationMaxWidth = 360;
constexpr double kWidePreviewMinWidth = 280;
constexpr double kWidePreviewMaxWidth = 600;
// Slide values this close to an end count as that end.
constexpr double kWideSlideRestEpsilon = 0.0001;

// The stored width may lie outside the panel's limits, so it is brought into 180 to 360: a stored
// 500 gives 360, a stored 100 gives 180.
double wideNavigationTargetWidth(const DesktopLayoutState& state)
{
    return std::clamp(state.navigationWidth, kWideNavigationMinWidth, kWideNavigationMaxWidth);
}

// The editor lays its properties panel out inside its own area, so an inline panel is part
// of what the editor, and the workspace around it, must keep: its wanted width as far as the
// minimums of the other inline panels leave room, and never less than its own minimum.
// Without it the preview and the list keep their widths and the panel is pushed past the edge.
double propertiesReserve(const editor::DesktopLayoutResolution& resolution, bool navigationInline,
                         bool previewInline, double width)
{
    if (!resolution.propertiesInline)
        return 0;
    // What is left for the properties panel after the base width and the minimums of the side
    // panels that are inline. It can be negative in a narrow window.
    const double room = width - DesktopPanelVisibilityPolicy::kBaseWidth -
                        (navigationInline ? DesktopPanelVisibilityPolicy::kNavigationMinWidth : 0.0) -
                        (previewInline ? DesktopPanelVisibilityPolicy::kPreviewMinWidth : 0.0);
    // std::clamp needs its lower bound to be no greater than its upper one, so the upper bound is
    // raised to the panel's minimum when the room is smaller. The result is then exactly that
    // minimum.
    return std::clamp(resolution.propertiesWidth, DesktopPanelVisibilityPolicy::kPropertiesMinWidth,
                      std::max(DesktopPanelVisibilityPolicy::kPropertiesMinWidth, room));
}

} // namespace

// The notifier is kept by reference and read on every build, so it must outlive this widget. No
// build runs here: the first one comes with the show or resize event.
HomeWideLayout::HomeWideLayout(DesktopLayoutNotifier& layout, QWidget* navigation,
                               QWidget* noteList, QWidget* editor, QWidget* parent)
    : QWidget(parent), m_layout(layout), m_mainSplit(new ui_kit::DesktopSplitView(this)),
      m_workspaceSplit(new ui_kit::DesktopSplitView), m_editorHost(nullptr),
      m_previewArea(new DesktopMainPreviewArea), m_slide(new DesktopPanelSlide(this)),
      m_frames(new platform::FrameScheduler(this, this))
{
    setObjectName(QStringLiteral("HomeWideLayout"));
    if (editor == nullptr) {
        m_editorPlaceholder = new WideEditorPlaceholder;
        editor = m_editorPlaceholder;
    }
    m_editorHost = new PublishDesktopPreviewHost(editor);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(m_mainSplit);

    // While the panel slides, the sidebar is revealed at its least width rather than squeezed.
    if (navigation != nullptr && navigation->minimumWidth() < kWideNavigationMinWidth)
        navigation->setMinimumWidth(int(kWideNavigationMinWidth));
    m_mainSplit->setObjectName(QStringLiteral("HomeMainSplit"));
    m_mainSplit->setContent(kNavigationAreaId, navigation);
    m_mainSplit->setContent(kWorkspaceAreaId, m_workspaceSplit);
    m_mainSplit->setContent(kPreviewAreaId, m_previewArea);
    m_workspaceSplit->setObjectName(QStringLiteral("HomeWorkspaceSplit"));
    m_workspaceSplit->setContent(kNoteListAreaId, noteList);
    m_workspaceSplit->setContent(kEditorAreaId, m_editorHost);
    // The inner split has the same two areas for its whole life, so they are declared once here.
    // The outer split's areas depend on which panels fit and are declared by syncMainAreas
    // instead. The editor has a flex of 1 and no fixed size, so it takes the width the list
    // leaves.
    m_workspaceSplit->syncAreas({
        DesktopSplitArea{kNoteListAreaId, kWideNoteListMinWidth, kWideNoteListMaxWidth,
                         DesktopLayoutState::kDefaultNoteListWidth, std::nullopt},
        DesktopSplitArea{kEditorAreaId, kWideEditorMinWidth, std::nullopt, std::nullopt, 1.0},
    });

    // Web views would swallow a divider dragged across them.
    const auto bypassWebViews = [] { ui_kit::WebViewPointerBypass::enable(); };
    // Each dragStarted that turns the bypass on is paired with a dragEnded handler that turns it
    // off. Both splits need the pair, since either divider can cross a web view.
    connect(m_mainSplit, &ui_kit::DesktopSplitView::dragStarted, this, bypassWebViews);
    connect(m_workspaceSplit, &ui_kit::DesktopSplitView::dragStarted, this, bypassWebViews);
    connect(m_mainSplit, &ui_kit::DesktopSplitView::dragEnded, this, &HomeWideLayout::onMainDragEnded);
    connect(m_workspaceSplit, &ui_kit::DesktopSplitView::dragEnded, this,
            &HomeWideLayout::onWorkspaceDragEnded);

    m_panelFocus = new WidePanelFocus(this, navigation, noteList, m_editorHost, m_previewArea);

    connect(m_slide, &DesktopPanelSlide::ticked, this, &HomeWideLayout::applySlideTick);
    connect(m_slide, &DesktopPanelSlide::statusChanged, this, &HomeWideLayout::onSlideStatus);

    connect(&m_layout, &platform::NotifierBase::changed, this, &HomeWideLayout::rebuild);
    // The navigation notice is translated text held as a string, so a change of language needs a
    // build to produce it again.
    connect(&platform::ActiveLocalization::instance(), &platform::ActiveLocalization::changed, this,
            &HomeWideLayout::rebuild);
}

HomeWideLayout::~HomeWideLayout() = default;

bool HomeWideLayout::focusNextPrevChild(bool next)
{
    // The panel order gets the first say; Qt's own focus chain is used only when moveFocus reports
    // that it did not move.
    return m_panelFocus->moveFocus(next) || QWidget::focusNextPrevChild(next);
}

void HomeWideLayout::setNavigationSheetHooks(HomeNavigationSheetHooks hooks)
{
    m_sheetHooks = std::move(hooks);
}

void HomeWideLayout::setAutoCloseEnabled(bool enabled)
{
    if (m_autoCloseEnabled == enabled)
        return;
    m_autoCloseEnabled = enabled;
    // Builds at once, so that a window already too narrow when this is switched on is checked
    // without waiting for a resize.
    rebuild();
}

void HomeWideLayout::setEditorEmbeddable(bool embeddable)
{
    if (m_editorEmbeddable == embeddable)
        return;
    m_editorEmbeddable = embeddable;
    rebuild();
}

// The note has no effect on which panels fit, so it goes straight to its two followers without a
// rebuild.
void HomeWideLayout::setOpenedNoteId(const std::optional<QString>& noteId)
{
    m_previewArea->setNoteId(noteId);
    if (m_editorPlaceholder != nullptr)
        m_editorPlaceholder->setNoteId(noteId);
}

const DesktopLayoutState& HomeWideLayout::state() const
{
    return m_layout.state();
}

bool HomeWideLayout::isActive() const
{
    // Width counts as well as visibility: at 599 the widget is inactive even while it is shown, at
    // 600 it builds.
    return isVisible() && width() >= kMinWidth;
}

void HomeWideLayout::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    rebuild();
}

void HomeWideLayout::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Layout changes that arrived while hidden were ignored by rebuild, so showing the widget
    // catches up with the current state.
    rebuild();
}

void HomeWideLayout::rebuild()
{
    if (!isActive())
        return;
    // A change made while building (a slide reset, a closing) builds once more afterwards.
    if (m_building) {
        // Only a flag is kept, so several changes during one pass lead to a single further pass.
        m_buildAgain = true;
        return;
    }
    m_building = true;
    do {
        // Cleared before the pass, not after it, so that a change made during the pass is still
        // seen by the loop condition.
        m_buildAgain = false;
        runBuild();
    } while (m_buildAgain);
    m_building = false;
}

// One pass: check for panels to close, resolve what fits, then apply it. The check only schedules
// the closing, so this pass still lays the panels out by the policy's resolution. With the publish
// tab shown the check is skipped, because its side panels are hidden whatever the width.
void HomeWideLayout::runBuild()
{
    const DesktopLayoutState& layoutState = state();
    const double windowWidth = width();
    const bool publishTabShown = layoutState.listTab == DesktopListTab::publish;
    if (!publishTabShown)
        enforceAutoCloseOnResize(layoutState, windowWidth);
    const editor::DesktopLayoutResolution resolution =
        DesktopPanelVisibilityPolicy::resolve(desktopPanelLayoutFromState(layoutState), windowWidth);
    m_resolution = resolution;
    syncMainAreas(publishTabShown, layoutState, resolution);
    m_editorHost->setPublishTabShown(publishTabShown);
    m_editorHost->setEditorEmbeddable(m_editorEmbeddable);
    // The notice speaks only of width. When the publish tab hides a navigation panel that would
    // have fitted, the notice stays empty.
    setNavigationNotice(layoutState.isNavigationOpen && !resolution.navigationInline
                            ? platform::localized(
                                  "Navigation panel is temporarily hidden because the window is "
                                  "too narrow.",
                                  "窗口宽度不足，导航栏已临时收起。")
                            : QString());
}

void HomeWideLayout::setNavigationNotice(const QString& notice)
{
    if (m_editorPlaceholder != nullptr)
        m_editorPlaceholder->setNotice(notice);
    if (m_navigationNotice == notice)
        return;
    m_navigationNotice = notice;
    emit navigationNoticeChanged(notice);
}

void HomeWideLayout::enforceAutoCloseOnResize(const DesktopLayoutState& layoutState, double width)
{
    if (!m_autoCloseEnabled || m_autoCloseInFlight)
        return;
    if (!DesktopPanelVisibilityPolicy::resolveAutoCloseIntents(desktopPanelLayoutFromState(layoutState),
                                                               width)
             .closesAny())
        return;
    // Set before scheduling and cleared at the end of closePanelsWithoutRoom, so a run of resizes
    // within one frame queues one callback.
    m_autoCloseInFlight = true;
    m_frames->addPostFrameCallback([this] { closePanelsWithoutRoom(); });
}

void HomeWideLayout::closePanelsWithoutRoom()
{
    // Decided again on what holds after the frame: a width seen for one frame only (a window
    // still settling, a switch to the narrow layout, the publish tab) closes nothing.
    const bool stillApplies = isActive() && state().listTab != DesktopListTab::publish;
    const editor::DesktopAutoCloseDecision decision =
        stillApplies ? DesktopPanelVisibilityPolicy::resolveAutoCloseIntents(
                           desktopPanelLayoutFromState(state()), width())
                     : editor::DesktopAutoCloseDecision{};
    // The decision is taken once for all three panels, so closing one does not change the verdict
    // on the next. Each setter can trigger a rebuild; the in-flight flag is still set then, which
    // keeps that rebuild from queuing another closing. An exception is logged and the flag is
    // cleared all the same, so a later build can try again.
    try {
        if (decision.closePreview)
            m_layout.setPreviewOpen(false);
        if (decision.closeProperties)
            m_layout.setPropertiesOpen(false);
        if (decision.closeNavigation)
            m_layout.setNavigationOpen(false);
    } catch (...) {
        platform::Logging::logFailure(lcHomeWideLayout(),
                                      QStringLiteral("Closing the panel automatically failed:"),
                                      std::current_exception());
    }
    m_autoCloseInFlight = false;
}

// Works in a fixed order: choose the areas, declare them, refresh limits and sizes, then drive the
// slide. The slide comes last because its conditions ask whether the navigation area now exists.
void HomeWideLayout::syncMainAreas(bool publishTabShown, const DesktopLayoutState& layoutState,
                                   const editor::DesktopLayoutResolution& resolution)
{
    const bool navigationInline = !publishTabShown && resolution.navigationInline;
    const bool previewInline = !publishTabShown && resolution.previewInline;
    // The user wants the panel, but there is no room (or the publish tab is shown).
    const bool navigationSuppressed = layoutState.isNavigationOpen && !navigationInline;
    // The area outlives the open flag. After the user closes the panel, navigationInline is false
    // but the slide still stands near 1, so the area stays and can slide shut; it is dropped once
    // the slide rests at 0. A suppressed panel loses its area at once.
    const bool navigationPresent =
        !navigationSuppressed &&
        (navigationInline || m_slide->isAnimating() || m_slide->value() > kWideSlideRestEpsilon);

    // The same reserve is added to both minimums, which keeps the workspace minimum equal to list
    // plus editor. With a reserve of 300 they become 970 and 750, and 220 remains for the list.
    const double reserve = propertiesReserve(resolution, navigationInline, previewInline, width());
    const double workspaceMinimum = kWideWorkspaceMinWidth + reserve;
    const double editorMinimum = kWideEditorMinWidth + reserve;

    QList<DesktopSplitArea> wanted;
    // Enters with size 0 and a lower limit of 0, since the 180 minimum would make the panel appear
    // at once instead of sliding in.
    if (navigationPresent)
        wanted.append(DesktopSplitArea{kNavigationAreaId, 0, kWideNavigationMaxWidth, 0.0, std::nullopt});
    wanted.append(DesktopSplitArea{kWorkspaceAreaId, workspaceMinimum, std::nullopt, std::nullopt, 1.0});
    if (previewInline)
        wanted.append(DesktopSplitArea{kPreviewAreaId, kWidePreviewMinWidth, kWidePreviewMaxWidth,
                                       resolution.previewWidth, std::nullopt});
    m_mainSplit->syncAreas(wanted);

    if (const auto workspace = m_mainSplit->area(kWorkspaceAreaId); workspace && !workspace->flex)
        m_mainSplit->setAreaFlex(kWorkspaceAreaId, 1);
    // Set on each build, because the reserve can change with the window width or the properties
    // panel while the set of areas stays the same.
    m_mainSplit->setAreaLimits(kWorkspaceAreaId, workspaceMinimum, std::nullopt);

    m_workspaceSplit->setAreaLimits(kNoteListAreaId, kWideNoteListMinWidth, kWideNoteListMaxWidth);
    // A drag in progress owns the width until it ends.
    if (!m_workspaceSplit->isDragging() &&
        m_workspaceSplit->area(kNoteListAreaId)->size != layoutState.noteListWidth)
        m_workspaceSplit->setAreaSize(kNoteListAreaId, layoutState.noteListWidth);
    m_workspaceSplit->setAreaLimits(kEditorAreaId, editorMinimum, std::nullopt);
    if (!m_workspaceSplit->area(kEditorAreaId)->flex)
        m_workspaceSplit->setAreaFlex(kEditorAreaId, 1);

    if (const auto navigation = m_mainSplit->area(kNavigationAreaId)) {
        // Only a slide resting at its open end gets the real minimum and the stored width. In any
        // other position the width belongs to the slide, so it is worked out again from the slide
        // value, which also picks up a stored width changed midway.
        if (!m_slide->isAnimating() && m_slide->value() >= 1 - kWideSlideRestEpsilon) {
            m_mainSplit->setAreaLimits(kNavigationAreaId, kWideNavigationMinWidth, kWideNavigationMaxWidth);
            if (!m_mainSplit->isDragging() && navigation->size != layoutState.navigationWidth)
                m_mainSplit->setAreaSize(kNavigationAreaId, layoutState.navigationWidth);
        } else {
            applySlideTick(m_slide->value());
        }
    }
    if (m_mainSplit->hasArea(kPreviewAreaId))
        m_mainSplit->setAreaLimits(kPreviewAreaId, kWidePreviewMinWidth, kWidePreviewMaxWidth);

    // Drive the slide.
    if (navigationSuppressed) {
        // The area is already gone from the split, so there is nothing to animate. The slide is
        // put back so that the panel can slide in afresh when there is room again.
        m_slide->reset();
        return;
    }
    const bool areaExists = m_mainSplit->hasArea(kNavigationAreaId);
    if (navigationInline && areaExists) {
        // A fully closed slide starts only after the frame that holds the new area. One already
        // moving forward or completed matches neither branch and is left alone.
        if (m_slide->value() == 0 && m_slide->status() == DesktopPanelSlide::Status::dismissed)
            startSlideAfterFrame();
        else if (m_slide->status() == DesktopPanelSlide::Status::reverse)
            m_slide->forward(); // Reopened while closing: turn back from where it stands.
    } else if (!navigationInline && !layoutState.isNavigationOpen && areaExists &&
               m_slide->value() > 0 && m_slide->status() != DesktopPanelSlide::Status::reverse) {
        // Runs only when the user closed the panel; lack of room was handled above. Skipping a
        // slide already in reverse keeps further builds from restarting it.
        m_slide->reverse();
    }
}

void HomeWideLayout::startSlideAfterFrame()
{
    // The area was inserted at width 0 in this frame; the slide starts once that is drawn.
    if (m_slideStartPending)
        return;
    m_slideStartPending = true;
    // The panel may be closed or lose its room before the callback runs, so area, status and value
    // are checked again. The pending flag is cleared first, so a later build can schedule a new
    // start even if this one does nothing.
    m_frames->addPostFrameCallback([this] {
        m_slideStartPending = false;
        if (m_mainSplit->hasArea(kNavigationAreaId) &&
            m_slide->status() == DesktopPanelSlide::Status::dismissed &&
            m_slide->value() < kWideSlideRestEpsilon)
            m_slide->forward();
    });
}

// Turns the slide value into a width: where the curve gives 0.5 and the stored width is 240, the
// area becomes 120. That is below the resting minimum of 180, so the lower limit is opened to 0
// before the size is set. The clamp keeps the size in range even if the curve leaves 0 to 1.
void HomeWideLayout::applySlideTick(double value)
{
    if (!m_mainSplit->hasArea(kNavigationAreaId))
        return;
    const double target = wideNavigationTargetWidth(state());
    m_mainSplit->setAreaLimits(kNavigationAreaId, 0, kWideNavigationMaxWidth);
    m_mainSplit->setAreaSize(kNavigationAreaId,
                             std::clamp(DesktopPanelSlide::curve(value) * target, 0.0, kWideNavigationMaxWidth));
}

void HomeWideLayout::onSlideStatus()
{
    const DesktopPanelSlide::Status status = m_slide->status();
    // Stores the new status and yields the old one in one step. It tells a finished closing, which
    // goes from reverse to dismissed, from a slide that becomes dismissed in another way.
    const bool wasReversing = std::exchange(m_slideWasReversing, status == DesktopPanelSlide::Status::reverse);
    if (status == DesktopPanelSlide::Status::completed) {
        if (m_mainSplit->hasArea(kNavigationAreaId)) {
            // Ends the free range used while sliding: from here a drag cannot make the panel
            // narrower than 180.
            m_mainSplit->setAreaLimits(kNavigationAreaId, kWideNavigationMinWidth, kWideNavigationMaxWidth);
            m_mainSplit->setAreaSize(kNavigationAreaId, wideNavigationTargetWidth(state()));
        }
    } else if (status == DesktopPanelSlide::Status::dismissed && wasReversing) {
        // Closed: the next build drops the area.
        QMetaObject::invokeMethod(this, &HomeWideLayout::rebuild, Qt::QueuedConnection);
    }
}

// Stores the widths the drag left behind. A panel that is not shown has no area, and its
// remembered width stays as it was.
void HomeWideLayout::onMainDragEnded()
{
    ui_kit::WebViewPointerBypass::disable();
    if (const auto navigation = m_mainSplit->area(kNavigationAreaId); navigation && navigation->size)
        m_layout.setNavigationWidth(*navigation->size);
    if (const auto preview = m_mainSplit->area(kPreviewAreaId); preview && preview->size)
        m_layout.setPreviewWidth(*preview->size);
}

// Only the list's width is stored, as the editor flexes. Without this the next build would find
// the area's size different from the stored width and set it back.
void HomeWideLayout::onWorkspaceDragEnded()
{
    ui_kit::WebViewPointerBypass::disable();
    if (const auto list = m_workspaceSplit->area(kNoteListAreaId); list && list->size)
        m_layout.setNoteListWidth(*list->size);
}

void HomeWideLayout::handleNavigationToggle()
{
    // Comes first because the publish tab keeps the navigation panel out of the split, so opening
    // it there would show nothing.
    m_layout.ensureNotesTabBeforeNavigation();
    if (m_sheetHooks.isOpen && m_sheetHooks.isOpen()) {
        if (m_sheetHooks.requestDismiss)
            m_sheetHooks.requestDismiss();
        return;
    }
    // The stored flag decides, not what is on screen. A panel that is open but hidden for want of
    // room is closed here, which also clears its notice; the next toggle can then reach the sheet.
    if (state().isNavigationOpen) {
        m_layout.setNavigationOpen(false);
        return;
    }
    const editor::DesktopPanelLayout panels = desktopPanelLayoutFromState(state());
    const double windowWidth = width();
    qCDebug(lcHomeWideLayout).noquote() << DesktopPanelVisibilityPolicy::buildInlineDecisionDebugReport(
        panels, QStringLiteral("navigation"), windowWidth);
    // Asked before the flag is set, so a panel without room is never marked open by the toggle. If
    // no hook to show the sheet was given, nothing happens in that case.
    if (DesktopPanelVisibilityPolicy::wouldOpenNavigationInline(panels, windowWidth))
        m_layout.setNavigationOpen(true);
    else if (m_sheetHooks.show)
        m_sheetHooks.show();
}

} // namespace mirt::shell
