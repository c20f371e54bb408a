#pragma once

#include <QColor>
#include <QPixmap>
#include <QString>
#include <QWidget>
#include <optional>

namespace mirt::commands {

// Draws a command's SVG icon at a size in one colour: "currentColor" in the drawing becomes
// the tint. Without a colour it takes the theme's on-surface-variant colour, else on-surface.
// Rendered pixmaps are cached per drawing, size, colour and pixel ratio.
class CommandIcon final : public QWidget {
    Q_OBJECT
public:
    CommandIcon(QString svg, int size, std::optional<QColor> color = std::nullopt,
                QWidget* parent = nullptr);

    void setSvg(const QString& svg);
    void setColor(std::optional<QColor> color);

    // The drawing tinted and rasterised; a null pixmap for an empty or broken drawing.
    [[nodiscard]] static QPixmap render(const QString& svg, int size, const QColor& color,
                                       qreal devicePixelRatio = 1.0);
    // The tint a colourless icon takes in `widget`'s theme.
    [[nodiscard]] static QColor defaultColor(const QWidget* widget);

    [[nodiscard]] QSize sizeHint() const override { return {m_size, m_size}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_svg;
    int m_size;
    std::optional<QColor> m_color;
};

} // namespace mirt::commands
