#pragma once

#include <QColor>
#include <QWidget>
#include <optional>

namespace mirt::ui_kit {

// A settings row's leading icon: an SVG document drawn as a silhouette in one colour, centred
// in a square of the theme's icon size. Without a colour of its own it takes the
// on-surface-variant colour.
class SettingsListTileLeadingIcon final : public QWidget {
    Q_OBJECT
public:
    explicit SettingsListTileLeadingIcon(QString svg, std::optional<QColor> color = std::nullopt,
                                         QWidget* parent = nullptr);

    void setColor(std::optional<QColor> color);
    [[nodiscard]] QColor effectiveColor() const;
    [[nodiscard]] const QString& svg() const { return m_svg; }

    [[nodiscard]] QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_svg;
    std::optional<QColor> m_color;
};

} // namespace mirt::ui_kit
