/*
 * Grants side panels their room from a width budget and derives the other answers from that grant.
 * resolve is the core: the auto-close decision repeats it as panels drop out, and the would-open
 * questions run it on a copy of the layout with the panel open. Those questions then also measure
 * the editor's width in the current layout. The debug report goes through the same evaluation as
 * the answers, so the two cannot drift apart. No state is kept between calls.
 */
#include "editor/desktop_panel_visibility_policy.h"

#include <QStringList>
#include <algorithm>

namespace mirt::editor {

namespace {

// These names select the panel in panelMeta and evaluateToggleInline, and callers of the debug
// report pass them as text. The match is exact, including case.
const QString kNavigationPanel = QStringLiteral("navigation");
const QString kPropertiesPanel = QStringLiteral("properties");
const QString kPreviewPanel = QStringLiteral("preview");

// Rounded to one decimal, so a width of 279.96 prints as 280.0 although it is below a minimum of
// 280.
QString panelPolicyNumber(double value)
{
    return QString::number(value, 'f', 1);
}

QString panelPolicyFlag(bool value)
{
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

} // namespace

// Panels are granted by their minimum, not their stored width. At 1100 with all three open, the
// budget of 430 falls to 230 after properties and to 50 after navigation, so the preview is
// refused.
DesktopLayoutResolution DesktopPanelVisibilityPolicy::resolve(const DesktopPanelLayout& layout,
                                                              double containerWidth)
{
    DesktopLayoutResolution result;
    // Also catches widths that are not numbers.
    if (!(containerWidth >= kBaseWidth))
        return result;
    double budget = containerWidth - kBaseWidth;
    if (layout.isPropertiesOpen && budget >= kPropertiesMinWidth) {
        result.propertiesInline = true;
        budget -= kPropertiesMinWidth;
    }
    // A refused panel does not end the round. At 860 the budget of 190 is too small for properties
    // (200) but still admits navigation (180).
    if (layout.isNavigationOpen && budget >= kNavigationMinWidth) {
        result.navigationInline = true;
        budget -= kNavigationMinWidth;
    }
    if (layout.isPreviewOpen && budget >= kPreviewMinWidth) {
        result.previewInline = true;
        budget -= kPreviewMinWidth;
    }
    if (result.propertiesInline)
        result.propertiesWidth = clampPropertiesWidth(layout.propertiesWidth);
    if (result.previewInline) {
        // The room that was left when the preview was granted its minimum.
        const double room = std::min(budget + kPreviewMinWidth, kPreviewMaxWidth);
        // The room is at least the preview's minimum, since the grant left the budget at zero or
        // more. At 1400 with all panels open, 70 remains after the grant, so the room is 350 and a
        // stored width of 360 is cut to 350.
        result.previewWidth = std::min(clampPreviewWidth(layout.previewWidth), room);
    }
    return result;
}

// Works on a copy with the refused panels switched off one by one, while the open flags are read
// from the original layout. At 860 with all three open, preview and properties are closed and
// navigation stays. Below kBaseWidth resolve grants nothing, so each open panel is closed.
DesktopAutoCloseDecision
DesktopPanelVisibilityPolicy::resolveAutoCloseIntents(const DesktopPanelLayout& layout,
                                                      double containerWidth)
{
    DesktopAutoCloseDecision decision;
    DesktopPanelLayout remaining = layout;
    DesktopLayoutResolution resolution = resolve(remaining, containerWidth);
    decision.closePreview = layout.isPreviewOpen && !resolution.previewInline;
    if (decision.closePreview) {
        remaining.isPreviewOpen = false;
        resolution = resolve(remaining, containerWidth);
    }
    decision.closeProperties = layout.isPropertiesOpen && !resolution.propertiesInline;
    if (decision.closeProperties) {
        remaining.isPropertiesOpen = false;
        resolution = resolve(remaining, containerWidth);
    }
    decision.closeNavigation = layout.isNavigationOpen && !resolution.navigationInline;
    return decision;
}

bool DesktopPanelVisibilityPolicy::wouldOpenNavigationInline(const DesktopPanelLayout& layout,
                                                             double containerWidth)
{
    return wouldOpenInline(kNavigationPanel, layout, containerWidth);
}

bool DesktopPanelVisibilityPolicy::wouldOpenPropertiesInline(const DesktopPanelLayout& layout,
                                                             double containerWidth)
{
    return wouldOpenInline(kPropertiesPanel, layout, containerWidth);
}

bool DesktopPanelVisibilityPolicy::wouldOpenPreviewInline(const DesktopPanelLayout& layout,
                                                          double containerWidth)
{
    return wouldOpenInline(kPreviewPanel, layout, containerWidth);
}

// Shared by the three public questions, so they differ only in the panel name. An unknown name
// answers false.
bool DesktopPanelVisibilityPolicy::wouldOpenInline(const QString& panel,
                                                   const DesktopPanelLayout& layout,
                                                   double containerWidth)
{
    const std::optional<PanelMeta> meta = panelMeta(panel, layout);
    if (!meta)
        return false;
    // The maximum goes before the minimum here. Both are doubles, so swapping them would still
    // compile.
    return evaluateToggleInline(meta->assumedLayout, layout, panel, containerWidth, meta->maxWidth,
                                meta->minWidth)
        .finalDecisionInline;
}

QString DesktopPanelVisibilityPolicy::buildInlineDecisionDebugReport(
    const DesktopPanelLayout& layout, const QString& panel, double containerWidth)
{
    const std::optional<PanelMeta> meta = panelMeta(panel, layout);
    if (!meta)
        return QStringLiteral("[layout-debug] unknown panel=\"%1\"").arg(panel);
    // When resolve already refuses the panel, the evaluation stops early and the editor and
    // available widths below print as 0.0.
    const ToggleInlineDecision d = evaluateToggleInline(meta->assumedLayout, layout, panel,
                                                        containerWidth, meta->maxWidth,
                                                        meta->minWidth);
    const QStringList lines{
        QStringLiteral("[layout-debug][%1] toggle inline decision").arg(d.panel),
        QStringLiteral("- containerWidth: ") + panelPolicyNumber(d.containerWidth),
        QStringLiteral("- panelRange(min~max): ") + panelPolicyNumber(d.panelMinWidth) +
            QStringLiteral(" ~ ") + panelPolicyNumber(d.panelMaxWidth),
        QStringLiteral("- canShowInlineByResolve: ") + panelPolicyFlag(d.canShowInlineByResolve),
        QStringLiteral("- assumedResolve: nav=") + panelPolicyFlag(d.assumedResolve.navigationInline) +
            QStringLiteral(", properties=") + panelPolicyFlag(d.assumedResolve.propertiesInline) +
            QStringLiteral(", preview=") + panelPolicyFlag(d.assumedResolve.previewInline),
        QStringLiteral("- editorWidthBeforeOpen: ") + panelPolicyNumber(d.editorWidthBeforeOpen),
        QStringLiteral("- editorComfortReserved(editorMin + margin): ") +
            panelPolicyNumber(d.editorComfortReserved),
        QStringLiteral("- availableForPanel: ") + panelPolicyNumber(d.availableForPanel),
        QStringLiteral("- panelMinNeeded: ") + panelPolicyNumber(d.panelMinWidth),
        QStringLiteral("- finalDecisionInline: ") + panelPolicyFlag(d.finalDecisionInline),
        QStringLiteral("---"),
    };
    return lines.join(QLatin1Char('\n'));
}

// A stored width outside the range is pulled to its nearest end: 100 becomes 200 and 900 becomes
// 420.
double DesktopPanelVisibilityPolicy::clampPropertiesWidth(double width)
{
    return std::clamp(width, kPropertiesMinWidth, kPropertiesMaxWidth);
}

double DesktopPanelVisibilityPolicy::clampPreviewWidth(double width)
{
    return std::clamp(width, kPreviewMinWidth, kPreviewMaxWidth);
}

// What the editor gets after the note list and the panels that are really inline. A panel that is
// open but refused by resolve costs nothing. Navigation takes its stored width, clamped here
// because the resolution carries none for it.
double DesktopPanelVisibilityPolicy::estimateEditorWidth(const DesktopPanelLayout& layout,
                                                         double containerWidth)
{
    const DesktopLayoutResolution resolution = resolve(layout, containerWidth);
    double used = std::clamp(layout.noteListWidth, kNoteListMinWidth, kNoteListMaxWidth);
    if (resolution.navigationInline)
        used += std::clamp(layout.navigationWidth, kNavigationMinWidth, kNavigationMaxWidth);
    if (resolution.propertiesInline)
        used += resolution.propertiesWidth;
    if (resolution.previewInline)
        used += resolution.previewWidth;
    return std::max(containerWidth - used, 0.0);
}

// Two tests must pass: resolve grants the panel in the assumed layout, and the editor's width in
// the current layout can spare the panel's minimum beyond the comfort reserve. Opening the preview
// in the default layout at 1400 leaves 1400 - 240 - 220 = 940, minus 550 is 390, enough for 280.
// At 1250 resolve still agrees, but only 240 is available, so the answer is no.
DesktopPanelVisibilityPolicy::ToggleInlineDecision DesktopPanelVisibilityPolicy::evaluateToggleInline(
    const DesktopPanelLayout& assumedLayout, const DesktopPanelLayout& currentLayout,
    const QString& panel, double containerWidth, double panelMaxWidth, double panelMinWidth)
{
    ToggleInlineDecision d;
    d.panel = panel;
    d.containerWidth = containerWidth;
    d.panelMinWidth = panelMinWidth;
    d.panelMaxWidth = panelMaxWidth;
    d.assumedResolve = resolve(assumedLayout, containerWidth);
    if (panel == kNavigationPanel)
        d.canShowInlineByResolve = d.assumedResolve.navigationInline;
    else if (panel == kPropertiesPanel)
        d.canShowInlineByResolve = d.assumedResolve.propertiesInline;
    else if (panel == kPreviewPanel)
        d.canShowInlineByResolve = d.assumedResolve.previewInline;
    if (!d.canShowInlineByResolve)
        return d;
    // Measured before opening, so the panel is expected to be closed in currentLayout. If it were
    // already inline, its width would be deducted here and its minimum asked for again.
    d.editorWidthBeforeOpen = estimateEditorWidth(currentLayout, containerWidth);
    d.editorComfortReserved = kEditorComfortReserve;
    d.availableForPanel = std::max(d.editorWidthBeforeOpen - kEditorComfortReserve, 0.0);
    d.finalDecisionInline = d.availableForPanel >= panelMinWidth;
    return d;
}

std::optional<DesktopPanelVisibilityPolicy::PanelMeta>
DesktopPanelVisibilityPolicy::panelMeta(const QString& panel, const DesktopPanelLayout& layout)
{
    // A copy of the caller's layout in which just the asked panel's flag is set, so the other
    // panels compete for room as they do now.
    PanelMeta meta{layout, 0, 0};
    if (panel == kNavigationPanel) {
        meta.assumedLayout.isNavigationOpen = true;
        meta.maxWidth = kNavigationMaxWidth;
        meta.minWidth = kNavigationMinWidth;
    } else if (panel == kPropertiesPanel) {
        meta.assumedLayout.isPropertiesOpen = true;
        meta.maxWidth = kPropertiesMaxWidth;
        meta.minWidth = kPropertiesMinWidth;
    } else if (panel == kPreviewPanel) {
        meta.assumedLayout.isPreviewOpen = true;
        meta.maxWidth = kPreviewMaxWidth;
        meta.minWidth = kPreviewMinWidth;
    } else {
        return std::nullopt;
    }
    return meta;
}

} // namespace mirt::editor
