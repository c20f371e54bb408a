#pragma once

#include <QAbstractButton>
#include <QFont>
#include <optional>

namespace mirt::shell {

// The narrow home bar's filter title as one tappable area: the title in the app-bar title
// style with a drop-down arrow (it opens a selector) and, with a tag filter, a smaller second
// line "#tag/path".
class HomeFilterTitleButton final : public QAbstractButton {
    Q_OBJECT
public:
    HomeFilterTitleButton(QString title, std::optional<QString> tagLine, QFont titleFont,
                          QWidget* parent = nullptr);

    [[nodiscard]] const std::optional<QString>& tagLine() const { return m_tagLine; }
    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    [[nodiscard]] QFont tagFont() const;

    std::optional<QString> m_tagLine;
    QFont m_titleFont;
    bool m_hovered = false;
};

} // namespace mirt::shell
