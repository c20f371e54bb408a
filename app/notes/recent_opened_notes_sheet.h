#pragma once

#include "notes/recent_opened_notes_content.h"

#include <QPointer>
#include <QWidget>
#include <functional>
#include <optional>
#include <qcoro/qcorotask.h>

namespace mirt::platform {
class ProviderContainer;
}
namespace mirt::ui_kit {
class ModalOverlay;
}

namespace mirt::notes {

// The narrow recent-notes switcher: a bottom sheet with rounded top corners and a drag handle,
// between 30 % and 95 % of the height it may take (half at first); dragging the handle resizes
// it, and dragging it below its smallest height closes it. It holds the switcher's content in
// its touch form: no close button and no focus taken at first.
class RecentOpenedNotesSheet final : public QWidget {
    Q_OBJECT
public:
    static constexpr double kMinExtent = 0.30;
    static constexpr double kMaxExtent = 0.95;
    static constexpr double kInitialExtent = 0.50;
    static constexpr int kHandleWidth = 40;
    static constexpr int kHandleHeight = 4;
    static constexpr int kHandleArea = 20;
    static constexpr double kCornerRadius = 16;

    // `contentOptions` need no onDismiss: the sheet closes its overlay.
    RecentOpenedNotesSheet(ui_kit::ModalOverlay* overlay,
                           RecentOpenedNotesContent::Options contentOptions,
                           QWidget* parent = nullptr);

    [[nodiscard]] RecentOpenedNotesContent* content() const { return m_content; }
    [[nodiscard]] double extent() const { return m_extent; }
    // The sheet's place at the bottom of the area it is shown in.
    [[nodiscard]] QRect placement(const QRect& area) const;
    void close();

    // Opens the sheet as the modal surface `recentOpenedSheet` over the window of `context`;
    // completes once it has closed.
    static QCoro::Task<void> show(QWidget* context, platform::ProviderContainer& ref,
                                  std::optional<QString> currentNoteId,
                                  std::function<QCoro::Task<void>(QString)> onSelected);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QPointer<ui_kit::ModalOverlay> m_overlay;
    RecentOpenedNotesContent* m_content;
    double m_extent = kInitialExtent;
    std::optional<double> m_dragStartY;
    double m_dragStartExtent = kInitialExtent;
};

} // namespace mirt::notes
