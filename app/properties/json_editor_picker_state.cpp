/*
 * Derives new picker states from an existing one without altering it, and spells the chosen type
 * for display.
 */
#include "properties/json_editor_picker_state.h"

namespace mirt::properties {

JsonEditorPickerState JsonEditorPickerState::withChanges(std::optional<JsonFieldType> newType,
                                                         std::optional<bool> newIsArray,
                                                         std::optional<QString> newKeyValue,
                                                         std::optional<JsonEditorPickerError> newError,
                                                         bool clearError) const
{
    JsonEditorPickerState copy = *this;
    if (newType) {
        copy.selectedType = *newType;
    }
    if (newIsArray) {
        copy.isArray = *newIsArray;
    }
    if (newKeyValue) {
        copy.keyValue = *newKeyValue;
    }
    // An absent value means "keep", so passing no error cannot remove the old one; that is what
    // clearError is for. It is applied last and therefore wins over newError.
    if (newError) {
        copy.pickerError = newError;
    }
    if (clearError) {
        copy.pickerError.reset();
    }
    return copy;
}

QString JsonEditorPickerState::typePreview() const
{
    return jsonFieldTypeName(selectedType) + (isArray ? QStringLiteral("[]") : QString());
}

} // namespace mirt::properties
