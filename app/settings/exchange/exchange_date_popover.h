#pragma once

#include <QDate>
#include <QFrame>
#include <functional>

class QCalendarWidget;

namespace mirt::ui_kit {
struct AppTheme;
}

namespace mirt::settings {

// The calendar that hangs under a date field: days from 1 January twenty years back to
// 1 January twenty years ahead; a click on a day (or Enter) picks it and closes, Escape or a
// click outside closes without a pick. Deletes itself when closed.
class ExchangeDatePopover final : public QFrame {
    Q_OBJECT
public:
    static constexpr int kYearSpan = 20;

    ExchangeDatePopover(QWidget* anchor, QDate initial, std::function<void(QDate)> onPicked);
    ~ExchangeDatePopover() override;

    // The first and last selectable days for a given today.
    [[nodiscard]] static QDate firstSelectable(QDate today);
    [[nodiscard]] static QDate lastSelectable(QDate today);

    [[nodiscard]] QCalendarWidget* calendar() const { return m_calendar; }
    // Picks a day as a click on it would.
    void pick(QDate day);

protected:
    void hideEvent(QHideEvent* event) override;

private:
    // The calendar in the colours and font of the application's theme.
    void applyLook(const ui_kit::AppTheme& theme);

    QCalendarWidget* m_calendar = nullptr;
    std::function<void(QDate)> m_onPicked;
};

} // namespace mirt::settings
