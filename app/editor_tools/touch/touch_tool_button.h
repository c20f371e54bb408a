#pragma once

#include <QString>
#include <QToolButton>
#include <optional>

namespace mirt::editor_tools {

// A 40 × 40 icon button of the touch toolbars: the icon at 20, the label as tooltip, drawn in
// the accent colour when highlighted (40 % while disabled), else in the theme's icon colour.
// It never takes the keyboard focus, so the editor keeps its caret.
class TouchToolButton final : public QToolButton {
    Q_OBJECT
public:
    static constexpr int kSize = 40;
    static constexpr int kIconSize = 20;

    explicit TouchToolButton(QWidget* parent = nullptr);

    // `svg`: the drawing; English and Chinese labels.
    void setContent(const QString& svg, const QString& english, const QString& chinese,
                    bool highlighted, int iconSize = kIconSize);
    // A colour of its own instead of the highlight rule.
    void setTint(std::optional<QColor> tint);
    [[nodiscard]] bool isHighlighted() const { return m_highlighted; }
    [[nodiscard]] QString svg() const { return m_svg; }

protected:
    void changeEvent(QEvent* event) override;

private:
    void restyle();
    void retranslate();

    QString m_svg;
    QString m_english;
    QString m_chinese;
    std::optional<QColor> m_tint;
    bool m_highlighted = false;
    int m_iconSize = kIconSize;
};

} // namespace mirt::editor_tools
