#pragma once

#include <QWidget>
#include <functional>

namespace mirt::preview {

// One outline row: the heading's title indented by its level, the active row tinted and
// semi-bold in the primary colour.
class NoteOutlineListTile final : public QWidget {
    Q_OBJECT
public:
    static constexpr int kIndentPerLevel = 16;
    static constexpr int kHeight = 32;
    static constexpr int kPaddingH = 8;
    static constexpr double kRadius = 6;

    NoteOutlineListTile(int level, QString title, bool isActive, std::function<void()> onTap,
                        QWidget* parent = nullptr);

    void setActive(bool active);
    [[nodiscard]] bool isActive() const { return m_active; }
    [[nodiscard]] int level() const { return m_level; }
    [[nodiscard]] const QString& title() const { return m_title; }
    [[nodiscard]] QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    int m_level;
    QString m_title;
    bool m_active;
    bool m_hovered = false;
    std::function<void()> m_onTap;
};

} // namespace mirt::preview
