#pragma once

#include <QPointer>
#include <QWidget>

namespace mirt::ui_kit {

// The layer that edge drawers and other page-level overlays draw into: the nearest scope above
// a widget. The frame has one for the whole application; pages that stand over others (the
// note, preview, PDF export, web browser and site preview pages) have their own, so that a
// drawer opened inside such a page draws above that page and goes with it.
class OverlayPortalScope final : public QWidget {
    Q_OBJECT
public:
    // Shows `child` filling the scope; overlays added later are stacked above it.
    explicit OverlayPortalScope(QWidget* child, QWidget* parent = nullptr);

    [[nodiscard]] QWidget* child() const { return m_child; }

    // Marks a widget that is not a scope itself (a frame host) as one.
    static void mark(QWidget* widget);
    [[nodiscard]] static bool isScope(const QWidget* widget);
    // The nearest scope of `widget` (the widget itself included); null when there is none.
    [[nodiscard]] static QWidget* of(const QWidget* widget);

    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QPointer<QWidget> m_child;
};

} // namespace mirt::ui_kit
