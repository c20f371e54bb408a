#pragma once

#include <QWidget>

namespace mirt::ui_kit {

// Plain text wrapped on at most `maxLines` lines, the last one ending in an ellipsis when the
// text does not fit. Drawn in the palette's window text colour.
class ElidedTextBlock final : public QWidget {
    Q_OBJECT
public:
    ElidedTextBlock(const QString& text, int maxLines, QWidget* parent = nullptr);

    void setText(const QString& text);
    [[nodiscard]] const QString& text() const { return m_text; }
    // The lines as drawn at the current width.
    [[nodiscard]] QStringList shownLines() const;

    [[nodiscard]] bool hasHeightForWidth() const override { return true; }
    [[nodiscard]] int heightForWidth(int width) const override;
    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    [[nodiscard]] QStringList linesFor(int width) const;

    QString m_text;
    int m_maxLines;
};

} // namespace mirt::ui_kit
