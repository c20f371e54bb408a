#pragma once

#include "properties/json_form_edit_session.h"

#include <QWidget>

class QToolButton;

namespace mirt::properties {

// The bar above an on-screen keyboard for the field being edited: next, previous and delete on
// the left, cancel and done on the right. A button without an action is disabled.
class JsonFormKeyboardToolbar final : public QWidget {
    Q_OBJECT
public:
    static constexpr int kButtonSize = 38;
    static constexpr int kIconSize = 20;

    explicit JsonFormKeyboardToolbar(JsonFormEditSession session, QWidget* parent = nullptr);

    [[nodiscard]] QToolButton* nextButton() const { return m_next; }
    [[nodiscard]] QToolButton* previousButton() const { return m_previous; }
    [[nodiscard]] QToolButton* deleteButton() const { return m_delete; }
    [[nodiscard]] QToolButton* cancelButton() const { return m_cancel; }
    [[nodiscard]] QToolButton* doneButton() const { return m_done; }

private:
    QToolButton* m_next = nullptr;
    QToolButton* m_previous = nullptr;
    QToolButton* m_delete = nullptr;
    QToolButton* m_cancel = nullptr;
    QToolButton* m_done = nullptr;
};

} // namespace mirt::properties
