#pragma once

#include "properties/json_editor_picker_state.h"

#include <QList>
#include <QPointer>
#include <QWidget>
#include <functional>

class QLabel;
class QLineEdit;

namespace mirt::properties {

class JsonPickerOption;
class JsonTreeController;

// The add-field picker's controls: the four types, the array switch with its preview, the key
// field (not for array parents) and the picker's error. Shows the controller's picker and
// changes it only through the controller; shows nothing while there is none.
class JsonFieldPickerBody final : public QWidget {
    Q_OBJECT
public:
    JsonFieldPickerBody(JsonTreeController* controller, bool showKeyInput, std::function<void()> onSubmit,
                        QWidget* parent = nullptr);

    // The action of submitting the key field; none makes it do nothing.
    void setOnSubmit(std::function<void()> onSubmit) { m_onSubmit = std::move(onSubmit); }

    [[nodiscard]] static QString errorText(JsonEditorPickerError error);

    [[nodiscard]] QLineEdit* keyField() const { return m_keyField; }
    [[nodiscard]] JsonPickerOption* typeOption(JsonFieldType type) const;
    [[nodiscard]] JsonPickerOption* arraySwitch() const { return m_array; }
    [[nodiscard]] QLabel* errorLabel() const { return m_error; }

private:
    void rebuild();

    QPointer<JsonTreeController> m_controller;
    bool m_showKeyInput;
    std::function<void()> m_onSubmit;
    QList<JsonPickerOption*> m_types;
    JsonPickerOption* m_array = nullptr;
    QLineEdit* m_keyField = nullptr;
    QLabel* m_error = nullptr;
};

} // namespace mirt::properties
