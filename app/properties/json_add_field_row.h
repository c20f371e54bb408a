#pragma once

#include "properties/flat_list_item.h"

#include <QPointer>
#include <QWidget>

class QPushButton;

namespace mirt::properties {

class JsonTreeController;

// The row under an expanded container (and once for the root) that grows it: under an array
// it appends an item at once, elsewhere it opens the add-field dialog.
class JsonAddFieldRow final : public QWidget {
    Q_OBJECT
public:
    JsonAddFieldRow(JsonTreeController* controller, const AddFieldListItem& item, bool enabled,
                    QWidget* parent = nullptr);

    [[nodiscard]] static QString label(const AddFieldListItem& item);
    [[nodiscard]] QPushButton* button() const { return m_button; }
    [[nodiscard]] const AddFieldListItem& item() const { return m_item; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void press();

    QPointer<JsonTreeController> m_controller;
    AddFieldListItem m_item;
    QPushButton* m_button = nullptr;
};

} // namespace mirt::properties
