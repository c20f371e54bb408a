#pragma once

#include "shell/desktop_layout_state.h"

#include <QPointer>
#include <QWidget>

class QPushButton;

namespace mirt::shell {

class DesktopLayoutNotifier;

// Two equal tabs under the list column, "Notes" and "Publish", the selected one highlighted;
// a tap switches the layout's list tab.
class DesktopListTabBar final : public QWidget {
    Q_OBJECT
public:
    static constexpr int kHeight = 44;

    explicit DesktopListTabBar(DesktopLayoutNotifier& layout, QWidget* parent = nullptr);

    [[nodiscard]] QPushButton* notesButton() const { return m_notes; }
    [[nodiscard]] QPushButton* publishButton() const { return m_publish; }
    // The labels in the current interface language and the selected tab.
    void refreshTexts() { sync(); }

protected:
    void changeEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void sync();
    void applyTheme();

    QPointer<DesktopLayoutNotifier> m_layout;
    QPushButton* m_notes;
    QPushButton* m_publish;
    QColor m_divider;
    bool m_applyingTheme = false;
};

} // namespace mirt::shell
