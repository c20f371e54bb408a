#pragma once

#include <QWidget>

class QLabel;
class QToolButton;

namespace mirt::update {

class AppUpdateController;

// The "New version available" row at the bottom of the space sidebar, shown only while an
// optional release found at cold start waits; it takes no room otherwise. A tap opens the
// offer, the close button hides it for the rest of the day.
class OptionalDiscoveryBanner final : public QWidget {
    Q_OBJECT
public:
    explicit OptionalDiscoveryBanner(AppUpdateController& controller, QWidget* parent = nullptr);

    [[nodiscard]] QToolButton* openButton() const { return m_open; }
    [[nodiscard]] QToolButton* closeButton() const { return m_close; }
    [[nodiscard]] QString text() const;
    // The text as drawn: cut with an ellipsis where the row is too narrow.
    [[nodiscard]] QString shownText() const;

protected:
    void changeEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void refresh();
    void applyTheme();
    void elideText();

    AppUpdateController& m_controller;
    QWidget* m_divider = nullptr;
    QToolButton* m_open = nullptr;
    QLabel* m_icon = nullptr;
    QLabel* m_label = nullptr;
    QToolButton* m_close = nullptr;
    QString m_fullText;
};

} // namespace mirt::update
