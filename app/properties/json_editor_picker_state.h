#pragma once

#include "properties/json_node.h"

#include <optional>

namespace mirt::properties {

enum class JsonEditorPickerError { selectTypeFirst, enterFieldName, fieldNameExists };

// The open add-field picker. The container and depth it was opened for never change; the
// rest changes through withChanges.
struct JsonEditorPickerState {
    QString parentId;
    int depth = 0;
    JsonFieldType selectedType = JsonFieldType::string;
    bool isArray = false;
    QString keyValue;
    std::optional<JsonEditorPickerError> pickerError;

    // A copy with the given fields replaced; clearError drops the error whatever else is given.
    [[nodiscard]] JsonEditorPickerState withChanges(
        std::optional<JsonFieldType> newType = std::nullopt, std::optional<bool> newIsArray = std::nullopt,
        std::optional<QString> newKeyValue = std::nullopt,
        std::optional<JsonEditorPickerError> newError = std::nullopt, bool clearError = false) const;

    // "string", or "string[]" for an array of texts.
    [[nodiscard]] QString typePreview() const;

    bool operator==(const JsonEditorPickerState&) const = default;
};

} // namespace mirt::properties
