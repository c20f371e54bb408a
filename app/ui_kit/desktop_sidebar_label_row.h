#pragma once

#include <QColor>
#include <QFont>
#include <QWidget>

class QLabel;

namespace mirt::ui_kit {

class ElidedLabel;

// A title cut with an ellipsis and, when there is room for it (`minTrailingWidth`), a trailing
// text such as a note count, clipped rather than ellipsised.
class DesktopSidebarLabelRow final : public QWidget {
    Q_OBJECT
public:
    static constexpr double kTrailingGap = 8;
    static constexpr double kMinTrailingWidth = 52;

    DesktopSidebarLabelRow(const QString& title, const QString& trailingText = {},
                           QWidget* parent = nullptr);

    void setTitleStyle(const QFont& font, const QColor& color);
    void setTrailingStyle(const QFont& font, const QColor& color);
    void setTrailingGap(double gap);

    [[nodiscard]] ElidedLabel* titleLabel() const { return m_title; }
    [[nodiscard]] QLabel* trailingLabel() const { return m_trailing; }
    [[nodiscard]] bool isTrailingShown() const;

    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void place();

    ElidedLabel* m_title;
    QLabel* m_trailing;
    double m_trailingGap = kTrailingGap;
    double m_minTrailingWidth = kMinTrailingWidth;
};

} // namespace mirt::ui_kit
