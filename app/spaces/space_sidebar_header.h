#pragma once

#include "spaces/space_sidebar_layout.h"

#include <QWidget>

class QSvgRenderer;
class QToolButton;

namespace mirt::ui_kit {
class ElidedLabel;
}

namespace mirt::spaces {

// The product header at the top of the navigation sidebar: the logo, the product title and
// the settings button, shrinking with the column's width (SpaceSidebarLayout).
class SpaceSidebarHeader final : public QWidget {
    Q_OBJECT
public:
    explicit SpaceSidebarHeader(QWidget* parent = nullptr);

    // Re-reads the theme and texts.
    void refresh();

    [[nodiscard]] SpaceSidebarLayout currentLayout() const;
    [[nodiscard]] QRect logoRect() const;
    [[nodiscard]] ui_kit::ElidedLabel* titleLabel() const { return m_title; }
    [[nodiscard]] QToolButton* settingsButton() const { return m_settings; }

    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override;

signals:
    void settingsPressed();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void place();
    [[nodiscard]] int rowHeight() const;

    QSvgRenderer* m_logo;
    ui_kit::ElidedLabel* m_title;
    QToolButton* m_settings;
};

} // namespace mirt::spaces
