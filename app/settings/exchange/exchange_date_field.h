#pragma once

#include "settings/exchange/exchange_date_popover.h"

#include <QDate>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <optional>

class QLineEdit;
class QToolButton;

namespace mirt::settings {

// A day as "YYYY-MM-DD" in a read-only field with Clear (while a day is set) and Pick date at
// its end; a click into the field or on Pick date opens the calendar popover. The field owns
// no day of its own: changes go to `onChanged` and the page answers with setDate().
class ExchangeDateField final : public QWidget {
    Q_OBJECT
public:
    // The day the calendar opens on when the field is empty.
    using InitialDate = std::function<QDate()>;

    ExchangeDateField(std::optional<QDate> date, InitialDate initialDate,
                      std::function<void(std::optional<QDate>)> onChanged,
                      QWidget* parent = nullptr);

    void setDate(std::optional<QDate> date);
    [[nodiscard]] const std::optional<QDate>& date() const { return m_date; }

    // "2026-03-09".
    [[nodiscard]] static QString format(QDate date);

    [[nodiscard]] QLineEdit* textField() const { return m_text; }
    [[nodiscard]] QToolButton* clearButton() const { return m_clear; }
    [[nodiscard]] QToolButton* pickButton() const { return m_pick; }
    // Null while closed.
    [[nodiscard]] ExchangeDatePopover* popover() const { return m_popover; }
    void openPicker();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::optional<QDate> m_date;
    InitialDate m_initialDate;
    std::function<void(std::optional<QDate>)> m_onChanged;
    QLineEdit* m_text = nullptr;
    QToolButton* m_clear = nullptr;
    QToolButton* m_pick = nullptr;
    QPointer<ExchangeDatePopover> m_popover;
};

} // namespace mirt::settings
