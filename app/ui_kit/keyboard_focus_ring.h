#pragma once

#include <QObject>
#include <QPointer>

class QWidget;

namespace mirt::ui_kit {

// Shows where the keyboard is: a ring in the theme's primary colour round the focused control,
// or round the current row of a focused list, while the keyboard is what the user last used.
// A click or a touch takes it away, so pointing leaves the look as it was. Text fields get none:
// their caret and outline already show it. One per application, watching every widget's events.
class KeyboardFocusRing final : public QObject {
public:
    static void install();
    // The ring showing now, or null.
    [[nodiscard]] static QWidget* shownRing();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    explicit KeyboardFocusRing(QObject* parent);
    void setKeyboardUsed(bool used);
    void placeSoon();
    void place();

    QPointer<QWidget> m_ring;
    QPointer<QWidget> m_target;
    bool m_keyboardUsed = false;
    bool m_placePending = false;
};

} // namespace mirt::ui_kit
