#pragma once

#include "ui_kit/app_icons.h"

#include <QColor>
#include <QVariant>
#include <QWidget>
#include <optional>

namespace mirt::ui_kit {

// One entry of an AppPopupMenu: a row `popupMenuItemHeight` high that answers `value` when
// chosen, or a row that cannot be chosen (a section heading).
class AppPopupMenuItem final : public QWidget {
    Q_OBJECT
public:
    // Takes ownership of `content`, placed `horizontalPadding` in from both sides.
    AppPopupMenuItem(QWidget* content, QVariant value, bool choosable, int height,
                     int horizontalPadding = 0, QWidget* parent = nullptr);

    [[nodiscard]] const QVariant& value() const { return m_value; }
    // Choosable and enabled.
    [[nodiscard]] bool isChoosable() const { return m_choosable && isEnabled(); }
    [[nodiscard]] QWidget* content() const { return m_content; }
    // The keyboard or pointer highlight.
    void setHighlighted(bool highlighted);

    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] bool isHighlighted() const { return m_highlighted; }

signals:
    void chosen(const QVariant& value);
    // The pointer moved onto the row.
    void hovered();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    QWidget* m_content;
    QVariant m_value;
    bool m_choosable;
    int m_padding;
    bool m_highlighted = false;
};

// A menu row with an icon and a label on one line, in one colour: `iconColor` when given (the
// delete entries pass the error colour), else on-surface.
[[nodiscard]] AppPopupMenuItem* buildIconTextMenuItem(const QWidget* context, AppIcon icon,
                                                      const QString& label, QVariant value,
                                                      bool enabled = true,
                                                      std::optional<QColor> iconColor = {});
// A row that cannot be chosen and shows `child` (a heading inside a menu).
[[nodiscard]] AppPopupMenuItem* appPopupMenuItem(const QWidget* context, QWidget* child);

} // namespace mirt::ui_kit
