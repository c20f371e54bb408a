#pragma once

#include <QLabel>
#include <functional>

namespace mirt::settings {

// A link of the settings footer: small, faint text, underlined while the pointer is over it or
// it has keyboard focus; a click anywhere in its padded area acts.
class SettingsFooterLink final : public QLabel {
    Q_OBJECT
public:
    SettingsFooterLink(const QString& text, std::function<void()> onPressed,
                       QWidget* parent = nullptr);

    [[nodiscard]] bool isUnderlined() const { return font().underline(); }

protected:
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void setUnderlined(bool underlined);

    std::function<void()> m_onPressed;
    bool m_hovered = false;
};

} // namespace mirt::settings
