#pragma once

#include "ui_kit/adaptive_modal_scope.h"
#include "ui_kit/adaptive_modal_types.h"
#include "ui_kit/app_theme.h"
#include "ui_kit/modal_navigator.h"

#include <QList>
#include <QPointer>
#include <QWidget>
#include <optional>

class QVariantAnimation;

namespace mirt::ui_kit {

class ModalCompletion;
class ModalOverlay;

// The frame of one adaptive modal: a rounded dialog or a bottom sheet holding the modal's own
// page stack. Escape, a press on the barrier and the dismiss request all run one chain that
// first closes what lies on top (an open list, focus in a text field), then goes back a page,
// then closes the modal.
class AdaptiveModalSurface final : public QWidget, public AdaptiveModalScope {
    Q_OBJECT
public:
    static constexpr double kSheetInitialExtent = 0.92;
    static constexpr double kSheetMaxExtent = 0.95;
    static constexpr double kSheetMinExtent = 0.40;
    static constexpr int kSheetRevealMs = 200;

    AdaptiveModalSurface(bool isSheet, const AdaptiveModalOptions& options, const AppTheme& theme,
                         ModalRouteFactory routes, ModalCompletion* completion,
                         ModalOverlay* overlay);

    [[nodiscard]] ModalNavigator* navigator() const { return m_navigator; }

    void close(const QVariant& result = {}) override;
    [[nodiscard]] bool isSheet() const override { return m_isSheet; }

    // The Escape and back chain; `result` is handed on when it closes the modal.
    void runDismissChain(const QVariant& result = {});

    // Where the surface goes inside the overlay's rectangle.
    [[nodiscard]] QRect placement(const QRect& area) const;
    [[nodiscard]] double sheetExtent() const { return m_extent; }
    [[nodiscard]] double sheetMinExtent() const;

    [[nodiscard]] bool hasHeightForWidth() const override { return true; }
    [[nodiscard]] int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    [[nodiscard]] bool focusIsInEditableText() const;
    // Goes back a page, or closes with `result` on the first page, once the leave check agrees.
    void leaveTopPage(const QVariant& result);
    // Asks the leave check, then goes back a page (when `mayGoBack` and there is one) or closes.
    QCoro::Task<void> leaveAfterCheck(bool mayGoBack, QVariant result);
    [[nodiscard]] int handleAreaHeight() const;
    void updateNavigatorMask();

    bool m_isSheet;
    AdaptiveModalOptions m_options;
    AppTheme m_theme;
    ModalNavigator* m_navigator = nullptr;
    QPointer<ModalCompletion> m_completion;
    QPointer<ModalOverlay> m_overlay;
    // Transparent widgets over the rounded corners, so that scrolling under them repaints.
    QList<QWidget*> m_cornerGuards;
    // The dialog's top once placed, and the area it was placed in.
    mutable std::optional<int> m_dialogTop;
    mutable QRect m_dialogArea;
    bool m_painted = false;
    double m_extent = kSheetInitialExtent;
    double m_reveal = 1.0;
    QVariantAnimation* m_revealAnimation = nullptr;
    bool m_dragging = false;
    bool m_leaveCheckRunning = false;
    double m_dragStartY = 0;
    double m_dragStartExtent = 0;
};

} // namespace mirt::ui_kit
