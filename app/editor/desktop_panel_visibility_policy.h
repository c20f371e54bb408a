#pragma once

#include "editor/desktop_auto_close_decision.h"
#include "editor/desktop_layout_resolution.h"
#include "editor/desktop_panel_layout.h"

#include <QString>
#include <optional>

namespace mirt::editor {

// Decides which side panels of the wide layout fit beside the note list and the editor at a
// window width. Pure: every answer is a function of the layout and the width alone, cheap
// enough to ask at every layout pass.
//
// The note list and the editor keep kBaseWidth for themselves; what is left is granted, in
// this order, to the properties panel, the navigation sidebar and the preview, each needing
// its minimum. Opening a closed panel asks more: the editor must also keep kEditorComfortReserve
// beside the new panel, so a panel that is already open survives narrower windows than one
// would open at.
class DesktopPanelVisibilityPolicy final {
public:
    static constexpr double kBaseWidth = 670;
    static constexpr double kEditorComfortReserve = 550;
    static constexpr double kNoteListMinWidth = 220;
    static constexpr double kNoteListMaxWidth = 480;
    static constexpr double kPropertiesMinWidth = 200;
    static constexpr double kPropertiesMaxWidth = 420;
    static constexpr double kNavigationMinWidth = 180;
    static constexpr double kNavigationMaxWidth = 360;
    static constexpr double kPreviewMinWidth = 280;
    static constexpr double kPreviewMaxWidth = 600;

    DesktopPanelVisibilityPolicy() = delete;

    [[nodiscard]] static DesktopLayoutResolution resolve(const DesktopPanelLayout& layout,
                                                         double containerWidth);
    // Open panels that have no room, deciding after each closing what the next one gets:
    // closing the preview frees nothing (it is served last), closing the properties panel
    // frees its room for the navigation sidebar.
    [[nodiscard]] static DesktopAutoCloseDecision
    resolveAutoCloseIntents(const DesktopPanelLayout& layout, double containerWidth);

    // Whether the panel, were the user to open it now, would be shown inline rather than as
    // a sheet.
    [[nodiscard]] static bool wouldOpenNavigationInline(const DesktopPanelLayout& layout,
                                                        double containerWidth);
    [[nodiscard]] static bool wouldOpenPropertiesInline(const DesktopPanelLayout& layout,
                                                        double containerWidth);
    [[nodiscard]] static bool wouldOpenPreviewInline(const DesktopPanelLayout& layout,
                                                     double containerWidth);

    // The reasoning behind the matching wouldOpen…Inline answer, for the debug output;
    // `panel` is "navigation", "properties" or "preview".
    [[nodiscard]] static QString buildInlineDecisionDebugReport(const DesktopPanelLayout& layout,
                                                                const QString& panel,
                                                                double containerWidth);

private:
    // One evaluation of opening a closed panel.
    struct ToggleInlineDecision {
        bool finalDecisionInline = false;
        QString panel;
        double containerWidth = 0;
        double panelMinWidth = 0;
        double panelMaxWidth = 0;
        bool canShowInlineByResolve = false;
        DesktopLayoutResolution assumedResolve;
        double editorWidthBeforeOpen = 0;
        double editorComfortReserved = 0;
        double availableForPanel = 0;
    };
    // A known panel: the layout with it open, and its width range.
    struct PanelMeta {
        DesktopPanelLayout assumedLayout;
        double maxWidth = 0;
        double minWidth = 0;
    };

    [[nodiscard]] static double clampPropertiesWidth(double width);
    [[nodiscard]] static double clampPreviewWidth(double width);
    [[nodiscard]] static double estimateEditorWidth(const DesktopPanelLayout& layout,
                                                    double containerWidth);
    [[nodiscard]] static ToggleInlineDecision
    evaluateToggleInline(const DesktopPanelLayout& assumedLayout,
                         const DesktopPanelLayout& currentLayout, const QString& panel,
                         double containerWidth, double panelMaxWidth, double panelMinWidth);
    [[nodiscard]] static std::optional<PanelMeta> panelMeta(const QString& panel,
                                                            const DesktopPanelLayout& layout);
    [[nodiscard]] static bool wouldOpenInline(const QString& panel,
                                              const DesktopPanelLayout& layout,
                                              double containerWidth);
};

} // namespace mirt::editor
