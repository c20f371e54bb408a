#pragma once

#include <QColor>
#include <QList>
#include <QMarginsF>
#include <QWidget>

class QToolButton;

namespace mirt::ui_kit {
class ElidedLabel;
}

namespace mirt::spaces {

// The header of a sidebar section: a title cut with an ellipsis and compact buttons at the
// end, each shown from its own width on. Below 48 pixels the header is a 4-pixel gap.
class SidebarSectionHeader final : public QWidget {
    Q_OBJECT
public:
    static constexpr int kCollapsedHeight = 4;

    SidebarSectionHeader(const QString& title, QMarginsF padding, QWidget* parent = nullptr);

    void setTitle(const QString& title, const QColor& color);
    // Adds a button at the end, shown from `minWidth` on while `wanted`.
    void addButton(QToolButton* button, double minWidth, bool wanted = true);
    void setButtonWanted(QToolButton* button, bool wanted);

    [[nodiscard]] ui_kit::ElidedLabel* titleLabel() const { return m_title; }
    [[nodiscard]] bool isCollapsed() const;

    [[nodiscard]] int heightForWidth(int width) const override;
    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    struct Button {
        QToolButton* button;
        double minWidth;
        bool wanted;
    };
    void place();
    [[nodiscard]] int fullHeight() const;

    ui_kit::ElidedLabel* m_title;
    QMarginsF m_padding;
    QList<Button> m_buttons;
};

} // namespace mirt::spaces
