#pragma once

#include <QPointer>
#include <QWidget>

namespace mirt::properties {

class JsonFormKeyboardAccessory;
class JsonNodeList;
class JsonTreeController;

// The form view of a property tree: its rows and add rows inside the keyboard accessory. It
// scrolls within the host's scroll area; the field being edited is kept in view.
class JsonPropertyEditor final : public QWidget {
    Q_OBJECT
public:
    JsonPropertyEditor(JsonTreeController* controller, bool enabled, QWidget* parent = nullptr);

    void setEnabledForEditing(bool enabled);
    [[nodiscard]] JsonNodeList* list() const { return m_list; }
    [[nodiscard]] JsonFormKeyboardAccessory* accessory() const { return m_accessory; }

    // Brings the edit session's field into view, now and once more 320 ms later.
    void scrollFocusedFieldIntoView();

private:
    QPointer<JsonTreeController> m_controller;
    JsonNodeList* m_list = nullptr;
    JsonFormKeyboardAccessory* m_accessory = nullptr;
};

} // namespace mirt::properties
